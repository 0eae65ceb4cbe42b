#pragma once
#include "essentials/Strings/rString.h"

// A copy of text with every from turned into to.
RString ReplaceChar(char from, const char *text, char to);
// The name as the OS wants it: '\\' separates components like '/'.
inline RString OsPathName(const char *name) { return ReplaceChar('\\', name, '/'); }
