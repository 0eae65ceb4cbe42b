#pragma once
#include <cstdint>
#include "img/Picture/dxtEncode.h"
#include "img/Picture/texFormat.h"

class ArrivingRows;
class BytesReady;

// Encodes a whole level of width x height pixels (both multiples of 4) into
// its blocks, row of blocks by row: DXT1 (8 bytes a block, three-colour mode
// allowed), DXT2/DXT3 (explicit alpha) or DXT4/DXT5 (interpolated alpha) with
// 16 bytes. Blocks are independent, so they are shared among `threads`
// workers (0: one per core) on kept threads; the bytes are the same for any
// thread count.
// False for another format or a size that is not a multiple of 4, and when
// the rows stopped coming (see rows below).
// alphaOnOff (DXT1): the blocks are encoded from the pixels as
// MakeDXT1AlphaOnOff leaves them, made one strip of 8 rows at a time so that
// no copy of the whole level is needed.
// ready, when given, is told how many leading bytes of out are final as rows
// of blocks are done (all of them at the end), so that they can be packed
// while the rest is encoded.
// rows, when given, tells how many leading pixel rows are final: each row of
// blocks waits for its own. When the decoder gives up, every strip whose rows
// never come is passed over at once: the rows it never wrote are never read,
// and their blocks are left unwritten and not reported to ready.
bool EncodeDXTLevel(uint8_t *out, const PackedColor *pixels, int width, int height, TexFormat format,
                    const ErrorWeights &w, int threads, bool alphaOnOff = false, BytesReady *ready = nullptr,
                    const ArrivingRows *rows = nullptr);
