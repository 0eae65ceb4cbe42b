#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include "engine/QStream/qstream.h"
#include "essentials/Threads/keptThreads.h"
#include "essentials/appFrame.h"
#include "img/Picture/arrivingRows.h"
#include "img/Picture/bytesReady.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/paaWrite.h"
#include "img/Picture/picture.h"
#include "img/Picture/powerOfTwo.h"
#include "img/Picture/textureHints.h"
#include "img/Picture/workThreads.h"

namespace
{
bool IsDxt(TexFormat f) { return f >= TexFormDXT1 && f <= TexFormDXT5; }
bool IsPremultipliedType(TexFormat f) { return f == TexFormDXT2 || f == TexFormDXT4; }
bool IsPowerOfTwoSide(int n) { return n > 0 && RoundUpToPowerOfTwo(n) == n; }
} // namespace

int PaaWriteLevelLimit = PaaMaxLevels;

void Picture::ResizeFilled(int w, int h)
{
  if ((w == _width && h == _height) || !_pixels || _width <= 0 || _height <= 0) return;
  if (!SizeFits(w, h)) return;
  PackedColor first = _pixels[0];
  if (!AllocPixelsUncleared(w, h)) return;
  for (uint64_t i = 0, n = PixelCount(); i < n; ++i) _pixels[i] = first;
}

void Picture::BakeMaxColor()
{
  if (_maxColor == PackedWhite) return;
  if (_pixels)
  {
    ApplyMaxColor();
    float fa = _maxColor.A8() / 255.0f;
    if (_maxColor.A8() != 255)
      for (uint64_t i = 0, n = PixelCount(); i < n; ++i)
      {
        PackedColor c = _pixels[i];
        int a = ClampChannel(RoundToInt(c.A8() * fa));
        // Premultiplied colour follows its alpha.
        if (_premultiplied)
          c = PackedColor(ClampChannel(RoundToInt(c.R8() * fa)), ClampChannel(RoundToInt(c.G8() * fa)),
                          ClampChannel(RoundToInt(c.B8() * fa)), 0);
        _pixels[i] = PackedColor((c.value & 0xFFFFFFu) | (uint32_t(a) << 24));
      }
  }
  else
  {
    // A palettised picture: the palette carries the scale (the key stays).
    float f[4] = {_maxColor.R8() / 255.0f, _maxColor.G8() / 255.0f, _maxColor.B8() / 255.0f,
                  _maxColor.A8() / 255.0f};
    auto s = [](int v, float k) { return ClampChannel(RoundToInt(v * k)); };
    for (int i = 0; i < _paletteCount; ++i)
    {
      PackedColor c = _palette[i];
      if (c == TransparentKey) continue;
      _palette[i] = PackedColor(s(c.R8(), f[0]), s(c.G8(), f[1]), s(c.B8(), f[2]), s(c.A8(), f[3]));
    }
  }
  _maxColor = PackedWhite;
}

int Picture::PrepareForPaa(const TextureHints &hints, TexFormat format)
{
  ExpandToArgb();
  if (!_pixels) return -1;
  // A texture stored premultiplied (DXT2, DXT4) written to a straight type is
  // made straight first, so its fringes are not darkened a second time by the
  // reader. A picture that only looks premultiplied keeps its colours.
  if (IsPremultipliedByFormat() && !IsPremultipliedType(format)) Unpremultiply();
  // The range of arriving rows is checked beside level 0, once they are all
  // there (see WritePaaLevels); the maximum colour of such a picture is white.
  if (hints._enableDynRange)
  {
    if (!_arriving) CheckDynamicRange();
  }
  else ApplyMaxColor();
  // The file's MAXC is white, so the whole maximum colour, alpha included,
  // goes into the pixels.
  BakeMaxColor();
  if (IsDxt(format)) SelectErrorMetric(hints._errorMode);
  return 0;
}

namespace
{
// A level packed on its own thread: DXT blocks into their LZO form (read as
// they are encoded), the other formats into the level header and data.
struct PackedLevel
{
  PaaLevelData data;
  BytesReady ready;
  LevelBytes lzo;
  // The header and packed data of a level that is not DXT (made only for
  // those: a stream starts with a cleared 64 KiB buffer).
  std::optional<QOStrStream> bytes;
  int rc = 0;
  std::atomic<bool> packed{false};
  // The last member, so that it goes first, once the packing that uses the
  // others is through.
  KeptThreads::Group packer;

  bool IsDxt() const { return ::IsDxt(data.format); }
  // Packs the level; packed is then set, once the level data is final too
  // (or known never to be, in a level that fails to build).
  void Pack()
  {
    if (IsDxt())
    {
      PackDxtLevel(data, lzo, &ready);
      ready.WaitFor(data.bytes.size());
    }
    else rc = WritePaaLevelData(*bytes, data);
    packed = true;
  }
  // The packing runs on a thread of its own; false when none can be had.
  bool StartPacker() { return packer.Start([this] { Pack(); }); }
  // Throws what left the packing (memory running out).
  void Finish() { packer.Wait(); }
  // The header and the packed data, once Finish has returned.
  int Write(QOStream &f) const
  {
    if (!IsDxt())
    {
      f.Write(bytes->str(), bytes->pcount());
      return rc;
    }
    WriteDxtLevel(f, data, lzo);
    return 0;
  }
  // About the bytes Write writes (at most, for DXT): the header and the
  // level data before packing.
  size_t Estimate() const { return 7 + data.bytes.size(); }
};

// The filters and the swizzle leave the level as it is, so the level can be
// read from the picture itself instead of a copy.
bool LevelIsPictureItself(const TextureHints &hints, TexFormat format)
{
  const TexSwizzle *s = hints._channelSwizzle;
  return format != TexFormP8 && hints._mipmapFilter == TexMipDefault && s[0] == TSAlpha && s[1] == TSRed &&
         s[2] == TSGreen && s[3] == TSBlue;
}

// The level data of pic, which is the level as it is written, packed on a
// thread of its own when packerThread is set and one can be had, else here.
// DXT levels are packed while their blocks are encoded: the packer starts
// first and follows the encoder; the other formats are packed once made.
int BuildLevel(const Picture &pic, TexFormat format, PackedLevel &level, int threads, bool packerThread)
{
  bool started = false;
  if (!IsDxt(format))
  {
    if (PreparePaaLevel(pic, format, level.data) < 0) return -1;
    level.bytes.emplace();
  }
  else
  {
    if (AllocateDxtLevel(pic, format, level.data) < 0) return -1;
    // Whatever becomes of the blocks, the packer is let through to its end:
    // told that they are all there, or that they never will be, so that it
    // stops without reading the blocks that were never encoded.
    struct ReleasePacker
    {
      PackedLevel &level;
      bool filled = false;
      ~ReleasePacker()
      {
        if (filled) level.ready.Set(level.data.bytes.size());
        else level.ready.Fail();
      }
    } release{level};
    started = packerThread && level.StartPacker();
    if (FillDxtLevel(pic, level.data, threads, &level.ready) < 0) return -1;
    release.filled = true;
  }
  if (!started && !(packerThread && level.StartPacker())) level.Pack();
  return 0;
}
} // namespace

int Picture::WritePaaLevels(QOStream &f, const TextureHints &hints, TexFormat format, int alphaKind, int minSide)
{
  const int threads = WorkThreadCount();
  // The tags (the average colour is a pass over the picture), the offsets to
  // fill in later and the palette go to the stream on a thread of their own
  // while level 0 is built: both only read the picture, and the levels go to
  // the stream after them.
  int offsetsAt = 0, headerRc = 0;
  // The average colour goes into a value of the header's own: level 0 may
  // copy the picture meanwhile. The picture takes it once the header is done.
  PackedColor average = _averageColor;
  auto writeHeader = [&] {
    // Rows that still arrive are waited for here, while level 0 is encoded
    // from them.
    if (_arriving)
    {
      if (!_arriving->WaitForEnd())
      {
        headerRc = -1;
        return;
      }
      if (hints._enableDynRange) CheckDynamicRange();
    }
    headerRc = WriteTags(f, hints, alphaKind, average);
    if (headerRc < 0) return;
    offsetsAt = f.TellP();
    WriteOffsets(f, nullptr, PaaOffsetCount);
    if (format == TexFormP8) WritePalette(f);
    else WriteEmptyPalette(f);
  };
  KeptThreads::Group header;
  if (threads == 1 || !header.Start(writeHeader)) writeHeader();
  auto finishHeader = [&] {
    header.Wait();
    _averageColor = average;
  };

  // Each level is built here (halving, filters, swizzle, DXT blocks on
  // several cores) and packed (LZSS, LZO) on a thread of its own, a DXT
  // level while its blocks are encoded; the packing of level 0, the
  // longest, goes on while the smaller levels are built and packed. The levels go to the
  // stream in order as they are packed, so the bytes are those of packing
  // them one after the other.
  std::vector<std::unique_ptr<PackedLevel>> levels;
  HalvingSpare spare;
  int offsets[PaaOffsetCount] = {};
  size_t written = 0;
  bool failed = false;
  auto writeLevels = [&](bool wait) {
    for (; written < levels.size() && !failed; ++written)
    {
      PackedLevel &p = *levels[written];
      if (!wait && !p.packed) return;
      p.Finish();
      offsets[written] = f.TellP();
      failed = p.Write(f) < 0;
      // Written: its memory is not needed for the rest.
      levels[written].reset();
    }
  };
  for (int level = 0; level < PaaWriteLevelLimit; ++level)
  {
    if (level > 0)
    {
      // Halving changes the picture that the header is made from.
      finishHeader();
      if (headerRc < 0)
      {
        failed = true;
        break;
      }
      // The header waited for every row: the picture is whole from here on.
      _arriving = nullptr;
      writeLevels(false);
      if (!Reduce(1, minSide, hints, &spare)) break;
    }
    levels.push_back(std::make_unique<PackedLevel>());
    PackedLevel &packed = *levels.back();
    // Level 0 may be encoded on every core; below it one core is left to
    // the packing of level 0.
    const int encoders = level == 0 || threads == 1 ? threads : threads - 1;
    int rc;
    if (LevelIsPictureItself(hints, format)) rc = BuildLevel(*this, format, packed, encoders, threads > 1);
    else
    {
      // Filters and the swizzle work on a copy, so they never reach the
      // source of the next level.
      Picture copy(*this);
      copy.ApplyMipmapFilter(level, hints);
      if (format == TexFormP8) copy.ConvertToPalette();
      else copy.ApplySwizzle(hints._channelSwizzle);
      rc = BuildLevel(copy, format, packed, encoders, threads > 1);
    }
    if (rc < 0)
    {
      failed = true;
      break;
    }
  }
  finishHeader();
  _arriving = nullptr;
  failed = failed || headerRc < 0;
  if (!failed)
  {
    // Room for the levels still packing, made while they pack, so that
    // writing them is a plain copy.
    if (QOStrStream *memory = dynamic_cast<QOStrStream *>(&f))
    {
      long long room = f.TellP() + 6;
      for (size_t i = written; i < levels.size(); ++i) room += levels[i]->Estimate();
      if (room <= QOStream::MaxSize) memory->Reserve(static_cast<int>(room));
    }
    writeLevels(true);
  }
  if (failed) return -1;
  // The end of the level list: an empty level header and two zero bytes.
  for (int i = 0; i < 6; ++i) f.Put(0);
  int end = f.TellP();
  f.SeekP(offsetsAt);
  WriteOffsets(f, offsets, PaaOffsetCount);
  f.SeekP(end);
  return 0;
}

int Picture::SavePaaArgb1555(QOStream &f, const TextureHints &hints)
{
  if (PrepareForPaa(hints, TexFormARGB1555) < 0) return -1;
  PutWord16(f, PaaLayout::TypeArgb1555);
  return WritePaaLevels(f, hints, TexFormARGB1555, 2, 1);
}

int Picture::SavePaaArgb4444(QOStream &f, const TextureHints &hints)
{
  if (PrepareForPaa(hints, TexFormARGB4444) < 0) return -1;
  PutWord16(f, PaaLayout::TypeArgb4444);
  return WritePaaLevels(f, hints, TexFormARGB4444, 0, 1);
}

int Picture::SavePaaAi88(QOStream &f, const TextureHints &hints)
{
  if (PrepareForPaa(hints, TexFormAI88) < 0) return -1;
  PutWord16(f, PaaLayout::TypeAi88);
  return WritePaaLevels(f, hints, TexFormAI88, 0, 1);
}

int Picture::SavePaaDXT1(QOStream &f, const TextureHints &hints)
{
  if (PrepareForPaa(hints, TexFormDXT1) < 0) return -1;
  PutWord16(f, PaaLayout::TypeDxt1);
  return WritePaaLevels(f, hints, TexFormDXT1, 2, 4);
}

int Picture::SavePaaDXT2to5(QOStream &f, const TextureHints &hints, TexFormat format)
{
  if (format < TexFormDXT2 || format > TexFormDXT5) format = TexFormDXT5;
  if (PrepareForPaa(hints, format) < 0) return -1;
  int word = format == TexFormDXT2   ? PaaLayout::TypeDxt2
             : format == TexFormDXT3 ? PaaLayout::TypeDxt3
             : format == TexFormDXT4 ? PaaLayout::TypeDxt4
                                     : PaaLayout::TypeDxt5;
  PutWord16(f, static_cast<uint32_t>(word));
  if (IsPremultipliedType(format)) Premultiply();
  return WritePaaLevels(f, hints, format, 1, 4);
}

int Picture::SavePaaP8(QOStream &f, const TextureHints &hints)
{
  // The scale goes into the pixels or the palette; otherwise a palettised
  // picture stays palettised until something expands it.
  BakeMaxColor();
  if (_paletteCount == 0)
  {
    ExpandToArgb();
    Quantize();
    if (SortPalette() < 0) return -1;
  }
  return WritePaaLevels(f, hints, TexFormP8, 2, 1);
}

bool Picture::EncodesAsRowsArrive(const TextureHints &hints) const
{
  const TexFormat f = hints._format;
  const bool dxt = f == TexFormDXT3 || f == TexFormDXT5 || (f == TexFormDXT1 && _arriving->Opaque());
  return dxt && _pixels && !_premultiplied && _maxColor == PackedWhite && !hints._autoreduce &&
         LevelIsPictureItself(hints, f) && IsPowerOfTwoSide(_width) && IsPowerOfTwoSide(_height) && _width >= 4 &&
         _height >= 4 && _width <= std::min(hints._limitSize, PaaMaxSide) &&
         _height <= std::min(hints._limitSize, PaaMaxSide);
}

bool Picture::WaitForAllRows()
{
  const ArrivingRows *rows = std::exchange(_arriving, nullptr);
  return !rows || rows->WaitForEnd();
}

int Picture::SavePaa(QOStream &f, const TextureHints &hints, bool isPaa)
{
  // An empty level would read as the end of the level list.
  if ((!_pixels && !_indices) || _width <= 0 || _height <= 0) return -1;
  // Where anything before level 0 reads the whole picture, the rows still
  // arriving are waited for first.
  if (_arriving && !EncodesAsRowsArrive(hints) && !WaitForAllRows()) return -1;
  bool pow2 = IsPowerOfTwoSide(_width) && IsPowerOfTwoSide(_height);
  TexFormat format = hints._format;
  if (pow2)
  {
    HalvingSpare spare;
    while (hints._limitSize < _width || hints._limitSize < _height)
      if (!Reduce(1, 1, hints, &spare)) break;
    if (hints._autoreduce && _pixels)
    {
      if (IsUniform()) ResizeFilled(std::min(_width, 4), std::min(_height, 4));
      if (IsOpaque() && format >= TexFormDXT2 && format <= TexFormDXT5) format = TexFormDXT1;
    }
  }
  else if (IsDxt(format)) format = TexFormDefault;
  // DXT blocks need sides of at least 4: a smaller picture (also one cut by
  // the size limit) takes the default choice instead of failing half-written.
  if (IsDxt(format) && (_width < 4 || _height < 4)) format = TexFormDefault;
  if (_width > PaaMaxSide || _height > PaaMaxSide)
  {
    LogError("Texture %dx%d is too large for PAA (largest side %d)", _width, _height, PaaMaxSide);
    return -1;
  }

  switch (format)
  {
  case TexFormARGB1555: return SavePaaArgb1555(f, hints);
  case TexFormARGB4444:
  case TexFormARGB8888: return SavePaaArgb4444(f, hints);
  case TexFormAI88: return SavePaaAi88(f, hints);
  case TexFormDXT1: return SavePaaDXT1(f, hints);
  case TexFormDXT2:
  case TexFormDXT3:
  case TexFormDXT4:
  case TexFormDXT5: return SavePaaDXT2to5(f, hints, format);
  case TexFormP8: return SavePaaP8(f, hints);
  default: break;
  }
  bool dxtAllowed = hints._enableDXT && _width >= 4 && _height >= 4 && pow2;
  if (isPaa)
  {
    ExpandToArgb();
    if (IsAlphaOnOff()) return dxtAllowed ? SavePaaDXT1(f, hints) : SavePaaArgb1555(f, hints);
    return dxtAllowed ? SavePaaDXT2to5(f, hints, TexFormDXT5) : SavePaaArgb4444(f, hints);
  }
  return dxtAllowed ? SavePaaDXT1(f, hints) : SavePaaArgb1555(f, hints);
}
