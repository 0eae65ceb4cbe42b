#pragma once
// Shared steps of the picture-reader fuzz targets.
#include "engine/QStream/qstream.h"
#include "fuzz/fuzzTempFile.h"
#include "img/Picture/picture.h"
#include "img/Picture/pictureLevels.h"
#include "img/Picture/readProgress.h"
#include <cstdint>
#include <string>

// Reads every pixel and index, so that the sanitizers see uninitialised or
// short buffers.
inline void TouchPicture(const Picture &pic)
{
  size_t n = static_cast<size_t>(pic.Width()) * static_cast<size_t>(pic.Height());
  uint32_t sum = 0;
  for (size_t i = 0; pic.HasPixels() && i < n; ++i) sum += pic.Pixels()[i];
  for (size_t i = 0; pic.HasIndices() && i < n; ++i) sum += pic.Indices()[i];
  volatile uint32_t sink = sum;
  (void)sink;
}

// Stops a read after some steps, as a viewer's load is stopped: anywhere in
// a read, by the size of the input.
struct StopAfterSteps : ReadProgress
{
  size_t left;
  explicit StopAfterSteps(size_t inputSize) : left(inputSize % 13) {}
  bool Step(int64_t, int64_t) override { return left-- > 0; }
};

// Loads the bytes as a file with the given extension, at the given level,
// read whole and stopped part way.
inline void FuzzPictureFile(const uint8_t *data, size_t size, const char *ext, int level = 0)
{
  FuzzTempFile file(ext);
  if (!file.Write(data, size)) return;
  Picture pic;
  if (pic.Load(file.c_str(), level) == 0) TouchPicture(pic);
  StopAfterSteps stop(size);
  Picture stopped;
  if (stopped.Load(file.c_str(), level, &stop) == 0) TouchPicture(stopped);
}

// Reads the first levels of a PAA or PAC held in memory.
inline void FuzzPaaStream(const uint8_t *data, size_t size, bool isPaa)
{
  if (size > (1u << 24)) return;
  for (int level = 0; level < 3; ++level)
  {
    QIStrStream in(data, static_cast<int>(size));
    Picture pic;
    if (pic.LoadPaaStream(in, level, isPaa) != 0) break;
    TouchPicture(pic);
    pic.ExpandToArgb();
  }
  // All levels in one pass, as the viewer opens a file.
  QIStrStream all(data, static_cast<int>(size));
  for (LoadedLevel &level : LoadPaaLevels(all, 0, 12, isPaa))
    if (level.result == 0) TouchPicture(level.picture);
  // And stopped part way.
  QIStrStream again(data, static_cast<int>(size));
  StopAfterSteps stop(size);
  for (LoadedLevel &level : LoadPaaLevels(again, 0, 12, isPaa, Picture(), &stop))
    if (level.result == 0) TouchPicture(level.picture);
}
