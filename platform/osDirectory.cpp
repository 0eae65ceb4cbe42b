/*
 * Walks one folder with readdir, sorting its entries by lstat, and stamps files and folders by
 * stat. List is ListWanted with a filter that takes every name, and both state readers share
 * ReadState. A null or empty path means the current folder. The observer is shared by the whole
 * process and hears of a path just before it is opened or looked at.
 */
#include "platform/osDirectory.h"
#include "platform/osPath.h"
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <time.h>

namespace OsDirectory
{
namespace
{
ListingObserver &Observer()
{
  static ListingObserver observer;
  return observer;
}

void Observe(const std::string &path)
{
  if (Observer()) Observer()(path.c_str());
}

// Widened to 64 bits before the multiplication: 2 s and 5 ns give 2000000005.
int64_t Nanoseconds(const timespec &t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }
} // namespace

bool ListWanted(const char *path, const std::function<bool(const char *name)> &wanted,
                const std::function<void(const char *name, EntryKind kind, bool isLink)> &visit)
{
  std::string folder = path && *path ? OsPath(path) : ".";
  Observe(folder);
  DIR *dir = opendir(folder.c_str());
  if (!dir) return false;
  // The folder is never empty here, so back() is defined; "a" becomes "a/" while "/" stays as it
  // is.
  if (folder.back() != '/') folder += '/';
  while (dirent *entry = readdir(dir))
  {
    const char *name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    if (!wanted(name)) continue;
    std::string full = folder + name;
    Observe(full);
    struct stat link;
    // An entry deleted since readdir named it is left out; the listing still succeeds.
    if (lstat(full.c_str(), &link) != 0) continue;
    EntryKind kind = EntryKind::Other;
    if (S_ISDIR(link.st_mode)) kind = EntryKind::Folder;
    else if (S_ISREG(link.st_mode)) kind = EntryKind::File;
    else if (S_ISLNK(link.st_mode))
    {
      // A link counts as a file when it leads to one; a link to a folder is
      // not entered, so a loop of links cannot make the walk endless.
      struct stat target;
      // A link that leads nowhere fails this stat and stays Other.
      if (stat(full.c_str(), &target) == 0 && S_ISREG(target.st_mode)) kind = EntryKind::File;
    }
    visit(name, kind, S_ISLNK(link.st_mode));
  }
  closedir(dir);
  return true;
}

bool List(const char *path, const std::function<void(const char *name, EntryKind kind)> &visit)
{
  return ListWanted(
    path, [](const char *) { return true; }, [&](const char *name, EntryKind kind, bool) { visit(name, kind); });
}

namespace
{
bool ReadState(const char *path, bool folder, EntryState &state)
{
  state = {};
  struct stat entry;
  // The string made by OsPath lives until the whole condition is evaluated, so its c_str() is
  // still valid inside stat.
  if (stat(path && *path ? OsPath(path).c_str() : ".", &entry) != 0) return false;
  if (folder ? !S_ISDIR(entry.st_mode) : !S_ISREG(entry.st_mode)) return false;
  state.device = entry.st_dev;
  state.inode = entry.st_ino;
  state.size = entry.st_size;
  state.modifiedNs = Nanoseconds(entry.st_mtim);
  // The change time also moves when a rewritten file has its modification time set back.
  state.changedNs = Nanoseconds(entry.st_ctim);
  return true;
}
} // namespace

bool ReadFolderState(const char *path, EntryState &state) { return ReadState(path, true, state); }

bool ReadFileState(const char *path, EntryState &state) { return ReadState(path, false, state); }

int64_t FileSystemClockNs()
{
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

void SetListingObserver(ListingObserver observer) { Observer() = std::move(observer); }
} // namespace OsDirectory
