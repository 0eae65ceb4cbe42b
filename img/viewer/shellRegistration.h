#pragma once
#include <string>

// The viewer's registration with the desktop: a .desktop entry that opens
// files with the program, and a shared-mime-info package that gives .paa and
// .pac files their types, both under $XDG_DATA_HOME (default
// ~/.local/share). MORWICK_NO_SHELL_REGISTRATION=1 turns it off.

// applications/morwick.desktop and mime/packages/morwick.xml under the data
// home.
std::string DesktopEntryPath();
std::string MimePackagePath();

// The two files' contents for a program path.
std::string DesktopEntryText(const std::string &programPath);
std::string MimePackageText();

// Writes each file only when its content differs from what is there, and
// then refreshes the desktop's caches (when their tools are installed).
// False when a file that needed writing could not be written.
bool RegisterShellFileTypes(const std::string &programPath);
