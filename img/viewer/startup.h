#pragma once
#include <string>
#include "img/Picture/converterConfig.h"

// The message shown when the config check fails: the template of the result
// with %1 = text and %2 = the program's file name.
std::string ConfigCheckMessage(int result, const char *text, const std::string &programFileName);

// Replaces %1 and %2 in a message template.
std::string FormatString2(const char *tmpl, const char *arg1, const char *arg2);

// The program's start-up: config check, then the command line. Returns the
// process exit status.
int RunMorwick(int argc, const char *const *argv);
