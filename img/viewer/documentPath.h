#pragma once
#include <initializer_list>
#include <string>

// The document keeps its paths absolute and normalised, so that the path of
// an opened file is found again in the listing of its folder: a relative path
// is taken from the current folder, '\' separates like '/', and empty, "."
// and ".." components are resolved by their names (links are not followed).
std::string AbsoluteNormalPath(const std::string &path);

// The folder part of a path, up to and including its last '/' or '\';
// empty without one.
std::string FolderPart(const std::string &path);

// The extension of the path's file name is one of these, ignoring case.
bool HasExtensionOf(const char *path, std::initializer_list<const char *> extensions);

// The picture library has a writer for the extension of this path (PAA, PAC,
// TGA, PNG).
bool HasPictureWriter(const char *path);
