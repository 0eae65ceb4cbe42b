/*
 * Builds pixel patterns, turns them into pictures or texture files, and gives tests control over
 * file times and waiting. A shape's pixels go either through a Picture and its Save, for PAA and
 * PAC, or straight to WriteSource for the other formats. The functions share no state, and
 * failures come back as false or -1.
 */
#include "tests/viewer/documentFixtures.h"
#include "essentials/Strings/charTests.h"
#include "essentials/Strings/pathNames.h"
#include "img/Picture/textureHints.h"
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

SourceShape GradientShape(int w, int h)
{
  SourceShape s{"gradient", w, h, {}};
  // Rows are appended top to bottom, so pixel (x, y) lands at y * w + x. A step right adds 37 to
  // red modulo 256 and a step down adds 11, so neighbours differ: (0, 0) has red 0, (1, 0) has 37,
  // (0, 1) has 11.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s.pixels.push_back(PackedColor((x * 37 + y * 11) & 0xFF, (y * 53 + x * 5) & 0xFF, (x * y * 7 + 40) & 0xFF, 255));
  return s;
}

Picture PictureOf(const SourceShape &shape)
{
  Picture pic;
  pic.AllocPixels(shape.width, shape.height);
  // Needs at least width * height entries in shape.pixels.
  for (int i = 0; i < shape.width * shape.height; ++i) pic.Pixels()[i] = shape.pixels[i];
  return pic;
}

bool WriteTexture(const std::string &path, const SourceShape &shape, TexFormat format)
{
  const char *ext = GetFileNameExtension(path.c_str());
  // The extension is compared with its dot and in any case; only this branch uses the format
  // argument.
  if (AsciiCompareNoCase(ext, ".paa") == 0 || AsciiCompareNoCase(ext, ".pac") == 0)
  {
    TextureHints hints = DefaultTextureHints;
    hints._format = format;
    Picture pic = PictureOf(shape);
    return pic.Save(path.c_str(), &hints) == 0;
  }
  if (AsciiCompareNoCase(ext, ".tga") == 0) return WriteSource(SourceKind::Tga, shape, path);
  if (AsciiCompareNoCase(ext, ".png") == 0) return WriteSource(SourceKind::Png, shape, path);
  if (AsciiCompareNoCase(ext, ".jpg") == 0) return WriteSource(SourceKind::Jpg, shape, path);
  if (AsciiCompareNoCase(ext, ".dds") == 0) return WriteSource(SourceKind::Dds, shape, path);
  return false;
}

long long FileTime(const std::string &path)
{
  struct stat st;
  // Whole seconds only: the nanoseconds SetFileTime can set are dropped here.
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtime) : -1;
}

bool SetFileTime(const std::string &path, long long seconds, long nanoseconds)
{
  // Nanoseconds must be 0 to 999999999, otherwise utimensat fails and the result is false.
  const timespec time{static_cast<time_t>(seconds), nanoseconds};
  const timespec times[2] = {time, time};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool WithinTenSeconds(const std::function<bool()> &f)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // f runs before the deadline is checked, so it is called at least once, and a call that blocks
  // is not cut off.
  while (!f())
  {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
