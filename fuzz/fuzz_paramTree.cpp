// Drives the config tree with operations read from the input: adds, deletes,
// lookups, handles, base links and value reads of arbitrary texts. Checks
// that lock counts come back to what the tree's own links explain.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "engine/ParamFile/paramClassDb.h"
#include "engine/ParamFile/paramValue.h"
#include "essentials/Strings/numberScan.h"

namespace
{
// Turns the input into at most 300 operations on one config tree. A step lists the classes
// reachable from the root, then takes from the input a class, a name and an operation number,
// followed by that operation's arguments. Handles from lookups are kept across steps, so they can
// outlive a delete of their entry. At the end the lock counts are compared with the links in the
// tree.
struct Reader
{
  const uint8_t *data;
  size_t size, pos = 0;
  bool More() const { return pos < size; }
  // Past the end it gives 0, so an operation cut short still runs, with zeros for its missing
  // arguments.
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  std::string Text()
  {
    // At most 11 characters: a length byte of 25 asks for 1. Fewer come when the input runs out.
    size_t n = Byte() % 12;
    std::string s;
    while (n-- && More()) s += static_cast<char>(Byte());
    return s;
  }
};

void Collect(ParamClass *cls, std::vector<ParamClass *> &all)
{
  // The class itself goes in before its members, so the list is never empty and can be indexed
  // modulo its size.
  all.push_back(cls);
  for (int i = 0; i < cls->EntryCountRaw(); ++i)
    if (ParamClass *member = cls->EntryAt(i)->GetLoadedClassInterface()) Collect(member, all);
}

int LinksTo(const std::vector<ParamClass *> &all, const ParamClass *target)
{
  int n = 0;
  // A class whose parent is also its base counts twice.
  for (ParamClass *c : all) n += (c->GetBaseClass() == target) + (c->GetParentClass() == target);
  return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  Reader in{data, size};
  ParamFile file;
  std::vector<ParamEntryHandle> handles;
  for (int step = 0; step < 300 && in.More(); ++step)
  {
    // Collected anew at each step, because the previous operation may have added or deleted
    // classes.
    std::vector<ParamClass *> all;
    Collect(&file, all);
    ParamClass *cls = all[in.Byte() % all.size()];
    RStringB name(in.Text().c_str());
    switch (in.Byte() % 12)
    {
    case 0: cls->AddClass(name, in.Byte() & 1, in.Byte() & 1); break;
    case 1: cls->Add(name, RStringB(in.Text().c_str())); break;
    case 2: cls->Add(name, static_cast<int>(in.Byte())); break;
    case 3: cls->Delete(name); break;
    case 4: handles.push_back(cls->Lookup(name, in.Byte() & 1, in.Byte() & 1)); break;
    case 5:
      if (!handles.empty()) handles.erase(handles.begin() + in.Byte() % handles.size());
      break;
    case 6: cls->SetBase(all[in.Byte() % all.size()]); break;
    case 7:
      if (ParamEntryHandle h = cls->FindEntry(name))
      {
        h->GetInt();
        h->GetFloat();
        h->GetValue();
      }
      break;
    case 8: cls->SetAccessMode(static_cast<int>(in.Byte() % 5) - 1); break;
    case 9: cls->OptimizeFind(); break;
    case 10:
    {
      ParamEntryHandle arr = cls->AddArray(name);
      if (arr) arr->SetValue(in.Byte() % 8, RStringB(in.Text().c_str()));
      break;
    }
    case 11:
    {
      std::string text = in.Text();
      bool ok;
      ScanInt(text.c_str(), ok);
      ScanFloat(text.c_str(), ok);
      cls->CheckEntryVisible(text.c_str());
      cls->FindEntryPath(text.c_str());
      break;
    }
    }
  }
  // Handles go first: the comparison below allows only for base and parent links, not for outside
  // holders.
  handles.clear();
  std::vector<ParamClass *> all;
  Collect(&file, all);
  for (ParamClass *c : all)
    if (c->GetLockCount() != LinksTo(all, c)) abort();
  file.Clear();
  return 0;
}
