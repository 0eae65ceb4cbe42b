#include <lzo/lzo1x.h>
#include <memory>
#include <new>
#include "img/Picture/paaWrite.h"

namespace
{
// The library's own check of its version and basic type sizes.
bool LzoReady()
{
  static const bool ready =
    __lzo_init_v2(0x2030, (int)sizeof(short), (int)sizeof(int), (int)sizeof(long), (int)sizeof(lzo_uint32_t),
                  (int)sizeof(lzo_uint), (int)lzo_sizeof_dict_t, (int)sizeof(char *), (int)sizeof(lzo_voidp),
                  (int)sizeof(lzo_callback_t)) == LZO_E_OK;
  return ready;
}

constexpr size_t LzoWorkMemory = 0x70000;
static_assert(LZO1X_999_MEM_COMPRESS <= LzoWorkMemory, "work memory of LZO1X-999");
} // namespace

bool LzoCompress999(const uint8_t *data, int size, std::vector<uint8_t> &out)
{
  out.clear();
  if (size <= 0 || !LzoReady()) return false;
  std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[LzoWorkMemory]);
  if (!work) return false;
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
  int rc = lzo1x_999_compress(data, static_cast<lzo_uint>(size), out.data(), &outSize, work.get());
  if (rc != LZO_E_OK || outSize > room)
  {
    out.clear();
    return false;
  }
  out.resize(outSize);
  return true;
}
