/*
 * Keeps the frame's flags and recent paths in memory and passes them to the profile through the
 * host. ProfileFlag compares with the value last read or written, and RecentFileList rewrites its
 * numbered entries after a change.
 */
#include "img/viewer/frameSettings.h"
#include "img/viewer/viewerHost.h"

bool ProfileFlag::Read(ViewerHost &host)
{
  int value = host.GetProfileInt(_section, _key, 0);
  // An absent value counts as a stored 0, so storing false after that writes nothing.
  _stored = value != 0;
  return value != 0;
}

void ProfileFlag::Store(ViewerHost &host, bool value)
{
  // The initial -1 equals neither 0 nor 1, so a Store without an earlier Read writes.
  if (_stored == static_cast<int>(value)) return;
  // After a failed write _stored keeps its old value and the next Store tries again.
  if (host.WriteProfileInt(_section, _key, value ? 1 : 0)) _stored = value;
}

namespace
{
std::string RecentKey(size_t index) { return "File" + std::to_string(index + 1); }
} // namespace

void RecentFileList::Load(ViewerHost &host)
{
  _paths.clear();
  for (size_t i = 0; i < _capacity; ++i)
  {
    std::string path = host.GetProfileString(ProfileKey::RecentSection, RecentKey(i), "");
    if (!path.empty()) _paths.push_back(path);
  }
}

void RecentFileList::Save(ViewerHost &host, size_t oldSize) const
{
  // Counting up to the old size blanks the slots no longer used: going from three paths to two
  // writes File3 as empty.
  size_t count = std::max(oldSize, _paths.size());
  for (size_t i = 0; i < count; ++i)
    host.WriteProfileString(ProfileKey::RecentSection, RecentKey(i), i < _paths.size() ? _paths[i] : "");
}

void RecentFileList::Add(ViewerHost &host, const std::string &path)
{
  if (path.empty()) return;
  size_t oldSize = _paths.size();
  std::vector<std::string> before = _paths;
  std::erase(_paths, path);
  _paths.insert(_paths.begin(), path);
  if (_paths.size() > _capacity) _paths.resize(_capacity);
  if (_paths != before) Save(host, oldSize);
}

void RecentFileList::Remove(ViewerHost &host, size_t index)
{
  if (index >= _paths.size()) return;
  size_t oldSize = _paths.size();
  _paths.erase(_paths.begin() + static_cast<std::ptrdiff_t>(index));
  Save(host, oldSize);
}

std::vector<std::string> DroppedFilesToOpen(const std::vector<std::string> &names)
{
  std::vector<std::string> open;
  for (const std::string &name : names)
    if (name.find('.') != std::string::npos) open.push_back(name);
  return open;
}
