/*
 * Moves single values between a binarized config and memory: fixed-size integers and floats,
 * compact numbers, counts and strings. The functions that read counts and strings or track nesting
 * need a ParamFileContext hung on the SerializeBin, as its version picks the encoding and its
 * depth bounds the nesting. Failures are stored in the SerializeBin and a failed number reads as
 * 0, so callers test the error before they rely on a value.
 */
#include "engine/ParamFile/paramBinContext.h"
#include "engine/ParamFile/paramEntry.h"
#include "engine/ParamFile/paramNesting.h"
#include "essentials/appFrame.h"
#include <climits>
#include <cstring>

namespace
{
QIStream &In(SerializeBin &f) { return *f.GetLoadStream(); }
} // namespace

bool ParamFileContext::CheckSignature(SerializeBin &f)
{
  if (f.IsSaving())
  {
    ParamBinWriteInt(f, static_cast<int>(ParamBinSignature));
    return true;
  }
  unsigned char b[4];
  // The cast to unsigned keeps the top byte out of the sign bit of an int. The word lies in the
  // file as the bytes 00 72 61 50.
  bool ok = In(f).Read(b, 4) == 4 &&
            (b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<unsigned>(b[3]) << 24)) == ParamBinSignature;
  if (!ok) f.SetError(static_cast<LSError>(1));
  return ok;
}

ParamFileContext &ParamBinContext(SerializeBin &f) { return *static_cast<ParamFileContext *>(f.GetContext()); }

void ParamBinFail(SerializeBin &f, const char *why)
{
  // A failed read hands out zeros that may break a later check too; keeping the first error leaves
  // one log line, at the place where it began.
  if (f.GetError() != LSNoError) return;
  LogError("Binarized config: %s at %d", why, f.IsLoading() ? f.GetLoadStream()->TellG() : 0);
  f.SetError(LSUnsupportedFormat);
}

bool ParamBinEnter(SerializeBin &f)
{
  ParamFileContext &ctx = ParamBinContext(f);
  // A refused level is not counted, so the caller must return without calling ParamBinLeave.
  if (ctx._depth >= ParamMaxNesting)
  {
    ParamBinFail(f, "classes or arrays nested too deep");
    return false;
  }
  ++ctx._depth;
  return true;
}

void ParamBinLeave(SerializeBin &f) { --ParamBinContext(f)._depth; }

int ParamBinReadInt(SerializeBin &f)
{
  unsigned char b[4];
  if (In(f).Read(b, 4) != 4)
  {
    ParamBinFail(f, "unexpected end of data");
    return 0;
  }
  return static_cast<int>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<unsigned>(b[3]) << 24));
}

float ParamBinReadFloat(SerializeBin &f)
{
  int bits = ParamBinReadInt(f);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

unsigned char ParamBinReadByte(SerializeBin &f)
{
  int c = In(f).Get();
  if (c < 0)
  {
    ParamBinFail(f, "unexpected end of data");
    return 0;
  }
  return static_cast<unsigned char>(c);
}

void ParamBinWriteInt(SerializeBin &f, int value)
{
  unsigned u = static_cast<unsigned>(value);
  char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
  f.GetSaveStream()->Write(b, 4);
}

void ParamBinWriteFloat(SerializeBin &f, float value)
{
  int bits;
  memcpy(&bits, &value, sizeof bits);
  ParamBinWriteInt(f, bits);
}

void ParamBinWriteByte(SerializeBin &f, unsigned char value) { f.GetSaveStream()->Put(static_cast<char>(value)); }

int ParamBinReadCompact(SerializeBin &f)
{
  unsigned long long value = 0;
  for (int i = 0; i < 5; ++i)
  {
    int c = In(f).Get();
    if (c < 0)
    {
      ParamBinFail(f, "end of data inside a number");
      return 0;
    }
    // 300 is stored as AC 02: the first byte gives 44, then 2 << 7 adds 256. Five groups can reach
    // bit 34, hence the 64-bit sum.
    value |= static_cast<unsigned long long>(c & 0x7F) << (7 * i);
    if (!(c & 0x80))
    {
      if (value > INT_MAX)
      {
        ParamBinFail(f, "number too large");
        return 0;
      }
      return static_cast<int>(value);
    }
  }
  ParamBinFail(f, "number longer than 5 bytes");
  return 0;
}

void ParamBinWriteCompact(SerializeBin &f, unsigned value)
{
  while (value >= 0x80)
  {
    ParamBinWriteByte(f, static_cast<unsigned char>(value | 0x80));
    value >>= 7;
  }
  ParamBinWriteByte(f, static_cast<unsigned char>(value));
}

int ParamBinSerializeCount(SerializeBin &f, int count)
{
  ParamFileContext &ctx = ParamBinContext(f);
  if (f.IsSaving())
  {
    ParamBinWriteCompact(f, static_cast<unsigned>(count));
    return count;
  }
  count = ctx._version >= 4 ? ParamBinReadCompact(f) : ParamBinReadInt(f);
  // A count of 1000 with 50 bytes left is refused before a caller reserves room for it; the 0
  // given back makes the caller's loop do nothing.
  if (count < 0 || count > In(f).rest())
  {
    ParamBinFail(f, "count beyond the data");
    return 0;
  }
  return count;
}

void ParamBinSerializeString(SerializeBin &f, RStringB &text)
{
  ParamFileContext &ctx = ParamBinContext(f);
  if (f.IsSaving() || ctx._version >= 8)
  {
    f.SerializeString(text);
    return;
  }
  int index = ctx._version >= 3 ? ParamBinReadCompact(f) : ParamBinReadInt(f);
  // A failed read gives index 0, which would otherwise pass as a reference to the first string.
  if (f.GetError() != LSNoError) return;
  if (index < 0 || index > ctx._strings.Size())
  {
    ParamFailure(4317, "FileStructure error");
    f.SetError(LSUnsupportedFormat);
    return;
  }
  if (index < ctx._strings.Size())
  {
    text = ctx._strings[index];
    return;
  }
  // Below version 5 the table grows while reading: with 3 strings known, 0 to 2 refer back, and 3
  // says that a new text follows right here and becomes entry 3.
  if (ctx._version >= 5)
  {
    ParamFailure(4341, "FileStructure error");
    f.SetError(LSUnsupportedFormat);
    return;
  }
  f.SerializeString(text);
  ctx._strings.Add(text);
}

bool ParamBinCheckPosition(SerializeBin &f, int position, int from)
{
  if (position >= from && position <= In(f).GetDataSize()) return true;
  ParamBinFail(f, "position outside the data or pointing backwards");
  return false;
}
