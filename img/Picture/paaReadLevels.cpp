/*
 * Unpacks or passes over the stored data of texture levels for the layout readers. Sizes are
 * checked against the bytes left before a buffer is allocated, so a damaged length costs no
 * memory. Failure comes back as false or a null buffer, and only some paths also set the stream's
 * fail flag.
 */
#include "img/Picture/lzoInit.h"
#include "img/Picture/paaReadLevels.h"
#include <cstring>
#include <lzo/lzo1x.h>
#include <memory>
#include <new>
#include "engine/QStream/qstream.h"

namespace PaaRead
{
int64_t BytesLeft(const QIStream &in) { return in.rest() > 0 ? in.rest() : 0; }

bool SkipExactly(QIStream &in, int64_t count)
{
  if (count < 0 || count > BytesLeft(in))
  {
    in.SeekG(static_cast<unsigned>(in.GetDataSize()));
    in.SetFail();
    return false;
  }
  in.SeekG(static_cast<unsigned>(in.TellG() + count));
  return true;
}

bool ReadLzoLevel(QIStream &in, int packed, uint8_t *out, size_t size)
{
  if (!LzoReady() || packed <= 0 || packed > BytesLeft(in)) return false;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(packed)]);
  if (!data) return false;
  if (in.Read(data.get(), packed) != packed) return false;
  // Goes in as the room in out, which the decoder may not exceed, and comes back as the bytes
  // written, so a short level fails the comparison below.
  lzo_uint produced = size;
  int rc = lzo1x_decompress_safe(data.get(), static_cast<lzo_uint>(packed), out, &produced, nullptr);
  return rc == LZO_E_OK && produced == size;
}

bool ReadRleLevel(QIStream &in, uint8_t *out, size_t size)
{
  size_t pos = 0;
  while (pos < size)
  {
    int control = in.Get();
    if (control < 0) break;
    // Control 0x02 gives 3 literals, 0x82 gives 3 copies of the next byte.
    size_t count = static_cast<size_t>(control & 0x7F) + 1;
    // A record longer than the rest of the level is an error of the file.
    if (count > size - pos) return false;
    if (control < 0x80)
    {
      if (in.Read(out + pos, static_cast<int>(count)) != static_cast<int>(count)) break;
    }
    else
    {
      int value = in.Get();
      if (value < 0) break;
      memset(out + pos, value, count);
    }
    pos += count;
  }
  // Short only after a break, when the stream ended before or inside a record.
  if (pos < size)
  {
    in.SetFail();
    return false;
  }
  return true;
}
} // namespace PaaRead

#include "engine/QStream/lzssDecoder.h"
#include "img/Picture/paaLayout.h"
#include "img/Picture/pixelFormats.h"

namespace PaaRead
{
LzssLevel ReadLzssLevel(QIStream &in, int64_t size)
{
  LzssLevel level;
  if (size <= 0 || size > LzssMaxOutput(BytesLeft(in))) return level;
  level.bytes = NewCleared<uint8_t>(static_cast<size_t>(size));
  if (!level.bytes) return level;
  const LzssStatus status = LzssDecoder().Decode(level.bytes.get(), static_cast<int>(size), in, false);
  level.ok = status == LzssStatus::Ok;
  // Both checksum failures come after the last byte is written, so the buffer is full though not
  // ok.
  level.filled = level.ok || status == LzssStatus::ChecksumReadFailed || status == LzssStatus::ChecksumMismatch;
  return level;
}

bool SkipPalette(QIStream &in)
{
  int count = GetWord16(in);
  if (in.fail() || count > 256) return false;
  return SkipExactly(in, static_cast<int64_t>(count) * 3);
}

void BuildInverseSwizzle(const int recorded[4], int inverse[4])
{
  // Entries that InvertSwizzle leaves alone keep this identity value.
  for (int i = 0; i < 4; ++i) inverse[i] = i;
  for (int i = 0; i < 4; ++i) InvertSwizzle(inverse, recorded, i);
}
} // namespace PaaRead
