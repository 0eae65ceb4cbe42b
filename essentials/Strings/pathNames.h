#pragma once

// The file-name part of a path: after the last '/' or '\\'; without one,
// after a leading drive ("c:"); otherwise the whole path.
const char *GetFileName(const char *path);
// The last '.' of the text (the extension with its dot), or its end.
const char *GetFileExtension(const char *path);
// The extension of the file-name part of a path.
inline const char *GetFileNameExtension(const char *path) { return GetFileExtension(GetFileName(path)); }
