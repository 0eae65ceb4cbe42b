#pragma once
#include <cstdint>
#include <vector>
#include "img/Picture/paaLayout.h"

class QOStream;

// Little-endian numbers written one byte at a time.
void PutWord16(QOStream &f, uint32_t value);
void PutWord24(QOStream &f, uint32_t value);
void PutWord32(QOStream &f, uint32_t value);

// At most this many levels are written; OFFS has room for 16.
constexpr int PaaMaxLevels = 13;
constexpr int PaaOffsetCount = 16;
// How many levels the writers write now: PaaMaxLevels, or 1 while a picture
// is converted in memory (only its top level is read back).
extern int PaaWriteLevelLimit;
// Bit 15 of a level's width marks LZO-packed DXT data, so sides stay below.
constexpr int PaaMaxSide = 0x7FFF;
// DXT levels at least this wide try LZO packing.
constexpr int PaaLzoMinWidth = 256;

// LZO1X-999 of size bytes; false when the library check or the compression
// fails.
bool LzoCompress999(const uint8_t *data, int size, std::vector<uint8_t> &out);
