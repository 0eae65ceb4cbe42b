#pragma once
#include <string>

// Replaces %1 and %2 in a message template (a null argument is empty).
std::string FormatString2(const char *tmpl, const char *arg1, const char *arg2);
