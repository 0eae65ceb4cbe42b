#pragma once
#include <cstdint>
#include <string>
#include "essentials/Containers/array.h"
#include "essentials/Strings/rString.h"
#include "platform/osDirectory.h"

// The texture files of one folder (regular files, or links to them, named
// .tga, .paa, .pac, .dds or .png ignoring case) as full paths, sorted by
// CompareFileNamesByExtension. The list is kept while the folder stays the
// same and unchanged, and listed again once a file was added, removed or
// renamed in it, so that browsing a large folder does not list it at every
// step.
class FolderTextureList
{
public:
  // The clock that the folder's time stamps are compared with, in
  // nanoseconds since 1970.
  using Clock = int64_t (*)();
  explicit FolderTextureList(Clock now = OsDirectory::FileSystemClockNs) : _now(now) {}

  // Brings the list up to date with the folder (a path ending in its
  // separator); a folder that cannot be listed has no textures.
  void Update(const std::string &folder);
  // Empties the list and forgets the folder.
  void Clear();
  const AutoArray<RString> &Files() const { return _files; }

private:
  Clock _now;
  std::string _folder;
  OsDirectory::EntryState _state; // of the folder before it was listed
  bool _kept = false;              // the list holds while the folder's state is as stored
  AutoArray<RString> _files;
};

// The order of the folder list: by extension ignoring case, then by the
// whole path ignoring case, then exactly.
int CompareFileNamesByExtension(const RString *a, const RString *b);
