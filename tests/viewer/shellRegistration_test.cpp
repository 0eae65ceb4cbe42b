// The desktop registration: the .desktop entry and the MIME package under
// the data home, written only when their content changes.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include "img/viewer/shellRegistration.h"
#include "tests/support/testSupport.h"

namespace
{
// Points the data home at a folder and turns registration on while it lives.
class DataHomeSandbox
{
  std::string _oldHome, _oldOff;
  bool _hadHome, _hadOff;

public:
  explicit DataHomeSandbox(const std::string &folder)
  {
    const char *home = getenv("XDG_DATA_HOME"), *off = getenv("MORWICK_NO_SHELL_REGISTRATION");
    _hadHome = home != nullptr;
    _hadOff = off != nullptr;
    if (home) _oldHome = home;
    if (off) _oldOff = off;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    unsetenv("MORWICK_NO_SHELL_REGISTRATION");
  }
  ~DataHomeSandbox()
  {
    if (_hadHome) setenv("XDG_DATA_HOME", _oldHome.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    if (_hadOff) setenv("MORWICK_NO_SHELL_REGISTRATION", _oldOff.c_str(), 1);
    else unsetenv("MORWICK_NO_SHELL_REGISTRATION");
  }
};

ino_t InodeOf(const std::string &path)
{
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string ReadText(const std::string &path)
{
  std::vector<unsigned char> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}
} // namespace

TEST(ShellRegistration, WritesBothFilesUnderTheDataHome)
{
  TempDir dir;
  DataHomeSandbox sandbox(dir.Path());
  EXPECT_EQ(DesktopEntryPath(), dir.Path() + "/applications/morwick.desktop");
  EXPECT_EQ(MimePackagePath(), dir.Path() + "/mime/packages/morwick.xml");
  ASSERT_TRUE(RegisterShellFileTypes("/opt/morwick/bin/morwick"));

  std::string desktop = ReadText(DesktopEntryPath());
  EXPECT_NE(desktop.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(desktop.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(desktop.find("\nExec=\"/opt/morwick/bin/morwick\" %f\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nMimeType=image/x-paa;image/x-pac;\n"), std::string::npos);

  std::string mime = ReadText(MimePackagePath());
  EXPECT_NE(mime.find("<mime-type type=\"image/x-paa\">"), std::string::npos);
  EXPECT_NE(mime.find("<glob pattern=\"*.paa\"/>"), std::string::npos);
  EXPECT_NE(mime.find("<mime-type type=\"image/x-pac\">"), std::string::npos);
  EXPECT_NE(mime.find("<glob pattern=\"*.pac\"/>"), std::string::npos);
}

TEST(ShellRegistration, RewrittenOnlyWhenTheContentChanges)
{
  TempDir dir;
  DataHomeSandbox sandbox(dir.Path());
  ASSERT_TRUE(RegisterShellFileTypes("/usr/bin/morwick"));
  ino_t desktop = InodeOf(DesktopEntryPath()), mime = InodeOf(MimePackagePath());
  ASSERT_NE(desktop, 0u);
  ASSERT_NE(mime, 0u);
  // A save replaces the file by a rename, so a rewrite shows as a new inode.
  ASSERT_TRUE(RegisterShellFileTypes("/usr/bin/morwick"));
  EXPECT_EQ(InodeOf(DesktopEntryPath()), desktop);
  EXPECT_EQ(InodeOf(MimePackagePath()), mime);
  // The program moved: only the desktop entry changes.
  ASSERT_TRUE(RegisterShellFileTypes("/usr/local/bin/morwick"));
  EXPECT_NE(InodeOf(DesktopEntryPath()), desktop);
  EXPECT_EQ(InodeOf(MimePackagePath()), mime);
  EXPECT_NE(ReadText(DesktopEntryPath()).find("Exec=\"/usr/local/bin/morwick\" %f"), std::string::npos);
}

TEST(ShellRegistration, ExecLineQuotesAndEscapesThePath)
{
  // Inside the quotes ", `, $ and \ take a backslash, % is doubled, and the
  // value's own escaping doubles every backslash.
  const std::pair<const char *, const char *> cases[] = {
    {"/opt/my dir/morwick", "Exec=\"/opt/my dir/morwick\" %f\n"},
    {"/opt/a$b/morwick", "Exec=\"/opt/a\\\\$b/morwick\" %f\n"},
    {"/opt/100%/morwick", "Exec=\"/opt/100%%/morwick\" %f\n"},
    {"/opt/q\"t/m", "Exec=\"/opt/q\\\\\"t/m\" %f\n"},
    {"/opt/b\\s/m", "Exec=\"/opt/b\\\\\\\\s/m\" %f\n"},
  };
  for (auto [path, line] : cases)
    EXPECT_NE(DesktopEntryText(path).find(line), std::string::npos) << path << "\n" << DesktopEntryText(path);
}

TEST(ShellRegistration, TurnedOffByTheVariable)
{
  TempDir dir;
  DataHomeSandbox sandbox(dir.Path());
  setenv("MORWICK_NO_SHELL_REGISTRATION", "1", 1);
  EXPECT_TRUE(RegisterShellFileTypes("/usr/bin/morwick"));
  EXPECT_FALSE(FileExists(DesktopEntryPath()));
  EXPECT_FALSE(FileExists(MimePackagePath()));
  // Any other value leaves it on.
  setenv("MORWICK_NO_SHELL_REGISTRATION", "0", 1);
  EXPECT_TRUE(RegisterShellFileTypes("/usr/bin/morwick"));
  EXPECT_TRUE(FileExists(DesktopEntryPath()));
}
