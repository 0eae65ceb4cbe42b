#pragma once
#include "engine/QStream/qstream.h"

// LZSS packing of texture levels and bank members.
//
// Format: a 4096-byte window whose positions 0..4077 start as blanks, writing
// from 4078. Groups of one flag byte (bit 0 first) and up to 8 items: a set
// bit is a literal byte, a clear bit a pair b1 b2 copying (b2 & 0x0F) + 3
// bytes from (r - (b1 | (b2 & 0xF0) << 4)) mod 4096, byte by byte. After the
// data a 32-bit little-endian sum of all bytes (signed bytes for textures,
// unsigned for bank members). Empty data is stored as nothing.

// Size of the window that SsDecompress is handed by its caller.
constexpr int SsRingSize = 4096;

// Writes the packed form of size bytes (nothing for size <= 0).
void LzssCompress(QOStream &out, const void *data, int size);

// Unpacks exactly size bytes into out. True only when all data and the
// checksum were read and the checksum (signed bytes) matches; false for
// size <= 0. Reports nothing.
bool LzssDecompress(void *out, int size, QIStream &in);

// Unpacks a bank member: unsigned-byte checksum, each failure reported
// through ReportFailure; true at once for size <= 0. ring is the caller's
// window of SsRingSize bytes (it is initialised here).
bool SsDecompress(char *ring, void *out, int size, QIStream &in);
