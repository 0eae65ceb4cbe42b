#include "img/Picture/pictureConvert.h"
#include "essentials/Strings/charTests.h"
#include "essentials/Strings/pathNames.h"
#include "essentials/Threads/keptThreads.h"
#include "img/Picture/arrivingRows.h"
#include "img/Picture/picture.h"
#include "img/Picture/pictureFormats.h"
#include "img/Picture/pngReader.h"
#include <memory>
#include <new>

namespace
{
// Rows the decoder reads before the encoders waiting for them are told: a
// row of blocks for each of eight encoders.
constexpr int RowsABatch = 32;
// Smaller pictures decode in a few milliseconds, less than the encoders then
// spend waking and waiting for rows: they are read whole first.
constexpr long long DecodedAsideFrom = 512 * 512;

bool HasExtension(const char *path, const char *ext) { return AsciiCompareNoCase(GetFileNameExtension(path), ext) == 0; }

ConversionResult ConvertPngToPaa(const char *source, const char *destination)
{
  PngReader reader;
  if (!reader.Open(source)) return ConversionResult::LoadFailed;
  const int w = reader.Width(), h = reader.Height();
  // Not cleared: a row is read only once it is decoded. When the decoding
  // fails, the readers stop at the first row that never came (see
  // ArrivingRows) and the picture is dropped unread.
  PixelArray pixels = NewUnpopulated<PackedColor>(static_cast<size_t>(w) * h);
  if (!pixels) return ConversionResult::LoadFailed;
  PackedColor *first = pixels.get();

  ArrivingRows arriving(reader.Opaque());
  Picture pic;
  pic.AdoptPixels(std::move(pixels), w, h);
  auto decode = [&] {
    // Rows are let out in batches: every batch wakes all the encoders that
    // wait for rows, so one a row would keep them and the decoder busy
    // waking instead of working.
    try
    {
      arriving.Finish(reader.ReadInto(reinterpret_cast<png_bytep>(first), [&](int done) {
        if (done % RowsABatch == 0 || done == h) arriving.Set(done);
      }));
    }
    catch (...)
    {
      // Memory ran out: the rows still to come never will.
      arriving.Finish(false);
      throw;
    }
  };
  // Destroyed first, so the decoder is done before the picture goes.
  KeptThreads::Group decoder;
  if (static_cast<long long>(w) * h >= DecodedAsideFrom && decoder.Start(decode)) pic.SetArrivingRows(&arriving);
  else
  {
    decode();
    if (!arriving.WaitForEnd()) return ConversionResult::LoadFailed;
  }
  // A picture that turns out bad fails the save before anything is written.
  const int saved = pic.Save(destination);
  if (!arriving.WaitForEnd()) return ConversionResult::LoadFailed;
  return saved < 0 ? ConversionResult::SaveFailed : ConversionResult::Done;
}
} // namespace

ConversionResult ConvertPictureFile(const char *source, const char *destination)
{
  bool isPaa;
  if (HasExtension(source, ".png") && IsPaaOrPac(destination, isPaa))
  {
    try
    {
      return ConvertPngToPaa(source, destination);
    }
    catch (const std::bad_alloc &)
    {
      // Only the reader's own containers get here: the save catches its own.
      return ConversionResult::LoadFailed;
    }
  }
  Picture pic;
  int loaded = pic.Load(source, 0);
  if (loaded < 0 || (!pic.HasIndices() && !pic.HasPixels())) return ConversionResult::LoadFailed;
  if (pic.SortPalette() < 0 || pic.Save(destination) < 0) return ConversionResult::SaveFailed;
  return ConversionResult::Done;
}
