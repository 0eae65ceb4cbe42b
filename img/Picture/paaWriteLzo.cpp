#include <lzo/lzo1x.h>
#include <algorithm>
#include "essentials/Containers/keptSpares.h"
#include "img/Picture/bytesReady.h"
#include "img/Picture/lzoInit.h"
#include "img/Picture/paaWrite.h"

namespace
{

constexpr size_t LzoWorkMemory = 0x70000;
static_assert(LZO1X_999_MEM_COMPRESS <= LzoWorkMemory, "work memory of LZO1X-999");

// LZO1X-999 reads its input in order, looking ahead at most one longest match
// (2 KiB) past what it reports through the progress callback, which it calls
// at least every KiB. Waiting there until this much more is final keeps every
// read inside the finished bytes, with a wide margin.
constexpr size_t LzoReadAhead = 256 * 1024;

struct Progress
{
  const BytesReady *ready;
  size_t size;
  void WaitPast(size_t consumed) const { ready->WaitFor(std::min(size, consumed + LzoReadAhead)); }
};

void OnProgress(lzo_callback_p self, lzo_uint consumed, lzo_uint, int)
{
  static_cast<const Progress *>(self->user1)->WaitPast(consumed);
}

// The work memory of the last packing, kept for the next one: otherwise
// every level would take fresh pages for it.
KeptSpares<HeapArray<uint8_t>> &SpareWork()
{
  static auto *spare = new KeptSpares<HeapArray<uint8_t>>(1);
  return *spare;
}

HeapArray<uint8_t> TakeWorkMemory()
{
  HeapArray<uint8_t> work = SpareWork().Take();
  return work ? std::move(work) : NewUncleared<uint8_t>(LzoWorkMemory);
}
} // namespace

bool LzoCompress999(const uint8_t *data, int size, LevelBytes &out, const BytesReady *ready)
{
  out.clear();
  if (size <= 0 || !LzoReady()) return false;
  HeapArray<uint8_t> work = TakeWorkMemory();
  if (!work) return false;
  struct GiveBack
  {
    HeapArray<uint8_t> &work;
    ~GiveBack() { SpareWork().Give(std::move(work)); }
  } giveBack{work};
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
  int rc;
  if (!ready) rc = lzo1x_999_compress(data, static_cast<lzo_uint>(size), out.data(), &outSize, work.get());
  else
  {
    // Level 8 without a dictionary is what lzo1x_999_compress does; the
    // callback only makes it wait for the bytes.
    Progress progress{ready, static_cast<size_t>(size)};
    lzo_callback_t callback{};
    callback.nprogress = OnProgress;
    callback.user1 = &progress;
    progress.WaitPast(0);
    rc = lzo1x_999_compress_level(data, static_cast<lzo_uint>(size), out.data(), &outSize, work.get(), nullptr, 0,
                                  &callback, 8);
  }
  if (rc != LZO_E_OK || outSize > room)
  {
    out.clear();
    return false;
  }
  out.resize(outSize);
  return true;
}
