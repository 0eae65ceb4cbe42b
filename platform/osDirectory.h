#pragma once
#include <cstdint>
#include <functional>

// The entries of one folder on disk (POSIX here), so that the engine never
// calls the OS directly.
namespace OsDirectory
{
enum class EntryKind
{
  File,   // a regular file, or a symbolic link to one
  Folder, // a real folder (symbolic links to folders are never reported so)
  Other,  // anything else, including symbolic links to folders
};

// Calls visit with every entry of path except "." and ".."; false when the
// folder cannot be read.
bool List(const char *path, const std::function<void(const char *name, EntryKind kind)> &visit);

// As List, but every name is first offered to wanted, and only the entries
// it takes are looked at and visited: the others cost no question to the
// file system. isLink tells that the entry itself is a symbolic link.
bool ListWanted(const char *path, const std::function<bool(const char *name)> &wanted,
                const std::function<void(const char *name, EntryKind kind, bool isLink)> &visit);

// What a path leads to (through links) and when it last changed, as the file
// system stamps it: the identity of a file or folder between two looks.
// Equal states of a folder mean that no entry was added, removed or renamed
// in between; equal states of a file that it was neither rewritten nor
// replaced. A change that falls within the same tick of the file system's
// clock as the first look can leave the state as it was.
struct EntryState
{
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0, changedNs = 0; // nanoseconds since 1970
  bool operator==(const EntryState &) const = default;
};
// False, with a state of all zeros, when the path leads to no folder that
// can be looked at.
bool ReadFolderState(const char *path, EntryState &state);
// The same for a regular file.
bool ReadFileState(const char *path, EntryState &state);
// The clock that stamps the folders, in nanoseconds since 1970.
int64_t FileSystemClockNs();

// Tests watch the file system's work here: the observer is called with the
// folder when a listing opens it and with every entry it looks at; an empty
// function turns it off.
using ListingObserver = std::function<void(const char *path)>;
void SetListingObserver(ListingObserver observer);
} // namespace OsDirectory
