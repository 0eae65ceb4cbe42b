#pragma once
#include "essentials/Containers/array.h"
#include "essentials/Strings/rString.h"
#include <cstdint>

// UTF-16 work buffers of the string built-ins: short texts stay inside the
// array object, longer ones move to the heap.
using Utf16Units = AutoArray<uint16_t, MemAllocLocal<uint16_t, 1024>>;

// Appends the UTF-16 units of length bytes of UTF-8 text. A byte sequence
// that is not well-formed UTF-8 (stray continuation bytes, overlong forms,
// encoded surrogates, values past U+10FFFF, a sequence cut short) gives one
// U+FFFD for each maximal ill-formed part; nothing past length is read.
void Utf8ToUtf16(const char *text, int length, Utf16Units &units);
// The UTF-8 text of count units; a lone surrogate becomes U+FFFD.
RString Utf16ToUtf8(const uint16_t *units, int count);
// The number of bytes of that text.
long long Utf8Length(const uint16_t *units, int count);
// Maps every unit to upper or lower case on its own (one unit to one unit;
// surrogates and characters outside the basic plane stay as they are).
void MapCase(Utf16Units &units, bool upper);
