#include <new>
#include "engine/QStream/qstream.h"
#include "essentials/appFrame.h"
#include "img/Picture/picture.h"
#include "img/Picture/paaWrite.h"
#include "img/Picture/pictureFormats.h"
#include "img/Picture/textureHints.h"

int SavePaaFile(Picture &pic, const char *fileName, const TextureHints *hints, RString *errorText, bool isPaa)
{
  const TextureHints &use = hints ? *hints : *FindTextureHints(fileName);
  // The whole file is built in memory and written in one piece, so a write
  // that fails part-way never reaches the file and the old one stays.
  QOStrStream data;
  int rc = pic.SavePaa(data, use, isPaa);
  if (rc < 0) return rc;
  if (data.IsError())
  {
    // The file would not fit the memory stream (or its positions): nothing
    // is written and the old file stays.
    const char *why = LSErrorText(data.GetError());
    if (errorText) *errorText = Format("Cannot build the file (%s)", why);
    LogError("Cannot build %s (%s)", fileName, why);
    return -1;
  }

  QOFStream f;
  f.Open(fileName);
  if (f.IsError())
  {
    const char *why = LSErrorText(f.GetError());
    if (errorText) *errorText = Format("Cannot open for writing (%s)", why);
    LogError("Cannot open %s for writing (%s)", fileName, why);
    return -1;
  }
  f.Write(data.str(), data.pcount());
  f.Close();
  if (f.IsError())
  {
    if (errorText) *errorText = "Failed to close output stream";
    return -1;
  }
  return 0;
}

void Picture::ConvertViaPaa(const TextureHints &hints)
{
  try
  {
    QOStrStream data;
    // Level 0 is encoded from the picture as it is, before any halving, so
    // writing the levels below it would change nothing that is read back.
    struct TopLevelOnly
    {
      TopLevelOnly() { PaaWriteLevelLimit = 1; }
      ~TopLevelOnly() { PaaWriteLevelLimit = PaaMaxLevels; }
    } topLevelOnly;
    SavePaa(data, hints, false);
    // Read back as the same kind that was written: a P8 file is only a PAC.
    QIStrStream in(data.str(), data.pcount());
    LoadPaaStream(in, 0, false);
  }
  catch (const std::bad_alloc &)
  {
    // Out of memory: the picture is left as the writer or reader left it.
  }
}
