#pragma once
#include <vector>
#include "img/Picture/picture.h"
#include "img/Picture/readProgress.h"

class QIStream;

// One level as a read of that level alone gives it: the result (0 read, -1
// failed, 1 the file has no such level) and the picture it leaves.
struct LoadedLevel
{
  int result = -1;
  Picture picture;
};

// Levels first to first + count - 1 of a PAA or PAC stream, each as
// LoadPaaStream of that level gives it on a copy of base (cleared first),
// read in one pass of each layout that is tried: a level is decoded once,
// instead of once for every level below it.
// Progress, when given, hears how far the stream is read and may stop it.
std::vector<LoadedLevel> LoadPaaLevels(QIStream &in, int first, int count, bool isPaa,
                                       const Picture &base = Picture(), ReadProgress *progress = nullptr);

// Levels 0 to count - 1 of a file, each as Picture::Load of that level gives
// it on a new picture; PAA and PAC files are read in one pass. Progress, when
// given, hears how far the file is read and may stop the read (the levels
// left then fail).
std::vector<LoadedLevel> ReadFileLevels(const char *fileName, int count, ReadProgress *progress = nullptr);
