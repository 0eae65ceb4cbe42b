#include "img/viewer/panePicture.h"
#include "img/Picture/picture.h"
#include "img/Picture/textureHints.h"

void PrepareDisplayPicture(Picture &pane, TexFormat format, const Picture &layer)
{
  pane.Clear();
  pane = layer;
  if (format == layer.GetFormat()) return;
  if (format == TexFormARGB8888)
  {
    pane.SetFormat(TexFormARGB8888);
    return;
  }
  TextureHints hints;
  hints._format = format;
  pane.ConvertViaPaa(hints);
}
