#include "img/viewer/layerItem.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/formatString.h"
#include "img/viewer/viewerHost.h"
#include <cstring>

void LayerItem::Clear()
{
  _name = RString();
  _level = -1;
  _levelShift = 0;
  _layerWidth = 0;
  _layerHeight = 0;
}

void LayerItem::TakeSize()
{
  _layerWidth = _picture ? _picture->Width() : 0;
  _layerHeight = _picture ? _picture->Height() : 0;
}

void LayerItem::TakeLevel(const char *name, int level)
{
  // Paths compare exactly: names that differ in case are other files here.
  if (strcmp(name, _name) != 0 || level != _level)
  {
    _name = name;
    _level = level;
    _picture.Free();
  }
}

void LayerItem::Load(ViewerHost &host, const char *path, int level)
{
  LoadedLevel loaded;
  loaded.result = loaded.picture.Load(path, level);
  Load(host, path, level, std::move(loaded));
}

void LayerItem::Load(ViewerHost &host, const char *path, int level, LoadedLevel &&loaded)
{
  TakeLevel(path, level);
  Ref<PictureData> picture = new PictureData(std::move(loaded.picture));
  if (loaded.result < 0)
  {
    picture.Free();
    if (level == 0) host.ShowMessage(FormatString2(DocText::ErrorLoading, path, nullptr));
  }
  else if (picture->Width() <= 0 || picture->Height() <= 0)
    picture.Free(); // the file has no such level
  _picture = picture;
  TakeSize();
}

void LayerItem::SetPicture(const char *name, int level, const Picture &picture)
{
  TakeLevel(name, level);
  _picture = new PictureData(picture);
  TakeSize();
}

void LayerItem::AttachPicture(PictureData *picture)
{
  _name = RString();
  _level = 0;
  _picture = picture;
  TakeSize();
}

int LayerItem::GetSourceFormat() const
{
  const PictureData *picture = GetPicture();
  return picture ? picture->GetFormat() : 0;
}
