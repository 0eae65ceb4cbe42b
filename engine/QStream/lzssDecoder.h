#pragma once
#include <cstdint>
#include "engine/QStream/qstream.h"

// How a decoding ended.
enum class LzssStatus
{
  Ok,
  FlagReadFailed,
  LiteralReadFailed,
  PairReadFailed,
  PairTooLong, // a pair would produce more than the bytes still wanted
  ChecksumReadFailed,
  ChecksumMismatch,
};

// One decoding of the LZSS format. All state lives in the object (and the
// output), so decoders do not interfere. The window starts as blanks at
// 0..4077 and zeros behind them on every call.
class LzssDecoder
{
public:
  static constexpr int RingSize = 4096;
  static constexpr int FirstWrite = 4078; // 4096 - longest match

  // ring (RingSize bytes, or null) receives the window as decoding left it.
  explicit LzssDecoder(unsigned char *ring = nullptr) : _ring(ring) {}

  // Decodes exactly size bytes (size > 0) into out; the checksum adds the
  // bytes as unsigned (bank members) or signed (textures) values.
  LzssStatus Decode(void *out, int size, QIStream &in, bool unsignedSum);

private:
  void LeaveWindow(const unsigned char *out, int produced);
  unsigned char *_ring;
};

// Sum of the bytes modulo 2^32, as unsigned (0..255) or signed (-128..127)
// values.
uint32_t LzssChecksum(const unsigned char *data, int size, bool unsignedSum);
