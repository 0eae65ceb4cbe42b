#pragma once
#include <cstdint>
#include <memory>
#include "essentials/Containers/array.h"
#include "essentials/Containers/refCount.h"
#include "essentials/Strings/rString.h"
#include "img/Picture/packedColor.h"
#include "img/Picture/texFormat.h"

class ArrivingRows;
struct TextureHints;
struct ProceduralOptions;
struct ErrorWeights;
struct ColorHistogramEntry;
class QIStream;
class ReadProgress;
class QOStream;

// Palette index storage of picture size (see unclearedStorage.h).
using IndexArray = HeapArray<uint8_t>;

// One image level in memory: 8-bit palette indices with a palette, or 32-bit
// pixels, with the average and maximum colour a texture file records, the
// format it came from, the procedural source text and a premultiplied flag.
class Picture
{
public:
  static constexpr int MaxPalette = 256;

protected:
  int _width = 0;
  int _height = 0;
  PackedColor _palette[MaxPalette] = {};
  int _paletteCount = 0;
  PackedColor _averageColor{0};
  PackedColor _maxColor = PackedWhite;
  IndexArray _indices;
  PixelArray _pixels;
  TexFormat _format = TexFormDefault;
  RString _procedural;
  bool _premultiplied = false;
  // Set while a decoder still writes the pixels (see SetArrivingRows); not
  // copied.
  const ArrivingRows *_arriving = nullptr;

public:
  Picture() = default;
  Picture(const Picture &src);
  Picture &operator=(const Picture &src);
  Picture(Picture &&) noexcept = default;
  Picture &operator=(Picture &&) noexcept = default;
  virtual ~Picture();

  // Frees indices and pixels and zeroes the size; average 0, maximum white,
  // default format, no procedural text.
  void Clear();
  // width x height pixels of opaque middle grey.
  bool Create(int width, int height);

  // Outside-input guard: true when width x height x 4 fits in 32 bits and
  // both sides are positive.
  static bool SizeFits(long long width, long long height);
  // Replaces the pixels (and frees the indices) with width x height zeroed
  // pixels; false when the size is refused or memory is short.
  bool AllocPixels(int width, int height);
  // The same without clearing them, for a caller that writes every pixel.
  bool AllocPixelsUncleared(int width, int height);
  // Replaces the indices with width x height zeroed indices.
  bool AllocIndices(int width, int height);

  // --- content
  int Width() const { return _width; }
  int Height() const { return _height; }
  int W() const { return _width; }
  int H() const { return _height; }
  void SetSize(int width, int height) { _width = width; _height = height; }
  int PaletteCount() const { return _paletteCount; }
  void SetPaletteCount(int n) { _paletteCount = n < 0 ? 0 : n > MaxPalette ? MaxPalette : n; }
  PackedColor *Palette() { return _palette; }
  const PackedColor *Palette() const { return _palette; }
  // A palette entry; indices at or beyond the count read entry 0.
  PackedColor PaletteEntry(int index) const;
  PackedColor GetAverageColorRaw() const { return _averageColor; }
  void SetAverageColor(PackedColor c) { _averageColor = c; }
  PackedColor GetMaxColorRaw() const { return _maxColor; }
  void SetMaxColor(PackedColor c) { _maxColor = c; }
  TexFormat GetFormat() const { return _format; }
  void SetFormat(TexFormat f) { _format = f; }
  const RString &GetProcedural() const { return _procedural; }
  void SetProcedural(const RString &text) { _procedural = text; }
  bool IsPremultiplied() const { return _premultiplied; }
  // Premultiplied because its file says so (a DXT2 or DXT4 texture, read as
  // DXT3 or DXT5 blocks), not because its colours merely never exceed their
  // alpha (a TGA's guess, which only changes how its average is taken).
  bool IsPremultipliedByFormat() const
  {
    return _premultiplied && _format >= TexFormDXT2 && _format <= TexFormDXT5;
  }
  void SetPremultiplied(bool p) { _premultiplied = p; }
  bool HasPixels() const { return _pixels != nullptr; }
  bool HasIndices() const { return _indices != nullptr; }
  PackedColor *Pixels() { return _pixels.get(); }
  const PackedColor *Pixels() const { return _pixels.get(); }
  uint8_t *Indices() { return _indices.get(); }
  const uint8_t *Indices() const { return _indices.get(); }
  // Takes ownership of a pixel buffer of width x height (and frees the
  // indices); answers the pixel storage it replaces.
  PixelArray AdoptPixels(PixelArray pixels, int width, int height);

  PackedColor GetPixel(int x, int y) const;
  void SetPixel(int x, int y, PackedColor c);
  PackedColor ScaleByMaxColor(PackedColor c) const;

  // --- palette
  void ExpandToArgb();
  void FreeArgb() { _pixels.reset(); }
  void FixPaletteKeys();
  int FindNearestPaletteIndex(PackedColor c, int count) const;
  int GetTransparentIndex() const;
  void ConvertToPalette();

  // --- files by extension
  // Progress, when given, hears how far the file is read and may stop the
  // read (which then fails).
  int Load(const char *fileName, int level, ReadProgress *progress = nullptr);
  int Save(const char *fileName, const TextureHints *hints = nullptr, RString *errorText = nullptr);
  void LoadTransparent();
  int LoadTga(const char *fileName, ReadProgress *progress = nullptr);
  int SaveTga(const char *fileName);

  // --- pixel formats and swizzles
  void Premultiply();
  void Unpremultiply();
  // Bytes of the pixels in _format.
  int GetDataSize() const;
  // Bytes of width x height pixels in format.
  static int DataSize(TexFormat format, int width, int height);
  // Rebuilds every pixel from the codes for alpha, red, green, blue.
  void ApplySwizzle(const int codes[4]);
  void ApplySwizzle(const TexSwizzle codes[4]);

  // --- colour statistics
  // width x height, 0 for an empty picture.
  uint64_t PixelCount() const;
  // Alpha is the mean over all pixels, the colour the alpha-weighted mean.
  PackedColor CalcAverageColor();
  // As CalcAverageColor, averaged in linear light.
  PackedColor CalcAverageColorLinear();
  void UpdateAverageColor();
  // The stored average, scaled by the maximum colour.
  PackedColor GetAverageColor() const;
  // CalcAverageColor scaled by the maximum colour; 0 without pixels.
  PackedColor ComputeAverageColor();
  // Per-channel extremes over the pixels of alpha above 0; without pixels the
  // minima are 0 and the maxima 255. Answer the least (greatest) of r, g, b.
  int GetMinChannels(int &r, int &g, int &b, int &a) const;
  int GetMaxChannels(int &r, int &g, int &b, int &a) const;
  int GetMaxChannelsScaled(int &r, int &g, int &b, int &a) const;
  PackedColor GetMinColorUnscaled();
  PackedColor GetMaxColorUnscaled();
  PackedColor GetMinColor();
  PackedColor GetMaxColor();
  // Bakes the maximum colour's red, green and blue into the pixels.
  void ApplyMaxColor();
  // ApplyMaxColor, then a warning when the 8-bit range is poorly used.
  void CheckDynamicRange();
  bool IsUniform() const;
  // Every alpha at least 240.
  bool IsOpaque() const;
  // Every alpha 0 or 255.
  bool IsAlphaOnOff() const;
  bool LooksPremultiplied();
  // Weighted RMS difference of red, green and blue; -1 when the sizes differ
  // or either picture has no pixels.
  double Difference(const Picture &other) const;
  // The same with the given weights; the process-wide ones stay as they are.
  double Difference(const Picture &other, const ErrorWeights &weights) const;
  double DifferenceEye(const Picture &other) const;
  double DifferenceDistance(const Picture &other) const;

  // --- palette quantisation and order
  // Distinct colours of the pixels, lowest 24-bit value first; true when a
  // pixel counts as transparent.
  bool BuildColorHistogram(AutoArray<ColorHistogramEntry> &list);
  // Replaces the palette by a median cut of the pixels (at most 256 colours,
  // or 255 and the transparent key).
  void Quantize();
  // Sorts the palette brightest first, merges duplicates and renumbers the
  // indices; -1 (nothing changed) when an index lies beyond the palette.
  int SortPalette();

  // --- PAA and PAC reading
  // 0 read, -1 failed, 1 the file has no such level (the picture is empty).
  // Progress, when given, hears how far the stream is read and may stop it.
  int LoadPaaStream(QIStream &in, int level, bool isPaa, ReadProgress *progress = nullptr);
  // The tag list: average and maximum colour, procedural text, swizzle.
  void ReadTags(QIStream &in, int swizzle[4]);

  // --- rows still being decoded
  // The pixels (of the picture's size, not cleared) are being written by a
  // decoder on another thread, which tells rows how far it has come. Only a
  // save to PAA or PAC (SavePaa) may then be called: it encodes level 0 as
  // the rows arrive where nothing before it needs the whole picture, and else
  // first waits for all of them. The decoder must have finished before the
  // picture is changed or destroyed otherwise. A decoder that gives up leaves
  // the rows it did not reach unwritten: the save then fails without reading
  // them, and the picture is only fit to be destroyed.
  void SetArrivingRows(const ArrivingRows *rows) { _arriving = rows; }
  const ArrivingRows *RowsArriving() const { return _arriving; }

  // --- PAA and PAC writing
  // Chooses the format from the hints and the picture and writes the whole
  // file; consumes the picture (it ends as the last level halved). 0 or -1
  // (also when arriving rows were not all decoded).
  int SavePaa(QOStream &f, const TextureHints &hints, bool isPaa);
  int SavePaaArgb1555(QOStream &f, const TextureHints &hints);
  int SavePaaArgb4444(QOStream &f, const TextureHints &hints);
  int SavePaaAi88(QOStream &f, const TextureHints &hints);
  int SavePaaDXT1(QOStream &f, const TextureHints &hints);
  // DXT2 to DXT5 by format; any other value writes DXT5.
  int SavePaaDXT2to5(QOStream &f, const TextureHints &hints, TexFormat format = TexFormDXT5);
  int SavePaaP8(QOStream &f, const TextureHints &hints);
  // The tags, with the average colour as it is computed into average (left
  // to the caller to keep: the picture is not written to).
  int WriteTags(QOStream &f, const TextureHints &hints, int alphaKind, PackedColor &average);
  // OFFS with count values, or sixteen 0xFFFFFFFF when values is null.
  static int WriteOffsets(QOStream &f, const int *values, int count);
  int WritePalette(QOStream &f) const;
  static int WriteEmptyPalette(QOStream &f);
  // One level header and its data, from this picture as it is.
  int WriteLevelArgb1555(QOStream &f) const;
  int WriteLevelArgb4444(QOStream &f) const;
  int WriteLevelAi88(QOStream &f) const;
  int WriteLevelP8(QOStream &f) const;
  int WriteLevelDXT1(QOStream &f) const;
  int WriteLevelDXT2to5(QOStream &f, TexFormat format) const;
  // The picture becomes what writing it as PAC and reading it back gives.
  void ConvertViaPaa(const TextureHints &hints);
  // w x h copies of the first pixel.
  void ResizeFilled(int w, int h);
  // Bakes the whole maximum colour, alpha included, into the pixels (or the
  // palette) and makes it white.
  void BakeMaxColor();

private:
  // Level 0 can be encoded from arriving rows: the hints name DXT3, DXT5 or
  // (for a picture opaque by its file) DXT1, and the picture is written as it
  // is, without a reduction, filter, swizzle or whole-picture test first.
  bool EncodesAsRowsArrive(const TextureHints &hints) const;
  // Waits for the decoder to finish; false when it failed. The picture is
  // then whole.
  bool WaitForAllRows();
  int PrepareForPaa(const TextureHints &hints, TexFormat format);
  int WritePaaLevels(QOStream &f, const TextureHints &hints, TexFormat format, int alphaKind, int minSide);

public:

  // --- PNG, JPEG and DDS
  // Each answers 0 or -1 and leaves a failed picture to be cleared.
  int LoadPng(const char *fileName, ReadProgress *progress = nullptr);
  // Bakes the maximum colour into the pixels first.
  int SavePng(const char *fileName);
  int LoadJpg(const char *fileName, ReadProgress *progress = nullptr);
  // Reads mipmap level `level` of the file (0 = the largest).
  int LoadDds(const char *fileName, int level, ReadProgress *progress = nullptr);

  // --- procedural textures (scripts run per pixel)
  // Makes this empty picture width x height from the script's r, g, b and a;
  // 0, or -1 when the script fails (the picture stays empty).
  int CreateProcedural(int width, int height, const char *script, void (*progress)(int, int, void *),
                       void *context);
  int CreateProcedural(int width, int height, const char *script, void (*progress)(int, int, void *),
                       void *context, const ProceduralOptions &options);
  // Recomputes every pixel from the script's c, reading the unchanged
  // source through src; 0, or -1 when the script fails.
  int ApplyProceduralFilter(const char *script, void (*progress)(int, int, void *), void *context);
  int ApplyProceduralFilter(const char *script, void (*progress)(int, int, void *), void *context,
                            const ProceduralOptions &options);

  // --- mipmap filters
  // Pixel storage a chain of halvings passes on: the level before the last,
  // which no one reads any more, holding count pixels.
  struct HalvingSpare
  {
    PixelArray pixels;
    size_t count = 0;
  };
  // count halvings with the kernel the hints pick; false when one fails or a
  // side drops below minSize (the picture keeps the halved size). Each level
  // is made in the spare's storage when it is large enough, and the level it
  // replaces becomes the spare, so that a chain takes two buffers in all.
  bool Reduce(int count, int minSize, const TextureHints &hints, HalvingSpare *spare = nullptr);
  // The hints' filter at the fade factor of the current size; always true.
  bool ApplyMipmapFilter(int level, const TextureHints &hints);
  // 2 x 2 kernels; false without pixels or with an odd side.
  bool HalveGammaCorrect(HalvingSpare *spare = nullptr);
  bool HalveAlphaWeighted(HalvingSpare *spare = nullptr);
  bool HalveBox(HalvingSpare *spare = nullptr);
  // Every channel toward 128 by factor (16-bit fixed point); false for 1.
  bool FadeOut(float factor);
  // Renormalises RGB as a normal, flattened toward (0, 0, 1) by factor < 1.
  void NormalizeNormalMap(float factor);
  // Alpha mixed with noise, then equalised over 0..255.
  bool AlphaNoise(float alphaWeight, float noiseWeight);
};

// A reference-counted picture, as shared by the document and the view.
class PictureData : public RefCount, public Picture
{
public:
  PictureData() = default;
  PictureData(const Picture &src) : Picture(src) {}
  PictureData(Picture &&src) : Picture(std::move(src)) {}
  ~PictureData() override = default;
};
