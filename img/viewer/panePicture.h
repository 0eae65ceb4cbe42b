#pragma once
#include "essentials/Containers/refCount.h"
#include "img/Picture/picture.h"
#include "img/Picture/texFormat.h"

// A pane's picture: the layer picture as it would look stored in a format.
// When the format is the layer's own, or ARGB8888 (a DXT layer is already
// decoded to 32-bit pixels, so it is only relabelled), it is the layer's
// picture itself, shared and not copied; otherwise a copy passed through the
// PAA writer and read back, with that format's losses. Copies of a pane share
// its picture, which nothing changes once it is prepared.
class PanePicture
{
  Ref<PictureData> _shared;
  Ref<PictureData> _converted;
  TexFormat _format = TexFormDefault;

public:
  // True when the pane in that format is a copy through the PAA writer (the
  // slow case), false when it shares the layer's picture.
  static bool Converts(TexFormat format, const Picture &layer)
  {
    return format != layer.GetFormat() && format != TexFormARGB8888;
  }
  void Prepare(TexFormat format, PictureData &layer);
  void Clear();
  // The pixels shown (an empty picture after Clear).
  const Picture &Get() const;
  TexFormat GetFormat() const { return _shared ? _format : Get().GetFormat(); }
  // The bytes of the pixels in the pane's format.
  int GetDataSize() const;
};
