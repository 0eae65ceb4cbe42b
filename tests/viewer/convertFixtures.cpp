/*
 * Builds small test pictures in memory, writes them as TGA, PNG, JPEG or DDS files, and measures
 * how far a converted picture strays from them. A test takes a shape from the shared list, writes
 * it with WriteSource, converts it, then loads the result and hands it to CompareToPixels. The
 * conversion runs either inside the test process through RunMorwickArgs or as a separate process
 * through RunChild.
 */
#include "tests/viewer/convertFixtures.h"
#include "img/Picture/picture.h"
#include "img/Picture/pngFormat.h"
#include "img/Picture/tga.h"
#include "img/viewer/startup.h"
#include "tests/picture/jpegFixture.h"
#include "tests/support/testSupport.h"
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
SourceShape Make(const std::string &name, int w, int h, PackedColor (*at)(int x, int y))
{
  SourceShape s{name, w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.pixels.push_back(at(x, y));
  return s;
}

std::vector<SourceShape> BuildShapes()
{
  return {
    Make("one", 1, 1, [](int, int) { return PackedColor(0x33, 0x66, 0x99, 255); }),
    Make("soft4", 4, 4, [](int x, int y) {
      int t = x + y; // colours on one line, as a DXT block can hold them
      return PackedColor(60 + 8 * t, 160 - 6 * t, 100 + 4 * t, 40 + 60 * x);
    }),
    Make("odd7x3", 7, 3, [](int x, int y) { return PackedColor(x * 36, 20 + y * 100, 250 - x * 30, 255); }),
    Make("cut64", 64, 32,
         [](int x, int y) {
           // The hole spans x 20 to 35 and y 8 to 23. Its edges are multiples of 4, so at full
           // size no 4x4 DXT block mixes hole and opaque pixels.
           bool hole = x >= 20 && x < 36 && y >= 8 && y < 24;
           return PackedColor(x * 4, y * 8, 128 + x + y, hole ? 0 : 255);
         }),
    Make("soft64", 64, 32, [](int x, int y) { return PackedColor(x * 4, y * 8, 200 - x * 2, 3 + x * 4); }),
  };
}

std::vector<unsigned char> DdsBgra32(const SourceShape &s)
{
  ByteBuilder b;
  // After the magic, seven words here, eleven zeros, eight for the pixel format and five more make
  // 31 words of 4 bytes: the 124 bytes announced first. Pixels therefore begin at byte 128.
  b.Str("DDS ").U32(124).U32(0x1007 | 0x8).U32(s.height).U32(s.width).U32(s.width * 4).U32(0).U32(0);
  for (int i = 0; i < 11; ++i) b.U32(0);
  b.U32(32).U32(0x40 | 0x1).U32(0).U32(32).U32(0xFF0000).U32(0xFF00).U32(0xFF).U32(0xFF000000u);
  b.U32(0x1000).U32(0).U32(0).U32(0).U32(0);
  // Goes out unconverted, so the four masks in the header must match the bit layout of
  // PackedColor::value.
  for (PackedColor c : s.pixels) b.U32(c.value);
  return b.bytes;
}
} // namespace

const std::vector<SourceShape> &SourceShapes()
{
  // Built on first use and kept until exit, so references from ShapeNamed stay valid throughout a
  // test.
  static const std::vector<SourceShape> shapes = BuildShapes();
  return shapes;
}

const SourceShape &ShapeNamed(const std::string &name)
{
  for (const SourceShape &s : SourceShapes())
    if (s.name == name) return s;
  // An unknown name has no shape to refer to, so a misspelt one ends the test program.
  abort();
}

const char *Extension(SourceKind kind)
{
  switch (kind)
  {
  case SourceKind::Tga: return ".tga";
  case SourceKind::Png: return ".png";
  case SourceKind::Jpg: return ".jpg";
  case SourceKind::Dds: return ".dds";
  }
  return "";
}

bool WriteSource(SourceKind kind, const SourceShape &s, const std::string &path)
{
  switch (kind)
  {
  case SourceKind::Tga:
    return WriteTga(path.c_str(), s.width, s.height, reinterpret_cast<const uint32_t *>(s.pixels.data())) == 0;
  case SourceKind::Png: return PngPictureFormat->Save(path.c_str(), s.width, s.height, s.pixels.data()) == 0;
  case SourceKind::Jpg:
  {
    std::vector<unsigned char> rgb;
    for (PackedColor c : s.pixels)
    {
      rgb.push_back(static_cast<unsigned char>(c.R8()));
      rgb.push_back(static_cast<unsigned char>(c.G8()));
      rgb.push_back(static_cast<unsigned char>(c.B8()));
    }
    return WriteJpegFixture(path, s.width, s.height, 3, rgb, 95);
  }
  case SourceKind::Dds: return WriteFileBytes(path, DdsBgra32(s));
  }
  return false;
}

int FirstWord(const std::string &path)
{
  std::vector<unsigned char> b = ReadFileBytes(path);
  // Low byte first: bytes 01 FF give 0xFF01. A real word is 0 to 65535, so -1 can't be mistaken
  // for one.
  return b.size() < 2 ? -1 : b[0] | (b[1] << 8);
}

std::vector<PackedColor> PixelsOf(const Picture &pic)
{
  if (!pic.HasPixels()) return {};
  const PackedColor *p = pic.Pixels();
  return std::vector<PackedColor>(p, p + static_cast<size_t>(pic.Width()) * pic.Height());
}

ChannelErrors CompareToPixels(const Picture &got, const std::vector<PackedColor> &want)
{
  ChannelErrors e;
  std::vector<PackedColor> have = PixelsOf(got);
  // Channel differences end at 255, so 999 stands out as a mismatch. Only pixel counts are
  // compared, not width and height.
  if (have.size() != want.size()) return {999, 999};
  for (size_t i = 0; i < have.size(); ++i)
  {
    PackedColor a = have[i], b = want[i];
    e.alpha = std::max(e.alpha, std::abs(a.A8() - b.A8()));
    // Colour under full transparency can't be seen and may differ. The alpha difference was
    // already taken above, so a lost hole still counts.
    if (a.A8() == 0 || b.A8() == 0) continue;
    e.rgb = std::max({e.rgb, std::abs(a.R8() - b.R8()), std::abs(a.G8() - b.G8()), std::abs(a.B8() - b.B8())});
  }
  return e;
}

bool AlphaOnOff(const std::vector<PackedColor> &pixels)
{
  return std::all_of(pixels.begin(), pixels.end(), [](PackedColor c) { return c.A8() == 0 || c.A8() == 255; });
}

void UseEmptyConvertConfig(const TempDir &dir, RegistrySandbox &registry)
{
  std::string cfg = dir.File("convert.cfg");
  WriteFileText(cfg, "convertVersion = 8;\nclass textureHints {};\n");
  registry.SetConfigPath(dir.Path(), cfg);
}

ConvertOutcome RunMorwickArgs(const std::vector<std::string> &args)
{
  std::vector<const char *> argv = {"morwick"};
  for (const std::string &a : args) argv.push_back(a.c_str());
  StderrCapture err;
  ConvertOutcome out;
  out.status = RunMorwick(static_cast<int>(argv.size()), argv.data());
  out.stderrText = err.Finish();
  return out;
}

ConvertOutcome RunConvert(const std::string &source, const std::string &destination)
{
  return RunMorwickArgs({"--convert", source, destination});
}

namespace fs = std::filesystem;

fs::path BuiltProgram()
{
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "img" / "viewer" / "morwick";
}

Child RunChild(const fs::path &program, const std::vector<std::string> &args, const fs::path &folder,
               const std::vector<std::pair<std::string, std::string>> &env)
{
  std::string errFile = (folder / "stderr.txt").string();
  std::vector<char *> argv = {const_cast<char *>(program.c_str())};
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  Child child;
  child.pid = fork();
  if (child.pid == 0)
  {
    // Runs after fork, so the variables change in the child alone and the test's own environment
    // stays as it was.
    for (const auto &[name, value] : env)
      value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
    rlimit noCore{0, 0}; // the toolkit's own abort writes no core file
    setrlimit(RLIMIT_CORE, &noCore);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_WRONLY);
    // chdir comes last because errFile may be relative to the old folder. _exit leaves without
    // flushing stdio buffers copied from the parent.
    if (err < 0 || null < 0 || dup2(err, 2) < 0 || dup2(null, 1) < 0 || chdir(folder.c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (child.pid < 0 || waitpid(child.pid, &status, 0) != child.pid) return child;
  child.exited = WIFEXITED(status);
  // An exit with 1 gives exited true and status 1; an abort gives exited false and the signal's
  // number.
  child.status = child.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  std::vector<unsigned char> text = ReadFileBytes(errFile);
  child.stderrText.assign(text.begin(), text.end());
  return child;
}
