#include "img/viewer/layerItem.h"
#include <cstring>

void LayerItem::Clear()
{
  _name = RString();
  _level = -1;
  _levelShift = 0;
  _layerWidth = 0;
  _layerHeight = 0;
  _colors.reset();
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
  _colors.reset();
}

bool LayerItem::Load(const char *path, int level, LoadedLevel &&loaded)
{
  TakeLevel(path, level);
  Ref<PictureData> picture = new PictureData(std::move(loaded.picture));
  bool read = loaded.result >= 0;
  if (!read || picture->Width() <= 0 || picture->Height() <= 0) picture.Free(); // unreadable, or no such level
  _picture = picture;
  TakeSize();
  return read;
}

bool LayerItem::Load(const char *path, int level, LoadedLevel &&loaded, const LayerColors &colors)
{
  bool read = Load(path, level, std::move(loaded));
  if (_picture) _colors = colors;
  _colorsOfTop = level == 0;
  return read;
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
  _colors.reset();
  TakeSize();
}

void LayerItem::ReplacePicture(Picture &&changed)
{
  _picture = new PictureData(std::move(changed));
  _colors.reset();
  TakeSize();
}

int LayerItem::GetSourceFormat() const
{
  const PictureData *picture = GetPicture();
  if (!picture) return 0;
  // A DXT2 or DXT4 file is read as DXT3 or DXT5 blocks of premultiplied
  // colour: its own format tells it from a straight one.
  if (picture->IsPremultipliedByFormat())
  {
    if (picture->GetFormat() == TexFormDXT3) return TexFormDXT2;
    if (picture->GetFormat() == TexFormDXT5) return TexFormDXT4;
  }
  return picture->GetFormat();
}
