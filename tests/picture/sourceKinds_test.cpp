// Only regular files are pictures: a FIFO, a device or a folder under a
// picture's name is refused at once by every reader, never waited on.
#include "img/Picture/picture.h"
#include "tests/support/testSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A reader that blocks ends the test program by SIGALRM instead of hanging.
class HangGuard
{
public:
  HangGuard() { alarm(30); }
  ~HangGuard() { alarm(0); }
};
} // namespace

TEST(SourceKinds, NonRegularFilesAreRefusedByEveryReader)
{
  TempDir dir;
  HangGuard guard;
  for (const char *ext : {".tga", ".png", ".jpg", ".paa", ".pac", ".dds"})
  {
    std::string fifo = dir.File(std::string("f") + ext);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string folder = dir.File(std::string("d") + ext);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string device = dir.File(std::string("null") + ext);
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
    for (const std::string &path : {fifo, folder, device})
    {
      Picture pic;
      EXPECT_EQ(pic.Load(path.c_str(), 0), -1) << path;
      EXPECT_FALSE(pic.HasPixels()) << path;
    }
  }
}
