// Where a conversion writes: through links, onto read-only files, under long
// names, and what the replaced file keeps.
#include "img/Picture/picture.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/convertFixtures.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs the converter on one small source and checks the file it writes, or refuses to write, at
// destinations that are links, read-only, of set permissions or of long names. SetUp gives each
// test a fresh folder with an empty configuration and a Tga source, which RunConvert then
// converts. Results are read back from disk: the picture's size, the old bytes, and folder
// listings that would show a stray file.
class ConvertSaving : public ::testing::Test
{
protected:
  TempDir dir;
  RegistrySandbox registry{dir.Path()};
  std::string source;

  void SetUp() override
  {
    UseEmptyConvertConfig(dir, registry);
    source = dir.File("src.tga");
    ASSERT_TRUE(WriteSource(SourceKind::Tga, ShapeNamed("cut64"), source));
  }

  std::set<std::string> FileNames(const std::string &folder) const
  {
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }

  // A failed load ends only this helper, since ASSERT_EQ returns from the function it stands in;
  // the calling test runs on with the failure recorded.
  static void ExpectLoads64x32(const std::string &path)
  {
    Picture back;
    ASSERT_EQ(back.Load(path.c_str(), 0), 0) << path;
    EXPECT_EQ(back.Width(), 64) << path;
    EXPECT_EQ(back.Height(), 32) << path;
  }
};

const std::vector<unsigned char> OldBytes = {'o', 'l', 'd'};

TEST_F(ConvertSaving, ALinkedDestinationChangesItsTarget)
{
  std::filesystem::create_directories(dir.File("store"));
  for (const char *ext : {".tga", ".png", ".paa", ".pac"})
  {
    std::string target = dir.File(std::string("store/target") + ext);
    std::string link = dir.File(std::string("dl") + ext);
    SCOPED_TRACE(link);
    WriteFileBytes(target, OldBytes);
    // The link text is relative and resolves from the link's own folder, not from the working
    // directory.
    ASSERT_EQ(symlink((std::string("store/target") + ext).c_str(), link.c_str()), 0);
    ConvertOutcome o = RunConvert(source, link);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.stderrText, "");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    ExpectLoads64x32(target);
  }
  // Exact equality also catches a temporary left in the target's folder.
  EXPECT_EQ(FileNames(dir.File("store")),
            std::set<std::string>({"target.tga", "target.png", "target.paa", "target.pac"}));
}

TEST_F(ConvertSaving, AReadOnlyDestinationIsRefused)
{
  for (const char *name : {"rofile.paa", "rofile.tga", "rofile.png"})
  {
    std::string dst = dir.File(name);
    SCOPED_TRACE(dst);
    WriteFileBytes(dst, OldBytes);
    ASSERT_EQ(chmod(dst.c_str(), 0444), 0);
    std::set<std::string> before = FileNames(dir.Path());
    ConvertOutcome o = RunConvert(source, dst);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.stderrText, "Error while saving " + dst + "\n");
    EXPECT_EQ(ReadFileBytes(dst), OldBytes);
    EXPECT_EQ(FileNames(dir.Path()), before);
  }
  // Through a link to a read-only file likewise.
  std::string link = dir.File("ro-link.paa");
  // Relies on the loop having left rofile.paa read-only with its old bytes; the message must name
  // the link, not the target.
  ASSERT_EQ(symlink("rofile.paa", link.c_str()), 0);
  ConvertOutcome o = RunConvert(source, link);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.stderrText, "Error while saving " + link + "\n");
  EXPECT_EQ(ReadFileBytes(dir.File("rofile.paa")), OldBytes);
}

TEST_F(ConvertSaving, AReplacedFileKeepsItsPermissionBits)
{
  for (mode_t mode : {0600, 0640, 0664, 0755})
  {
    // The name holds the mode in decimal: 0600 gives perm384.paa.
    std::string dst = dir.File("perm" + std::to_string(mode) + ".paa");
    WriteFileBytes(dst, OldBytes);
    ASSERT_EQ(chmod(dst.c_str(), mode), 0);
    ConvertOutcome o = RunConvert(source, dst);
    ASSERT_EQ(o.status, 0) << o.stderrText;
    struct stat st;
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    ExpectLoads64x32(dst);
  }
}

TEST_F(ConvertSaving, NamesUpToTheFileNameLimitAreSaved)
{
  // The extension takes four characters of the length: 255 is 251 x's plus .paa, which leaves no
  // room to append anything within the usual 255-byte limit.
  for (size_t length : {245u, 251u, 255u})
    for (const char *ext : {".paa", ".png", ".tga"})
    {
      std::string dst = dir.File(std::string(length - 4, 'x') + ext);
      SCOPED_TRACE(std::to_string(length) + ext);
      ConvertOutcome o = RunConvert(source, dst);
      EXPECT_EQ(o.status, 0);
      EXPECT_EQ(o.stderrText, "");
      ExpectLoads64x32(dst);
      std::filesystem::remove(dst);
    }
}
} // namespace
