/*
 * Hands out one process-wide object that passes loading, symbol lookup and unloading to the dl
 * functions.
 */
#include "platform/dynamicLibrary.h"
#include <dlfcn.h>

namespace
{
class SystemLibraries final : public DynamicLibraries
{
public:
  // RTLD_NOW makes an unresolved function symbol fail here, not at a later call.
  void *Load(const char *path) override { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
  void *FindSymbol(void *library, const char *name) override { return dlsym(library, name); }
  bool Free(void *library) override { return dlclose(library) == 0; }
  std::string LastError() override
  {
    const char *text = dlerror();
    return text ? text : "";
  }
};
} // namespace

DynamicLibraries &SystemDynamicLibraries()
{
  static SystemLibraries libraries;
  return libraries;
}
