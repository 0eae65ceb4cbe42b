#pragma once
#include <string>

// The one rule for the names of files and folders handed to the OS: '\\'
// separates components like '/', so "p\\s.tga" and "p/s.tga" name the same
// file. Every open, save and folder listing of the platform layer goes
// through it.
std::string OsPath(const char *name);
