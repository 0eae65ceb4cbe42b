// Writing a config file as text.
#include "engine/ParamFile/paramFile.h"
#include "engine/ParamFile/paramSave.h"
#include "engine/QStream/qfstream.h"
#include "essentials/appFrame.h"

LSError ParamFile::Save(const char *fileName) const
{
  // Refused before the file is opened, so what is there stays.
  if (!ParamSaveCheckTree(*this))
  {
    LogError("Config %s: not saved - the tree cannot be written as text", fileName);
    return LSBadStructure;
  }
  QOFStream out(fileName);
  Save(out, 0, "\r\n");
  out.Close();
  if (!out.IsError()) return LSNoError;
  return out.GetError() != LSNoError ? out.GetError() : LSUnknownError;
}
