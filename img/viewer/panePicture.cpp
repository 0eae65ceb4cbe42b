#include "img/viewer/panePicture.h"
#include "img/Picture/textureHints.h"

void PanePicture::Prepare(TexFormat format, PictureData &layer)
{
  Clear();
  if (!Converts(format, layer))
  {
    _shared = &layer;
    _format = format;
    return;
  }
  _converted = layer;
  TextureHints hints;
  hints._format = format;
  _converted.ConvertViaPaa(hints);
}

void PanePicture::Clear()
{
  _shared.Free();
  _converted.Clear();
  _format = TexFormDefault;
}

int PanePicture::GetDataSize() const
{
  const Picture &shown = Get();
  return Picture::DataSize(GetFormat(), shown.Width(), shown.Height());
}
