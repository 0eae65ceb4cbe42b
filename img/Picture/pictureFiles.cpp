#include <cstring>
#include <new>
#include "engine/QStream/qstream.h"
#include "img/Picture/picture.h"
#include "img/Picture/pictureLevels.h"
#include "img/Picture/pictureFormats.h"
#include "img/Picture/readProgress.h"
#include "img/Picture/tga.h"
#include "essentials/Strings/charTests.h"
#include "essentials/Strings/pathNames.h"

namespace
{
// Memory that a reader or writer cannot get fails the operation (-1), the
// same as a failed check of the file; the allocations of picture size ask
// without throwing, this catches what the containers underneath throw.
template <class F>
int FailsWithoutMemory(F body)
{
  try
  {
    return body();
  }
  catch (const std::bad_alloc &)
  {
    return -1;
  }
}
} // namespace

bool IsPaaOrPac(const char *fileName, bool &isPaa)
{
  const char *ext = GetFileNameExtension(fileName);
  isPaa = AsciiCompareNoCase(ext, ".paa") == 0;
  return isPaa || AsciiCompareNoCase(ext, ".pac") == 0;
}

int Picture::Load(const char *fileName, int level, ReadProgress *progress)
{
  return FailsWithoutMemory([&] {
    Clear();
    const char *ext = GetFileNameExtension(fileName);
    bool isPaa;
    if (IsPaaOrPac(fileName, isPaa)) return LoadPaaFile(*this, fileName, level, isPaa, progress);
    if (AsciiCompareNoCase(ext, ".dds") == 0) return LoadDdsFile(*this, fileName, level, progress);
    if (level > 0) return -1;
    if (AsciiCompareNoCase(fileName, "#transparent#") == 0)
    {
      LoadTransparent();
      return 0;
    }
    if (AsciiCompareNoCase(ext, ".tga") == 0) return LoadTga(fileName, progress);
    if (AsciiCompareNoCase(ext, ".jpg") == 0) return LoadJpgFile(*this, fileName, progress);
    if (AsciiCompareNoCase(ext, ".png") == 0) return LoadPngFile(*this, fileName, progress);
    return -1;
  });
}

std::vector<LoadedLevel> ReadFileLevels(const char *fileName, int count, ReadProgress *progress)
{
  bool isPaa;
  if (IsPaaOrPac(fileName, isPaa))
  {
    try
    {
      QIFStream in;
      in.Open(fileName);
      return LoadPaaLevels(in, 0, count, isPaa, Picture(), progress);
    }
    catch (const std::bad_alloc &)
    {
      // Not all levels at once: each on its own, failing by itself.
    }
  }
  std::vector<LoadedLevel> levels(static_cast<size_t>(count > 0 ? count : 0));
  // The top level is the read's work; the smaller ones after it (of a DDS
  // file) count as the whole done, and stop as it does.
  ReadProgressPart afterTop(progress, 1, 0, 1);
  for (int i = 0; i < count; ++i)
    levels[i].result = levels[i].picture.Load(fileName, i, i == 0 || !progress ? progress : &afterTop);
  return levels;
}

int Picture::LoadTga(const char *fileName, ReadProgress *progress)
{
  int w, h, bits;
  std::unique_ptr<uint8_t[]> data = ReadTga(fileName, w, h, bits, progress);
  if (!data || bits != 32) return -1;
  PixelArray pixels = NewUncleared<PackedColor>(static_cast<size_t>(w) * h);
  if (!pixels) return -1;
  memcpy(static_cast<void *>(pixels.get()), data.get(), static_cast<size_t>(w) * h * 4);
  AdoptPixels(std::move(pixels), w, h);
  _paletteCount = 0;
  _maxColor = PackedWhite;
  _procedural = RString();
  _premultiplied = false;
  _premultiplied = LooksPremultiplied();
  return 0;
}

int Picture::SaveTga(const char *fileName)
{
  ExpandToArgb();
  ApplyMaxColor();
  if (!_pixels) return -1;
  return WriteTga(fileName, _width, _height, reinterpret_cast<const uint32_t *>(_pixels.get()));
}

int Picture::Save(const char *fileName, const TextureHints *hints, RString *errorText)
{
  return FailsWithoutMemory([&] {
    const char *ext = GetFileNameExtension(fileName);
    if (AsciiCompareNoCase(ext, ".tga") == 0) return SaveTga(fileName);
    if (AsciiCompareNoCase(ext, ".png") == 0)
    {
      ExpandToArgb();
      // PNG holds straight alpha: a texture stored premultiplied (DXT2, DXT4)
      // is made straight first, as the PAA writer does for straight formats.
      if (IsPremultipliedByFormat()) Unpremultiply();
      ApplyMaxColor();
      return SavePngFile(*this, fileName);
    }
    bool isPaa;
    if (IsPaaOrPac(fileName, isPaa)) return SavePaaFile(*this, fileName, hints, errorText, isPaa);
    // No writer for this extension: refuse rather than write another format's
    // bytes under its name.
    if (errorText) *errorText = Format("No writer for the extension '%s'", ext);
    return -1;
  });
}
