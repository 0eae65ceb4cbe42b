#include "platform/osDirectory.h"
#include "platform/osPath.h"
#include <dirent.h>
#include <string>
#include <sys/stat.h>

namespace OsDirectory
{
bool List(const char *path, const std::function<void(const char *name, EntryKind kind)> &visit)
{
  std::string folder = path && *path ? OsPath(path) : ".";
  DIR *dir = opendir(folder.c_str());
  if (!dir) return false;
  if (folder.back() != '/') folder += '/';
  while (dirent *entry = readdir(dir))
  {
    const char *name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    std::string full = folder + name;
    struct stat link;
    if (lstat(full.c_str(), &link) != 0) continue;
    EntryKind kind = EntryKind::Other;
    if (S_ISDIR(link.st_mode)) kind = EntryKind::Folder;
    else if (S_ISREG(link.st_mode)) kind = EntryKind::File;
    else if (S_ISLNK(link.st_mode))
    {
      // A link counts as a file when it leads to one; a link to a folder is
      // not entered, so a loop of links cannot make the walk endless.
      struct stat target;
      if (stat(full.c_str(), &target) == 0 && S_ISREG(target.st_mode)) kind = EntryKind::File;
    }
    visit(name, kind);
  }
  closedir(dir);
  return true;
}
} // namespace OsDirectory
