#pragma once
#include "engine/QStream/qstream.h"

// The LZSS packer: a 4096-byte window searched through 256 binary trees, one
// per first byte of an 18-byte key, inserting and deleting one position per
// input byte. The trees are independent and which positions are inserted and
// deleted does not depend on the matches chosen, so the first bytes are
// shared out among up to `threads` workers (threads <= 0: as many as suit the
// machine and the size), each keeping only its own trees and recording their
// matches; one pass then writes the items from them, a chunk of chunkSteps
// input bytes (1 to LzssChunkSteps) at a time once every worker is through
// it. The bytes are the same at every thread count and chunk size; chunks
// smaller than the default serve to split small inputs in tests.
constexpr int LzssChunkSteps = 16384;
void LzssEncode(QOStream &out, const void *data, int size, int threads, int chunkSteps = LzssChunkSteps);
