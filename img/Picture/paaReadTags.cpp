#include <string>
#include "engine/QStream/qstream.h"
#include "img/Picture/paaLayout.h"
#include "img/Picture/paaReadLevels.h"
#include "img/Picture/picture.h"

namespace
{
// Moves forward by length bytes, at most to the end of the stream.
void SkipBytes(QIStream &in, uint32_t length)
{
  uint32_t rest = static_cast<uint32_t>(PaaRead::BytesLeft(in));
  in.SeekG(static_cast<unsigned>(in.TellG()) + (length < rest ? length : rest));
}
} // namespace

void Picture::ReadTags(QIStream &in, int swizzle[4])
{
  using namespace PaaLayout;
  _averageColor = PackedColor(0);
  _maxColor = PackedWhite;
  _procedural = RString();
  int codes[4] = {TSAlpha, TSRed, TSGreen, TSBlue};
  while (!in.fail())
  {
    int start = in.TellG();
    uint32_t signature = static_cast<uint32_t>(GetWord32(in));
    if (in.fail() || signature != TagSignature)
    {
      // Not a tag: the list has ended; give the bytes back to the palette.
      in.SeekG(static_cast<unsigned>(start));
      break;
    }
    uint32_t name = static_cast<uint32_t>(GetWord32(in));
    uint32_t length = static_cast<uint32_t>(GetWord32(in));
    if (in.fail()) break;
    if (name == TagAverageColor && length == 4)
    {
      uint32_t v = static_cast<uint32_t>(GetWord32(in));
      if (!in.fail()) _averageColor = PackedColor(v);
    }
    else if (name == TagMaxColor && length == 4)
    {
      uint32_t v = static_cast<uint32_t>(GetWord32(in));
      // A maximum with alpha 0 would hide the texture: it means opaque.
      if (!in.fail()) _maxColor = PackedColor(v < 0x01000000u ? v | 0xFF000000u : v);
    }
    else if (name == TagProcedural)
    {
      // The text can be no longer than what the stream still holds.
      int rest = static_cast<int>(PaaRead::BytesLeft(in));
      int n = length < static_cast<uint32_t>(rest) ? static_cast<int>(length) : rest;
      std::string text(static_cast<size_t>(n), '\0');
      in.Read(text.data(), n);
      _procedural = RString(text.data(), n);
      if (length > static_cast<uint32_t>(rest)) in.SetFail();
    }
    else if (name == TagSwizzle && length == 4)
    {
      for (int i = 0; i < 4; ++i) codes[i] = in.Get();
    }
    else
    {
      SkipBytes(in, length);
    }
  }
  if (swizzle)
    for (int i = 0; i < 4; ++i) swizzle[i] = codes[i];
}
