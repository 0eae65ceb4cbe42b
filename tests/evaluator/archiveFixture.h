#pragma once
#include "engine/Evaluator/gameSerialize.h"
#include "engine/ParamFile/paramArray.h"
#include "engine/ParamFile/paramClassDb.h"
#include "engine/ParamFile/paramFile.h"
#include "engine/QStream/preprocessedStream.h"
#include "tests/evaluator/engineTest.h"
#include <string>

// A config file that a language state is saved into or loaded from.
struct StateFile : ParamFile
{
  StateFile() { SetName(RStringB("state.cpp")); }
  ~StateFile() override { Clear(); }
  ClassEntry *Root() { return new ParamClassEntry(ParamEntryHandle(this, this)); }
  // Replaces the content with parsed config text.
  bool ParseText(const std::string &text)
  {
    Clear();
    auto *source = new QIStrStream(text.data(), static_cast<int>(text.size()));
    QIPreprocessedStream in(source);
    return Parse(in) == LSNoError;
  }
  ParamEntry *At(const char *path)
  {
    ParamEntry *entry = this;
    std::string p = path;
    size_t start = 0;
    while (entry)
    {
      size_t dot = p.find('.', start);
      std::string part = p.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      entry = entry->FindEntry(part.c_str()).GetEntry();
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    return entry;
  }
};

// An engine with a file to save its state in.
class ArchiveTest : public EngineTest
{
protected:
  StateFile file;

  // Saves a value under "v" at archive version 1, into an emptied file.
  int SaveValue(GameValue &value)
  {
    file.Clear();
    ParamArchiveSaveEntry ar(file.Root(), 1, &state);
    return SerializeGameValue(ar, "v", value, 1);
  }
  int LoadValue(GameValue &value, int pass = 1)
  {
    ParamArchiveLoadEntry ar(file.Root(), &state);
    ar.SetPass(pass);
    return SerializeGameValue(ar, "v", value, 1);
  }
};
