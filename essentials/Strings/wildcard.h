#pragma once

// '?' matches one character, '*' any run; letters compare ignoring ASCII case.
bool WildcardMatch(const char *text, const char *pattern);
