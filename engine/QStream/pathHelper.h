#pragma once
#include "essentials/Strings/rString.h"
#include "platform/osPath.h"

// A copy of text with every from turned into to.
RString ReplaceChar(char from, const char *text, char to);
// The name as the OS wants it (OsPath), as an RString.
inline RString OsPathName(const char *name) { return RString(OsPath(name).c_str()); }
