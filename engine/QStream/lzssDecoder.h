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

// One decoding of the LZSS format over a window owned by the caller. All
// state lives here (and in the window), so decoders do not interfere.
class LzssDecoder
{
public:
  static constexpr int RingSize = 4096;
  static constexpr int FirstWrite = 4078; // 4096 - longest match

  // ring must hold RingSize bytes; it is initialised by Decode.
  explicit LzssDecoder(unsigned char *ring) : _ring(ring) {}

  // Decodes exactly size bytes (size > 0) into out; the checksum adds the
  // bytes as unsigned (bank members) or signed (textures) values.
  LzssStatus Decode(void *out, int size, QIStream &in, bool unsignedSum);

private:
  unsigned char *_ring;
};
