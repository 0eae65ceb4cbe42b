#include "img/viewer/folderTextureList.h"
#include <algorithm>
#include <cstring>
#include "essentials/Strings/charTests.h"
#include "essentials/Strings/pathNames.h"
#include "img/viewer/documentPath.h"

namespace
{
// A change right after a look may fall within the same tick of the file
// system's clock and leave the folder's time stamps as they were; the
// coarsest stamps in use (FAT's) step by two seconds. A list is kept only for
// a folder that was quiet for longer than that before it was listed.
const int64_t QuietNs = 2'000'000'000;
} // namespace

int CompareFileNamesByExtension(const RString *a, const RString *b)
{
  if (int byExt = AsciiCompareNoCase(GetFileNameExtension(*a), GetFileNameExtension(*b))) return byExt;
  if (int byPath = AsciiCompareNoCase(*a, *b)) return byPath;
  // Names that differ only in case are different files here: keep a fixed order.
  return strcmp(*a, *b);
}

void FolderTextureList::Update(const std::string &folder)
{
  int64_t now = _now();
  OsDirectory::EntryState state;
  bool known = OsDirectory::ReadFolderState(folder.c_str(), state);
  if (_kept && known && folder == _folder && state == _state) return;
  _files.Clear();
  _folder = folder;
  _state = state;
  _kept = known && std::max(state.modifiedNs, state.changedNs) + QuietNs < now;
  // The extension is tested first, so that the other files of the folder
  // cost nothing but their names.
  OsDirectory::ListWanted(
    folder.c_str(), [](const char *name) { return HasExtensionOf(name, {".tga", ".paa", ".pac", ".dds", ".png"}); },
    [&](const char *name, OsDirectory::EntryKind kind, bool isLink) {
      // Only regular files (or links to them) are textures; folders, FIFOs
      // and devices with a texture's name are passed over. Where a link
      // leads may change without its folder changing, so a folder with
      // texture links is listed again at every look.
      if (isLink) _kept = false;
      if (kind == OsDirectory::EntryKind::File) _files.Add(RString((folder + name).c_str()));
    });
  _files.QSort(CompareFileNamesByExtension);
}

void FolderTextureList::Clear()
{
  _files.Clear();
  _folder.clear();
  _kept = false;
}
