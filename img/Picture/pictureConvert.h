#pragma once

enum class ConversionResult { Done, LoadFailed, SaveFailed };

// Loads level 0 of source and saves it as destination, as Picture::Load,
// SortPalette and Save do one after the other, with the same bytes and the
// same outcome. A PNG written as PAA or PAC is decoded on a thread of its own
// while the writer encodes its first level from the rows already read; a
// file that turns out bad on the way is a load failure all the same, and
// nothing is written.
ConversionResult ConvertPictureFile(const char *source, const char *destination);
