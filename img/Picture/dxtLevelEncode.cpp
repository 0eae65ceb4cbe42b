#include "img/Picture/dxtLevelEncode.h"
#include "essentials/Threads/keptThreads.h"
#include "img/Picture/arrivingRows.h"
#include "img/Picture/bytesReady.h"
#include "img/Picture/dxtEncodeAlpha.h"
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct LevelJob
{
  uint8_t *out;
  const PackedColor *pixels;
  int width, height, blocksPerRow, blockBytes;
  int stripRows; // pixel rows handed out at a time
  TexFormat format;
  ErrorWeights w;
  bool alphaOnOff;
  // Strips are finished out of order; the leading run of finished ones is
  // reported to ready.
  BytesReady *ready = nullptr;
  const ArrivingRows *rows = nullptr;
  std::mutex doneMutex;
  std::vector<char> stripDone;
  int leadingDone = 0;
};

void ReportStrip(LevelJob &job, int s)
{
  if (!job.ready) return;
  size_t bytes;
  {
    std::lock_guard<std::mutex> lock(job.doneMutex);
    job.stripDone[s] = 1;
    while (job.leadingDone < static_cast<int>(job.stripDone.size()) && job.stripDone[job.leadingDone])
      ++job.leadingDone;
    const int rows = std::min(job.leadingDone * job.stripRows, job.height);
    bytes = static_cast<size_t>(rows / 4) * job.blocksPerRow * job.blockBytes;
  }
  job.ready->Set(bytes);
}

// What each worker keeps of its own: the pair-search counts, whether it met
// rows that never came and, with the alpha pre-pass, the strip it makes.
struct alignas(64) WorkerState
{
  int searched = 0;
  int64_t cubedSum = 0;
  bool rowsMissing = false;
  std::vector<PackedColor> strip;
};

// Encodes strip s of the level.
void EncodeStrip(LevelJob &job, WorkerState &state, int s)
{
  const int y0 = s * job.stripRows, rows = std::min(job.stripRows, job.height - y0);
  // Rows the decoder gave up before are never read: the strip is left
  // unwritten and unreported, and so is every strip after it.
  if (job.rows && !job.rows->WaitFor(y0 + rows))
  {
    state.rowsMissing = true;
    return;
  }
  const PackedColor *src = job.pixels + static_cast<size_t>(y0) * job.width;
  if (job.alphaOnOff)
  {
    // Strips start on the 8 x 8 tile grid, so each tile is made as in the
    // whole level.
    state.strip.resize(static_cast<size_t>(job.stripRows) * job.width);
    MakeDXT1AlphaOnOff(state.strip.data(), src, job.width, rows);
    src = state.strip.data();
  }
  for (int by = 0; by < rows / 4; ++by)
    for (int bx = 0; bx < job.blocksPerRow; ++bx)
    {
      PackedColor block[16];
      for (int r = 0; r < 4; ++r)
        memcpy(block + 4 * r, src + static_cast<size_t>(4 * by + r) * job.width + 4 * bx, 4 * sizeof(PackedColor));
      uint8_t *dst =
        job.out + (static_cast<size_t>(y0 / 4 + by) * job.blocksPerRow + bx) * job.blockBytes;
      int n;
      if (job.format == TexFormDXT1) EncodeDXTColorBlock(dst, block, false, job.w, n);
      else
      {
        if (job.format == TexFormDXT2 || job.format == TexFormDXT3) PackDXTExplicitAlpha(block, dst);
        else CompressDXTAlphaBlock(dst, block);
        EncodeDXTColorBlock(dst + 8, block, true, job.w, n);
      }
      if (n >= 0)
      {
        ++state.searched;
        state.cubedSum += n * n * n * 7 / 2;
      }
    }
  ReportStrip(job, s);
}

} // namespace

bool EncodeDXTLevel(uint8_t *out, const PackedColor *pixels, int width, int height, TexFormat format,
                    const ErrorWeights &w, int threads, bool alphaOnOff, BytesReady *ready,
                    const ArrivingRows *rows)
{
  if (format < TexFormDXT1 || format > TexFormDXT5) return false;
  if (width <= 0 || height <= 0 || (width & 3) || (height & 3)) return false;
  LevelJob job;
  job.out = out;
  job.pixels = pixels;
  job.width = width;
  job.height = height;
  job.blocksPerRow = width / 4;
  job.blockBytes = format == TexFormDXT1 ? 8 : 16;
  job.alphaOnOff = alphaOnOff && format == TexFormDXT1;
  job.stripRows = job.alphaOnOff ? 8 : 4;
  job.format = format;
  job.w = w;
  const int strips = (height + job.stripRows - 1) / job.stripRows;
  job.ready = ready;
  job.rows = rows;
  if (ready) job.stripDone.assign(strips, 0);

  threads = std::min(KeptThreads::Count(threads), strips);
  std::vector<WorkerState> states(static_cast<size_t>(threads));
  KeptThreads::ForEach(strips, threads,
                       [&](int worker, int s) { EncodeStrip(job, states[static_cast<size_t>(worker)], s); });
  // The counters are plain sums: add them here, on the calling thread.
  int blocks = 0;
  int64_t sum = 0;
  bool rowsMissing = false;
  for (const WorkerState &state : states)
  {
    blocks += state.searched;
    sum += state.cubedSum;
    rowsMissing = rowsMissing || state.rowsMissing;
  }
  CountDXTPairSearches(blocks, sum);
  return !rowsMissing;
}
