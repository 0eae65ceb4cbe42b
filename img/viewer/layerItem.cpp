#include "img/viewer/layerItem.h"
#include "essentials/Strings/charTests.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/formatString.h"
#include "platform/viewerHost.h"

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

void LayerItem::Load(ViewerHost &host, const char *path, int level)
{
  if (AsciiCompareNoCase(path, _name) != 0 || level != _level)
  {
    _name = path;
    _level = level;
    _picture.Free();
  }
  Ref<PictureData> picture = new PictureData;
  if (picture->Load(path, level) < 0)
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
  if (AsciiCompareNoCase(name, _name) != 0 || level != _level)
  {
    _name = name;
    _level = level;
    _picture.Free();
  }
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
