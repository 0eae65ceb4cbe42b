#pragma once
#include <string>
#include "engine/ParamFile/paramArray.h"
#include "engine/ParamFile/paramFile.h"
#include "engine/ParamFile/paramValue.h"
#include "tests/support/testSupport.h"

// Every log line written while it lives, joined.
struct Log : LogCapture
{
  bool Has(const std::string &text) const { return Text().find(text) != std::string::npos; }
  bool Empty() const { return lines.empty(); }
  void Reset() { lines.clear(); }
};

// A file named cfg.cpp; Clear at the end releases every link inside it.
struct NamedFile : ParamFile
{
  NamedFile() { SetName(RStringB("cfg.cpp")); }
};

inline ParamClass *ClassOf(const ParamEntryHandle &h) { return h ? h->GetLoadedClassInterface() : nullptr; }

// Lock count of every class of a tree must be what its own links explain.
template <class F>
void ForEachClass(ParamClass *cls, F f)
{
  f(cls);
  for (int i = 0; i < cls->EntryCountRaw(); ++i)
    if (ParamClass *member = cls->EntryAt(i)->GetLoadedClassInterface()) ForEachClass(member, f);
}
