// Not built yet: this entry moves to the format's own file when it is.
#include "img/Picture/pictureFormats.h"

int SavePaaFile(Picture &, const char *, const TextureHints *, RString *errorText, bool)
{
  if (errorText) *errorText = "PAA/PAC writing is not available in this build";
  return -1;
}
