#pragma once
// Source pictures, source files and comparisons for the end-to-end tests of
// the command-line converter.
#include "img/Picture/packedColor.h"
#include "tests/support/testSupport.h"
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class Picture;

struct SourceShape
{
  std::string name;
  int width = 0, height = 0;
  std::vector<PackedColor> pixels; // row-major, top row first
};

// 1x1 opaque, 4x4 soft alpha, 7x3 opaque, 64x32 with an alpha cut-out,
// 64x32 with soft alpha.
const std::vector<SourceShape> &SourceShapes();
const SourceShape &ShapeNamed(const std::string &name);

enum class SourceKind { Tga, Png, Jpg, Dds };
const char *Extension(SourceKind kind);
// Writes the shape as a file of that kind: TGA and PNG through our writers,
// JPEG through libjpeg (colour only), DDS as hand-built 32-bit BGRA bytes.
bool WriteSource(SourceKind kind, const SourceShape &shape, const std::string &path);

// The first u16 of a file (-1 when shorter).
int FirstWord(const std::string &path);

struct ChannelErrors
{
  int rgb = 0;   // largest red, green or blue difference over pixels visible in both
  int alpha = 0; // largest alpha difference over all pixels
};
ChannelErrors CompareToPixels(const Picture &got, const std::vector<PackedColor> &want);
std::vector<PackedColor> PixelsOf(const Picture &pic);
bool AlphaOnOff(const std::vector<PackedColor> &pixels);

// Writes dir/convert.cfg (convertVersion 8, an empty class textureHints) and
// points the sandboxed registry at it.
void UseEmptyConvertConfig(const TempDir &dir, RegistrySandbox &registry);

// Runs RunMorwick on "morwick" and the arguments and captures standard error;
// RunConvert with --convert, the source and the destination.
struct ConvertOutcome
{
  int status = -1;
  std::string stderrText;
};
ConvertOutcome RunMorwickArgs(const std::vector<std::string> &args);
ConvertOutcome RunConvert(const std::string &source, const std::string &destination);

// The program as built: the test program is build/tests/test_<folder>, the
// program build/img/viewer/morwick.
std::filesystem::path BuiltProgram();

// A program run as a separate process, as a script sees it.
struct Child
{
  bool exited = false;
  int status = -1; // the exit status, or the signal that ended it
  std::string stderrText;
  pid_t pid = -1;
};

// Runs a program with the arguments, in a folder, with some variables set
// (an empty value unsets one); standard error is kept in folder/stderr.txt,
// standard output dropped, and no core file written.
Child RunChild(const std::filesystem::path &program, const std::vector<std::string> &args,
               const std::filesystem::path &folder, const std::vector<std::pair<std::string, std::string>> &env = {});
