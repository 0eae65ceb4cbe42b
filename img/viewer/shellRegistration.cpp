/*
 * Builds a MIME package and a desktop entry as text and keeps the copies in the user's data folder
 * in step with them. RegisterShellFileTypes drives this: each text is compared with the file on
 * disk, replaced if it differs, and only a replaced file starts the tool that refreshes its cache.
 * The files themselves are the only record, so a program that has moved is registered anew at its
 * next call.
 */
#include "img/viewer/shellRegistration.h"
#include "platform/atomicFile.h"
#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace
{
std::string DataHome()
{
  const char *xdg = getenv("XDG_DATA_HOME");
  // An empty variable counts as unset; otherwise the paths would begin at the root folder.
  if (xdg && *xdg) return xdg;
  const char *home = getenv("HOME");
  return std::string(home ? home : "") + "/.local/share";
}

// The program path as one argument of a .desktop Exec line: quoted, with
// the characters that quoting does not cover escaped, then escaped as a
// .desktop string value.
std::string ExecArgument(const std::string &path)
{
  std::string quoted = "\"";
  for (char c : path)
  {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    // A lone percent sign would start a field code, like the %f that DesktopEntryText appends.
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  // This pass also doubles the backslashes added above: a dollar sign becomes \$ and then \\$, and
  // one backslash in the path ends up as four.
  for (char c : quoted)
  {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

bool SameContent(const std::string &path, const std::string &content)
{
  std::ifstream in(path, std::ios::binary);
  // A file that is missing or cannot be opened counts as different, so it gets written.
  if (!in) return false;
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return old == content;
}

// 0 unchanged, 1 written, -1 failed.
int WriteIfChanged(const std::string &path, const std::string &content)
{
  if (SameContent(path, content)) return 0;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  AtomicFileWriter out;
  if (!out.Open(path.c_str()) || !out.Write(content.data(), content.size()) || !out.Commit()) return -1;
  return 1;
}

// Runs a desktop tool on a folder and waits for it; a missing tool is fine.
void RunTool(const char *tool, const std::string &folder)
{
  char *argv[] = {const_cast<char *>(tool), const_cast<char *>(folder.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  // The call returns an error number on failure, and then there is no child to wait for and pid is
  // not set.
  if (posix_spawnp(&pid, tool, &actions, nullptr, argv, environ) == 0)
  {
    int status;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}
} // namespace

std::string DesktopEntryPath() { return DataHome() + "/applications/morwick.desktop"; }

std::string MimePackagePath() { return DataHome() + "/mime/packages/morwick.xml"; }

std::string DesktopEntryText(const std::string &programPath)
{
  // The MimeType names must match the types declared in MimePackageText, which tie the file
  // endings to them.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Texture Viewer\n"
         "Comment=View and convert PAA and PAC textures\n"
         "Exec=" + ExecArgument(programPath) + " %f\n"
         "Terminal=false\n"
         "MimeType=image/x-paa;image/x-pac;\n"
         "Categories=Graphics;Viewer;\n";
}

std::string MimePackageText()
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"image/x-paa\">\n"
         "    <comment>PAA texture</comment>\n"
         "    <glob pattern=\"*.paa\"/>\n"
         "  </mime-type>\n"
         "  <mime-type type=\"image/x-pac\">\n"
         "    <comment>PAC texture</comment>\n"
         "    <glob pattern=\"*.pac\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

bool RegisterShellFileTypes(const std::string &programPath)
{
  const char *off = getenv("MORWICK_NO_SHELL_REGISTRATION");
  if (off && strcmp(off, "1") == 0) return true;
  // The second file is tried even when the first fails, and an unchanged pair starts no process.
  int mime = WriteIfChanged(MimePackagePath(), MimePackageText());
  int desktop = WriteIfChanged(DesktopEntryPath(), DesktopEntryText(programPath));
  if (mime > 0) RunTool("update-mime-database", DataHome() + "/mime");
  if (desktop > 0) RunTool("update-desktop-database", DataHome() + "/applications");
  return mime >= 0 && desktop >= 0;
}
