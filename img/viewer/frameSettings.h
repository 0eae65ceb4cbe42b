#pragma once
#include <string>
#include <vector>

class ViewerHost;

// The main frame's settings in the user profile. Each is written when its
// value changes, not on every update.
namespace ProfileKey
{
constexpr const char *ViewSection = "View";
constexpr const char *DisplayRgb01 = "DisplayRGB01";
constexpr const char *BarsSection = "BARS";
// The bars' layout (the toolkit's saved state, base64) and the status bar's
// visibility.
constexpr const char *BarState = "State";
constexpr const char *StatusBar = "StatusBar";
constexpr const char *RecentSection = "Recent File List";
} // namespace ProfileKey

// A 0/1 setting of the profile that remembers what the profile holds.
class ProfileFlag
{
  const char *_section;
  const char *_key;
  int _stored = -1; // what the profile holds; -1 unknown

public:
  ProfileFlag(const char *section, const char *key) : _section(section), _key(key) {}
  // The profile's value, false when absent.
  bool Read(ViewerHost &host);
  // Writes the value when the profile holds another one.
  void Store(ViewerHost &host, bool value);
};

// The recent-file list: up to four paths, the latest first, kept in the
// profile as "File1".."File4" of "Recent File List".
class RecentFileList
{
  std::vector<std::string> _paths;
  size_t _capacity;

  void Save(ViewerHost &host, size_t oldSize) const;

public:
  explicit RecentFileList(size_t capacity = 4) : _capacity(capacity) {}
  void Load(ViewerHost &host);
  // The path goes to the front (an entry of the same path moves there);
  // the oldest beyond the capacity drops out.
  void Add(ViewerHost &host, const std::string &path);
  void Remove(ViewerHost &host, size_t index);
  const std::vector<std::string> &Paths() const { return _paths; }
};

// The dropped names that are opened, in order: those with a dot. A name
// without one would be handed to a running viewer's message filter, which
// ignores names without an extension; so nothing comes of it.
std::vector<std::string> DroppedFilesToOpen(const std::vector<std::string> &names);
