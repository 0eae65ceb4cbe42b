#include <algorithm>
#include <new>
#include <vector>
#include "engine/QStream/qstream.h"
#include "img/Picture/arrivingRows.h"
#include "img/Picture/bytesReady.h"
#include "img/Picture/dxtEncode.h"
#include "img/Picture/dxtLevelEncode.h"
#include "img/Picture/paaWrite.h"
#include "img/Picture/picture.h"
#include "img/Picture/workThreads.h"

int AllocateDxtLevel(const Picture &pic, TexFormat format, PaaLevelData &level)
{
  const int w = pic.Width(), h = pic.Height();
  if (!pic.HasPixels() || w % 4 != 0 || h % 4 != 0 || w <= 0 || h <= 0) return -1;
  if (format < TexFormDXT1 || format > TexFormDXT5) format = TexFormDXT5;
  level.format = format;
  level.width = w;
  level.height = h;
  const size_t n = static_cast<size_t>(w) * h;
  try
  {
    level.bytes.resize(format == TexFormDXT1 ? n / 2 : n);
  }
  catch (const std::bad_alloc &)
  {
    return -1;
  }
  // The encoder threads write it whole: backed now, in one call, unless the
  // rows still arrive. Those may stop coming, so the blocks are backed as
  // they are written.
  if (!pic.RowsArriving()) PopulateBlock(level.bytes.data(), level.bytes.size());
  return 0;
}

// DXT1 levels that are not opaque go through the alpha pre-pass
// (transparency in DXT1 is on or off, decided per 8 x 8 tile), made strip by
// strip inside the level encoder. Blocks are shared among the threads; the
// bytes do not depend on their number. Rows that still arrive are encoded as
// they come; such a picture is written as DXT1 only when its file is opaque.
int FillDxtLevel(const Picture &pic, PaaLevelData &level, int threads, BytesReady *ready)
{
  const ArrivingRows *rows = pic.RowsArriving();
  // A thread for each 4096 blocks, about 3 ms of work. Rows that still
  // arrive come about as fast as one thread encodes them: two follow them.
  const uint64_t blocks = static_cast<uint64_t>(level.width / 4) * static_cast<uint64_t>(level.height / 4);
  threads = std::min({threads, WorkThreadsFor(blocks, 4096), rows ? 2 : threads});
  const bool alphaOnOff = level.format == TexFormDXT1 && !(rows && rows->Opaque()) && !pic.IsOpaque();
  bool ok = EncodeDXTLevel(level.bytes.data(), pic.Pixels(), level.width, level.height, level.format,
                           ErrorMetricWeights, threads, alphaOnOff, ready, rows);
  return ok ? 0 : -1;
}

int PrepareDxtLevel(const Picture &pic, TexFormat format, PaaLevelData &level)
{
  if (AllocateDxtLevel(pic, format, level) < 0) return -1;
  return FillDxtLevel(pic, level, WorkThreadCount(), nullptr);
}

void PackDxtLevel(const PaaLevelData &level, LevelBytes &lzo, const BytesReady *ready)
{
  const LevelBytes &raw = level.bytes;
  // A packing that cannot be kept is given up as soon as its output says so.
  if (level.width < PaaLzoMinWidth ||
      !LzoCompress999(raw.data(), static_cast<int>(raw.size()), lzo, ready, DxtPackLimit(raw.size())))
    LevelBytes().swap(lzo);
}

void WriteDxtLevel(QOStream &f, const PaaLevelData &level, const LevelBytes &lzo)
{
  const bool packed = !lzo.empty();
  const LevelBytes &data = packed ? lzo : level.bytes;
  PutWord16(f, static_cast<uint32_t>(packed ? level.width | PaaLayout::LevelLzoFlag : level.width));
  PutWord16(f, static_cast<uint32_t>(level.height));
  PutWord24(f, static_cast<uint32_t>(data.size()));
  f.Write(data.data(), static_cast<int>(data.size()));
}

int WriteDxtLevelData(QOStream &f, const PaaLevelData &level)
{
  LevelBytes lzo;
  PackDxtLevel(level, lzo, nullptr);
  WriteDxtLevel(f, level, lzo);
  return 0;
}
