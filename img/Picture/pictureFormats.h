#pragma once
#include "essentials/Strings/rString.h"

class Picture;
struct TextureHints;

// The format readers and writers behind Picture::Load and Picture::Save.
// Each format's files define these; until a format is built its entry
// answers -1.
int LoadPaaFile(Picture &pic, const char *fileName, int level, bool isPaa);
int SavePaaFile(Picture &pic, const char *fileName, const TextureHints *hints, RString *errorText, bool isPaa);
int LoadDdsFile(Picture &pic, const char *fileName, int level);
int LoadJpgFile(Picture &pic, const char *fileName);
int LoadPngFile(Picture &pic, const char *fileName);
int SavePngFile(Picture &pic, const char *fileName);
