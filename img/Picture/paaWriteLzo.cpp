#include <lzo/lzo1x.h>
#include <algorithm>
#include <csetjmp>
#include <mutex>
#include "essentials/Containers/unclearedStorage.h"
#include "img/Picture/bytesReady.h"
#include "img/Picture/lzoInit.h"
#include "img/Picture/paaWrite.h"

namespace
{

constexpr size_t LzoWorkMemory = 0x70000;
static_assert(LZO1X_999_MEM_COMPRESS <= LzoWorkMemory, "work memory of LZO1X-999");

// LZO1X-999 reads its input in order, looking ahead at most one longest match
// (2 KiB) past what it reports through the progress callback, which it calls
// at least every KiB: less than 5 KiB past the last report in all. Waiting
// there until this much more is final keeps every read inside the finished
// bytes, with a wide margin, and still lets the packing start once a small
// part of a level is encoded. A packing that catches up with the encoder
// waits for twice as much, to be woken once for 32 KiB of blocks.
constexpr size_t LzoReadAhead = 32 * 1024;

struct Progress
{
  const BytesReady *ready;
  size_t size;
  size_t limit;
  // Where a packing that cannot end well is left.
  std::jmp_buf stopped;
  bool WaitPast(size_t consumed) const
  {
    return !ready ||
           ready->WaitFor(std::min(size, consumed + LzoReadAhead), std::min(size, consumed + 2 * LzoReadAhead));
  }
};

// LZO has no way to stop a compression part-way, so one that cannot end well
// jumps back out of it: its bytes will never come, or its output (which only
// grows) has reached the limit. The library holds nothing of its own (its
// work memory is ours), and no frame in between has anything to destroy.
void OnProgress(lzo_callback_p self, lzo_uint consumed, lzo_uint produced, int)
{
  Progress *progress = static_cast<Progress *>(self->user1);
  if (produced >= progress->limit || !progress->WaitPast(consumed)) std::longjmp(progress->stopped, 1);
}

// Level 8 without a dictionary is what lzo1x_999_compress does; the callback
// only makes it wait for the bytes and stop at the limit. LZO_E_ERROR when
// it stops.
int CompressWatched(const uint8_t *data, size_t size, uint8_t *out, lzo_uint *outSize, uint8_t *work,
                    const BytesReady *ready, size_t limit)
{
  Progress progress{ready, size, limit, {}};
  lzo_callback_t callback{};
  callback.nprogress = OnProgress;
  callback.user1 = &progress;
  if (!progress.WaitPast(0)) return LZO_E_ERROR;
  // Nothing in this frame changes after this point.
  if (setjmp(progress.stopped)) return LZO_E_ERROR;
  return lzo1x_999_compress_level(data, static_cast<lzo_uint>(size), out, outSize, work, nullptr, 0, &callback, 8);
}

// Work memories four to a huge page (made on first use and kept for the
// process): the packings that run at once, level 0 and the levels packed
// beside it, then cost one fault of a huge page instead of more than a
// hundred small ones each. A packing that finds every slot taken (or the slab
// not to be had) takes work memory of its own.
class WorkSlots
{
  static constexpr int Count = 4;
  static_assert(Count * LzoWorkMemory <= HugePageSize, "slots in one huge page");
  std::mutex _lock;
  uint8_t *_slab = nullptr;
  bool _taken[Count] = {};

public:
  // A free slot, or null.
  uint8_t *Take()
  {
    std::lock_guard<std::mutex> hold(_lock);
    if (!_slab) _slab = static_cast<uint8_t *>(AllocateBlock(Count * LzoWorkMemory));
    if (!_slab) return nullptr;
    for (int i = 0; i < Count; ++i)
      if (!_taken[i])
      {
        _taken[i] = true;
        return _slab + i * LzoWorkMemory;
      }
    return nullptr;
  }
  void Give(const uint8_t *slot)
  {
    std::lock_guard<std::mutex> hold(_lock);
    _taken[(slot - _slab) / LzoWorkMemory] = false;
  }
};

// Never destroyed: packings on kept threads may give slots back while the
// process ends.
WorkSlots &Slots()
{
  static auto *slots = new WorkSlots;
  return *slots;
}

// Work memory for one packing: a slot, or memory of its own.
class WorkMemory
{
  uint8_t *_slot = Slots().Take();
  HeapArray<uint8_t> _own = _slot ? nullptr : NewUncleared<uint8_t>(LzoWorkMemory);

public:
  WorkMemory() = default;
  WorkMemory(const WorkMemory &) = delete;
  WorkMemory &operator=(const WorkMemory &) = delete;
  ~WorkMemory()
  {
    if (_slot) Slots().Give(_slot);
  }
  uint8_t *Get() const { return _slot ? _slot : _own.get(); }
};
} // namespace

bool LzoCompress999(const uint8_t *data, int size, LevelBytes &out, const BytesReady *ready, size_t limit)
{
  out.clear();
  if (size <= 0 || !LzoReady()) return false;
  WorkMemory work;
  if (!work.Get()) return false;
  size_t room = static_cast<size_t>(size) + size / 16 + 67;
  try
  {
    out.resize(room);
  }
  catch (const std::bad_alloc &)
  {
    return false;
  }
  lzo_uint outSize = room;
  const int rc = CompressWatched(data, static_cast<size_t>(size), out.data(), &outSize, work.Get(), ready, limit);
  if (rc != LZO_E_OK || outSize > room || outSize >= limit)
  {
    out.clear();
    return false;
  }
  out.resize(outSize);
  return true;
}
