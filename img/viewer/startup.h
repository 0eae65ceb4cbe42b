#pragma once
#include <string>
#include "img/Picture/converterConfig.h"
#include "img/viewer/formatString.h"

// The message shown when the config check fails: the template of the result
// with %1 = text and %2 = the program's file name.
std::string ConfigCheckMessage(int result, const char *text, const std::string &programFileName);

// The program's start-up: config check, then the command line. Returns the
// process exit status.
int RunMorwick(int argc, const char *const *argv);
