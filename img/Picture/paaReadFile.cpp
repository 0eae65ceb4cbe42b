#include "engine/QStream/qstream.h"
#include "img/Picture/picture.h"
#include "img/Picture/pictureFormats.h"

int Picture::LoadPaaStream(QIStream &in, int level, bool isPaa)
{
  return isPaa ? LoadPaa(in, level) : LoadPac(in, level);
}

int LoadPaaFile(Picture &pic, const char *fileName, int level, bool isPaa)
{
  // A file that does not open reaches the reader as a failed, empty stream.
  QIFStream in;
  in.Open(fileName);
  return pic.LoadPaaStream(in, level, isPaa);
}
