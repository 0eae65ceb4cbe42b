/*
 * Prepares a pane's picture either as a reference to the layer or as a converted copy. At most one
 * of the two references is set, and Get follows whichever it is.
 */
#include "img/viewer/panePicture.h"
#include "img/Picture/textureHints.h"

void PanePicture::Prepare(TexFormat format, PictureData &layer)
{
  // Get prefers _shared, so one left from an earlier format would hide the new copy.
  Clear();
  if (!Converts(format, layer))
  {
    _shared = &layer;
    _format = format;
    return;
  }
  Ref<PictureData> converted = new PictureData(layer);
  TextureHints hints;
  hints._format = format;
  converted->ConvertViaPaa(hints);
  _converted = converted;
}

void PanePicture::Clear()
{
  _shared.Free();
  _converted.Free();
  _format = TexFormDefault;
}

const Picture &PanePicture::Get() const
{
  static const Picture none;
  return _shared ? *_shared : _converted ? *_converted : none;
}

int PanePicture::GetDataSize() const
{
  const Picture &shown = Get();
  return Picture::DataSize(GetFormat(), shown.Width(), shown.Height());
}
