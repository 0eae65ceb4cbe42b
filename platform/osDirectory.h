#pragma once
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
} // namespace OsDirectory
