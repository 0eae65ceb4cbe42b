#include "img/Picture/textureHints.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/viewerHost.h"
#include <utility>

namespace
{
// The filter each preview kind puts into the hints; kind 0 keeps theirs.
bool FilterOfKind(MipmapPreviewKind kind, TexMipmapFilter &filter)
{
  switch (kind)
  {
  case MipmapPreviewFadeOut: filter = TexMipFadeOut; return true;
  case MipmapPreviewNormalMap: filter = TexMipNormalizeNormalMap; return true;
  case MipmapPreviewNormalMapFade: filter = TexMipNormalizeNormalMapFade; return true;
  case MipmapPreviewDefault: filter = TexMipDefault; return true;
  case MipmapPreviewAlphaNoise: filter = TexMipAlphaNoise; return true;
  case MipmapPreviewNormalMapNoise: filter = TexMipNormalizeNormalMapNoise; return true;
  default: return false;
  }
}
// The same size and the same colour at every pixel, however stored.
bool SamePixels(const Picture &a, const Picture &b)
{
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}
} // namespace

void CMorwickDoc::PreviewMipmaps(MipmapPreviewKind kind)
{
  // No picture to preview (no file, one that failed, one still being read):
  // nothing changes, and the status bar goes on saying what it said.
  if (!HasPicture()) return;
  WaitCursor wait(_host);
  _host.SetStatusText(DocText::Busy);
  _layers.Resize(1);

  TextureHints hints = *FindTextureHints(_layers[0]._name);
  FilterOfKind(kind, hints._mipmapFilter);

  const PictureData &top = *_layers[0].GetPicture();
  // The chain is halved unfiltered, as the PAA writer does; every level
  // shows a filtered copy. The shown top level takes its own filter and
  // keeps it until the file is loaded again; it is filtered on a copy, since
  // a view may still be building its panes from the picture shown.
  Picture work(top);
  Picture filteredTop(top);
  filteredTop.ApplyMipmapFilter(0, hints);
  // A filter that changed the shown top level changed the document: the
  // title says so, closing asks, and Save writes what is shown. One that
  // left it as it was (the default filter) leaves the document as it was.
  if (!SamePixels(filteredTop, work)) SetModifiedFlag(true);
  _layers[0].ReplacePicture(std::move(filteredTop));
  _layersPreviewed = true;
  for (int level = 1; work.Width() > 2 && work.Height() > 2; ++level)
  {
    if (!work.Reduce(1, 1, hints)) break;
    Ref<PictureData> shown = new PictureData(work);
    shown->ApplyMipmapFilter(level, hints);
    LayerItem &layer = _layers[_layers.Append()];
    layer.AttachPicture(shown);
    layer._level = level;
    layer._levelShift = level;
    layer._fullWidth = layer._layerWidth << level;
    layer._fullHeight = layer._layerHeight << level;
    layer._filled = true;
  }
  ShowNewLayers(ViewerHost::ViewUpdate::Changed);
}
