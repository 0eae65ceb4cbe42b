// Stand-ins for the config text parser, the text writer and the binarized
// format of ParamFile. Whoever builds one of them deletes its stand-in here
// and defines it in a file of its own.
#include "engine/ParamFile/paramFile.h"

bool ParamFile::ParseBin(QIStream &)
{
  ParamFailure(0, "Binarized config not built");
  return false;
}

bool ParamFile::ParseBin(const char *)
{
  ParamFailure(0, "Binarized config not built");
  return false;
}

bool ParamFile::SaveBin(QOStream &) const
{
  ParamFailure(0, "Binarized config not built");
  return false;
}

bool ParamFile::SaveBin(const char *) const
{
  ParamFailure(0, "Binarized config not built");
  return false;
}
