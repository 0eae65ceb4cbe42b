#pragma once
#include <cstdint>

class QIStream;

// Numbers of the PAA and PAC texture files (little-endian on disk).
namespace PaaLayout
{
// Type words of the typed layout; all above 256, so never a palette count.
constexpr int TypeArgb1555 = 0x1555;
constexpr int TypeArgb4444 = 0x4444;
constexpr int TypeAi88 = 0x8080;
constexpr int TypeDxt1 = 0xFF01;
constexpr int TypeDxt2 = 0xFF02;
constexpr int TypeDxt3 = 0xFF03;
constexpr int TypeDxt4 = 0xFF04;
constexpr int TypeDxt5 = 0xFF05;

// Tag records: signature, name, length, data. On disk the letters of each
// four-letter number stand in reverse order.
constexpr uint32_t TagSignature = 0x54414747; // "TAGG"
constexpr uint32_t TagAverageColor = 0x41564743; // "AVGC"
constexpr uint32_t TagMaxColor = 0x4D415843; // "MAXC"
constexpr uint32_t TagAlphaFlag = 0x464C4147; // "FLAG"
constexpr uint32_t TagSwizzle = 0x5357495A; // "SWIZ"
constexpr uint32_t TagProcedural = 0x50524F43; // "PROC"
constexpr uint32_t TagOffsets = 0x4F464653; // "OFFS"

// Bit 15 of a level's width: its DXT data is LZO1X-compressed.
constexpr int LevelLzoFlag = 0x8000;
// The two words that begin a P8 level packed with LZSS.
constexpr int P8LzssMark1 = 1234;
constexpr int P8LzssMark2 = 8765;
} // namespace PaaLayout

// Little-endian numbers read byte by byte; at the end of the stream the
// result is -1 and the stream's fail flag is set. GetWord32 answers the 32
// bits as an int (so 0xFFFFFFFF also reads as -1: test fail()).
int GetWord16(QIStream &in);
int GetWord24(QIStream &in);
int GetWord32(QIStream &in);
