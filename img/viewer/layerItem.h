#pragma once
#include <optional>
#include "essentials/Containers/refCount.h"
#include "essentials/Strings/rString.h"
#include "img/Picture/picture.h"
#include "img/Picture/pictureLevels.h"
#include "img/viewer/layerColors.h"

// One layer of the document: a mipmap level of the opened file, a generated
// texture or a mipmap preview.
class LayerItem
{
  friend class CMorwickDoc;

  RString _name;          // the file the layer was loaded from; empty for generated and preview layers
  int _level = -1;        // the mipmap level loaded into it; -1 when it holds none
  Ref<PictureData> _picture;
  int _levelShift = 0;    // halvings against the full texture
  int _layerWidth = 0;    // the picture's size, 0 by 0 without one
  int _layerHeight = 0;
  int _fullWidth = 16;    // the size of the top level
  int _fullHeight = 16;
  bool _filled = false;   // the layer is in use
  // The colours measured where the picture was read, for the top level or
  // another layer; none when the picture came otherwise or has changed.
  std::optional<LayerColors> _colors;
  bool _colorsOfTop = false;

  void TakeSize();
  // A new name or level drops the picture held for the old one.
  void TakeLevel(const char *name, int level);

public:
  // Back to a fresh item's name, level, shift and layer size (the picture
  // and the full size stay).
  void Clear();

  // Takes one level of a file as it was read (see ReadFileLevels); false
  // when the file could not be read. A level the file does not have leaves
  // the layer without a picture and answers true.
  bool Load(const char *path, int level, LoadedLevel &&loaded);
  // The same with the colours measured as the level was read.
  bool Load(const char *path, int level, LoadedLevel &&loaded, const LayerColors &colors);
  // Holds a deep copy of the picture under that name and level.
  void SetPicture(const char *name, int level, const Picture &picture);
  // Shares the picture data, with an empty name and level 0.
  void AttachPicture(PictureData *picture);
  // A changed picture in place of the one held, under the same name and
  // level. The old one is not written to: work on it elsewhere (a view's
  // pane build) may still be reading it.
  void ReplacePicture(Picture &&changed);

  // Null when the layer holds no level.
  PictureData *GetPicture() const { return _level < 0 ? nullptr : _picture.GetRef(); }
  // The TexFormat the picture was read from (DXT2 and DXT4 for the
  // premultiplied DXT3 and DXT5 blocks they hold), 0 without a picture.
  int GetSourceFormat() const;
  // The colours measured as the picture was read, when they were measured
  // for the top level (topLevel) or for another layer; else null.
  const LayerColors *ReadColors(bool topLevel) const { return _colors && _colorsOfTop == topLevel ? &*_colors : nullptr; }
  RString GetName() const { return _name; }
  int Level() const { return _level; }
  int LevelShift() const { return _levelShift; }
  int LayerWidth() const { return _layerWidth; }
  int LayerHeight() const { return _layerHeight; }
  int FullWidth() const { return _fullWidth; }
  int FullHeight() const { return _fullHeight; }
  bool IsFilled() const { return _filled; }
};
