#pragma once
#include "essentials/Strings/rString.h"

class Picture;
class ReadProgress;
struct TextureHints;

// The engine's texture files: ".paa" or ".pac" (ignoring case), with isPaa
// telling which; false for any other name.
bool IsPaaOrPac(const char *fileName, bool &isPaa);

// The format readers and writers behind Picture::Load and Picture::Save.
// Each format's files define these; until a format is built its entry
// answers -1. A progress, when given, hears how far the file is read and may
// stop the read.
int LoadPaaFile(Picture &pic, const char *fileName, int level, bool isPaa, ReadProgress *progress);
int SavePaaFile(Picture &pic, const char *fileName, const TextureHints *hints, RString *errorText, bool isPaa);
int LoadDdsFile(Picture &pic, const char *fileName, int level, ReadProgress *progress);
int LoadJpgFile(Picture &pic, const char *fileName, ReadProgress *progress);
int LoadPngFile(Picture &pic, const char *fileName, ReadProgress *progress);
int SavePngFile(Picture &pic, const char *fileName);
