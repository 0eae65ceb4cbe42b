/*
 * Handles document paths as text; only the current folder is asked of the system.
 * AbsoluteNormalPath rebuilds a path from its components, and HasPictureWriter rests on the
 * extension test of HasExtensionOf.
 */
#include "img/viewer/documentPath.h"
#include "essentials/Strings/charTests.h"
#include "essentials/Strings/pathNames.h"
#include <filesystem>
#include <vector>

std::string AbsoluteNormalPath(const std::string &path)
{
  std::string text = path;
  for (char &c : text)
    if (c == '\\') c = '/';
  if (text.empty() || text[0] != '/')
  {
    // With an error_code a failed lookup does not throw but gives an empty cwd, and the path then
    // starts at the root.
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    text = cwd + "/" + text;
  }
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= text.size())
  {
    size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(at, end - at);
    if (part == "..")
    {
      // A ".." at the root is dropped: "/a/../../b" becomes "/b".
      if (!parts.empty()) parts.pop_back();
    }
    else if (!part.empty() && part != ".")
      parts.push_back(part);
    at = end + 1;
  }
  std::string out;
  for (const std::string &part : parts) out += "/" + part;
  // No components left means the root itself, which the loop would give as empty text.
  return out.empty() ? "/" : out;
}

std::string FolderPart(const std::string &path)
{
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool HasExtensionOf(const char *path, std::initializer_list<const char *> extensions)
{
  const char *ext = GetFileNameExtension(path);
  for (const char *known : extensions)
    if (AsciiCompareNoCase(ext, known) == 0) return true;
  return false;
}

bool HasPictureWriter(const char *path) { return HasExtensionOf(path, {".paa", ".pac", ".tga", ".png"}); }
