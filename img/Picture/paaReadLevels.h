#pragma once
#include <cstdint>
#include <cstddef>
#include <memory>
#include "essentials/Containers/unclearedStorage.h"

class QIStream;

// Pieces shared by the PAA and PAC level readers.
namespace PaaRead
{
// Largest output that `packed` bytes of each codec can give (its maximum
// expansion, generously rounded up): a level needing more cannot be in the
// stream, so nothing is allocated for it.
constexpr int64_t LzssMaxOutput(int64_t packed) { return packed * 9; }
constexpr int64_t RleMaxOutput(int64_t packed) { return packed * 64; }
constexpr int64_t LzoMaxOutput(int64_t packed) { return packed * 256 + 256; }

// The bytes the stream still holds.
int64_t BytesLeft(const QIStream &in);

// Skips count bytes; false (and the stream failed) when fewer remain.
bool SkipExactly(QIStream &in, int64_t count);

// LZO1X data of `packed` bytes from the stream into exactly `size` bytes;
// false on a short read, a decoding error or output of another length.
bool ReadLzoLevel(QIStream &in, int packed, uint8_t *out, size_t size);

// Run-length records into exactly `size` bytes: n < 0x80 is followed by
// n + 1 literals, n >= 0x80 by one byte repeated (n & 0x7F) + 1 times.
// False when the stream ends first or a record runs past the level.
bool ReadRleLevel(QIStream &in, uint8_t *out, size_t size);
} // namespace PaaRead

namespace PaaRead
{
// LZSS-packed bytes (the texture form, with its signed sum) into a zeroed
// buffer of exactly `size` bytes. `ok` tells whether the data and its sum
// were read whole, `filled` whether the data gave every byte of the level
// (its sum may still fail); the buffer is null only when the size is refused
// (more than the stream can hold) or memory is short.
struct LzssLevel
{
  HeapArray<uint8_t> bytes;
  bool ok = false;
  bool filled = false;
};
LzssLevel ReadLzssLevel(QIStream &in, int64_t size);

// The palette of a typed or legacy file, which is not used: the count and
// its colours are skipped. False when the count is above 256 or cut short.
bool SkipPalette(QIStream &in);

// The inverse of a recorded swizzle (identity for codes it cannot undo).
void BuildInverseSwizzle(const int recorded[4], int inverse[4]);
} // namespace PaaRead
