#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "img/Picture/levelBytes.h"
#include "img/Picture/paaLayout.h"
#include "img/Picture/texFormat.h"

class BytesReady;
class Picture;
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
// fails, or when the output reaches limit bytes (the packing then stops
// there instead of running to its end). With ready, the bytes may still be
// in the making: it reads only those that ready says are final, waiting for
// the rest, and fails as soon as ready is told they will never all come.
bool LzoCompress999(const uint8_t *data, int size, LevelBytes &out, const BytesReady *ready = nullptr,
                    size_t limit = SIZE_MAX);
// The LZO form of a DXT level of rawSize bytes is kept only when it is
// shorter than this: shorter than the raw blocks, and its length fits the
// 24-bit field.
constexpr size_t DxtPackLimit(size_t rawSize) { return rawSize < (size_t(1) << 24) ? rawSize : size_t(1) << 24; }

// One level's data as it is packed: little-endian 16-bit words or palette
// indices (LZSS) or DXT blocks (LZO when it pays). Packing needs nothing
// more of the picture, so the writer packs a level on another thread while
// it builds the next.
struct PaaLevelData
{
  TexFormat format = TexFormDefault;
  int width = 0, height = 0;
  LevelBytes bytes;
};

// The level data of the picture as it is, in format (ARGB1555, ARGB4444,
// AI88, P8 from the indices, DXT1 with the alpha pre-pass when not opaque,
// DXT2 to DXT5); -1, with nothing to write, when it cannot be made.
int PreparePaaLevel(const Picture &pic, TexFormat format, PaaLevelData &level);
// The level header and the packed data; -1 when packing fails (the header
// may be written already).
int WritePaaLevelData(QOStream &f, const PaaLevelData &level);
// The DXT halves of the two above (DXT1 to DXT5; other formats write DXT5).
int PrepareDxtLevel(const Picture &pic, TexFormat format, PaaLevelData &level);
int WriteDxtLevelData(QOStream &f, const PaaLevelData &level);
// The same in steps, so that a level is packed while it is encoded: room for
// the blocks (-1 for sides that are not multiples of 4), the blocks on at
// most `threads` threads (at least 1) telling ready (when given) as they are done, the LZO
// form (left empty when the raw blocks are written) packed from what ready
// says is final, and the level header with the data.
int AllocateDxtLevel(const Picture &pic, TexFormat format, PaaLevelData &level);
int FillDxtLevel(const Picture &pic, PaaLevelData &level, int threads, BytesReady *ready);
void PackDxtLevel(const PaaLevelData &level, LevelBytes &lzo, const BytesReady *ready);
void WriteDxtLevel(QOStream &f, const PaaLevelData &level, const LevelBytes &lzo);
