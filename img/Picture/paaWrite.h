#pragma once
#include <cstdint>
#include <vector>

class QOStream;

// Little-endian numbers written one byte at a time.
void PutWord16(QOStream &f, uint32_t value);
void PutWord24(QOStream &f, uint32_t value);
void PutWord32(QOStream &f, uint32_t value);

// Tag record names and their signature, as four-letter numbers.
constexpr uint32_t PaaTagSignature = 0x54414747u; // "GGAT"
constexpr uint32_t PaaTagAVGC = 0x41564743u;
constexpr uint32_t PaaTagMAXC = 0x4D415843u;
constexpr uint32_t PaaTagFLAG = 0x464C4147u;
constexpr uint32_t PaaTagSWIZ = 0x5357495Au;
constexpr uint32_t PaaTagPROC = 0x50524F43u;
constexpr uint32_t PaaTagOFFS = 0x4F464653u;

// At most this many levels are written; OFFS has room for 16.
constexpr int PaaMaxLevels = 13;
constexpr int PaaOffsetCount = 16;
// Bit 15 of a level's width marks LZO-packed DXT data, so sides stay below.
constexpr int PaaMaxSide = 0x7FFF;
// DXT levels at least this wide try LZO packing.
constexpr int PaaLzoMinWidth = 256;

// LZO1X-999 of size bytes; false when the library check or the compression
// fails.
bool LzoCompress999(const uint8_t *data, int size, std::vector<uint8_t> &out);
