#pragma once
#include <string>

// Shared libraries loaded at run time. The viewer reaches them through this
// interface so that tests can stand in for the system's loader.
class DynamicLibraries
{
public:
  virtual ~DynamicLibraries() = default;
  // Loads the library at path; null when it cannot be loaded.
  virtual void *Load(const char *path) = 0;
  // The address of an exported name; null when the library lacks it.
  virtual void *FindSymbol(void *library, const char *name) = 0;
  // Unloads what Load gave; false when the system refuses.
  virtual bool Free(void *library) = 0;
  // Why the last Load or FindSymbol of this thread failed, as the system
  // tells it; empty when it tells nothing.
  virtual std::string LastError() { return {}; }
};

// dlopen, dlsym and dlclose. Stateless, so it is safe to use at exit.
DynamicLibraries &SystemDynamicLibraries();
