// Stand-ins for the config text parser and the text writer of ParamFile.
// Whoever builds one of them deletes its stand-in here and defines it in a
// file of its own.
#include "engine/ParamFile/paramFile.h"

LSError ParamFile::Parse(const char *fileName, IParamClassSource *, void *, void *)
{
  _name = RStringB(fileName);
  ParamFailure(0, "Config text parser not built");
  return LSBadStructure;
}

LSError ParamFile::Parse(QIStream &, IParamClassSource *, void *, void *)
{
  ParamFailure(0, "Config text parser not built");
  return LSBadStructure;
}

LSError ParamFile::Save(const char *) const
{
  ParamFailure(0, "Config text writer not built");
  return LSUnsupportedFormat;
}
