/*
 * Builds numbers from single stream bytes, whatever the byte order of the machine.
 */
#include "img/Picture/paaLayout.h"
#include "engine/QStream/qstream.h"

namespace
{
int GetWord(QIStream &in, int bytes)
{
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
  {
    int c = in.Get();
    if (c < 0)
    {
      in.SetFail();
      return -1;
    }
    // The first byte is lowest: 0x34, then 0x12, gives 0x1234.
    value |= static_cast<uint32_t>(c) << (8 * i);
  }
  return static_cast<int>(value);
}
} // namespace

int GetWord16(QIStream &in) { return GetWord(in, 2); }
int GetWord24(QIStream &in) { return GetWord(in, 3); }
int GetWord32(QIStream &in) { return GetWord(in, 4); }
