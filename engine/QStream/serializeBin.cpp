/*
 * Moves signatures, offsets and strings through whichever stream the constructor set. Integers
 * travel as four bytes, low byte first, whatever the machine's own order. An offset known only
 * later takes two steps: ReserveOffset holds its place, and PatchOffset fills it once writing has
 * reached the target. Position calls made in the wrong direction report a failure and change
 * nothing.
 */
#include "engine/QStream/serializeBin.h"
#include "essentials/Containers/array.h"
#include "essentials/appFrame.h"
#include <cstring>

namespace
{
void Fail(int line, const char *text) { ReportFailureAt("QStream/serializeBin", line, text); }

void PutInt32(QOStream &out, int value)
{
  unsigned v = static_cast<unsigned>(value);
  char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                   static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
  out.Write(bytes, 4);
}
} // namespace

int SerializeBin::TellG()
{
  if (!_in)
  {
    Fail(34, "File is not readable");
    return 0;
  }
  return _in->TellG();
}

int SerializeBin::TellP()
{
  if (!_out)
  {
    Fail(46, "File is not writeable");
    return 0;
  }
  return _out->TellP();
}

void SerializeBin::SeekG(int position)
{
  if (!_in)
  {
    Fail(58, "Cannot SeekG on output stream");
    return;
  }
  _in->SeekG(static_cast<unsigned>(position < 0 ? 0 : position));
}

void SerializeBin::SeekP(int position)
{
  if (!_out)
  {
    Fail(69, "Cannot SeekP on input stream");
    return;
  }
  _out->SeekP(position);
}

int SerializeBin::ReserveOffset()
{
  int position = TellP();
  if (_out) PutInt32(*_out, -1);
  return position;
}

void SerializeBin::PatchOffset(int position)
{
  // Taken before seeking back, as it is both the value stored and the place to resume: a
  // placeholder at 8 patched at 40 gets 28 00 00 00, and writing continues at 40.
  int current = TellP();
  if (!_out) return;
  _out->SeekP(position);
  PutInt32(*_out, current);
  _out->SeekP(current);
}

bool SerializeBin::SerializeSignature(int min, int max)
{
  if (_out)
  {
    PutInt32(*_out, max);
    _version = max;
    return true;
  }
  if (!_in) return false;
  unsigned char bytes[4];
  if (_in->Read(bytes, 4) != 4) return false;
  int value = static_cast<int>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<unsigned>(bytes[3]) << 24));
  // Kept even when out of range, so the caller can still ask which version was found; a short read
  // leaves it unchanged.
  _version = value;
  return value >= min && value <= max;
}

void SerializeBin::SerializeString(RStringB &text)
{
  if (_out)
  {
    const char *data = text.Data();
    _out->Write(data, static_cast<int>(strlen(data)) + 1);
    return;
  }
  if (!_in) return;
  // Ordinary names fit the 4096 characters inside the array object.
  AutoArray<char, MemAllocLocal<char, 4096>> chars;
  for (;;)
  {
    int c = _in->Get();
    if (c == 0) break;
    if (c < 0)
    {
      Fail(338, "EOF in string");
      _error = LSUnsupportedFormat;
      break;
    }
    chars.Add(static_cast<char>(c));
  }
  // Ends the text for the RStringB constructor; after an early end of data, the characters read so
  // far are still stored.
  chars.Add(0);
  text = RStringB(chars.Data());
}
