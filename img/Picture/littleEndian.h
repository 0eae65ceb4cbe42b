#pragma once
#include <cstdint>

// Little-endian numbers from bytes in memory (the stream form is GetWord16,
// GetWord24 and GetWord32 of paaLayout.h).
inline uint16_t LittleEndian16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t LittleEndian24(const uint8_t *p)
{
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

inline uint32_t LittleEndian32(const uint8_t *p) { return LittleEndian24(p) | (static_cast<uint32_t>(p[3]) << 24); }
