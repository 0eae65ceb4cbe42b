#pragma once
#include "essentials/Strings/rString.h"

// printf-style formatting in the C locale, so that numbers written into config
// text always use '.' whatever locale the program runs in. At most maxLength
// characters are kept.
RString FormatCLocale(int maxLength, const char *format, ...) __attribute__((format(printf, 2, 3)));
