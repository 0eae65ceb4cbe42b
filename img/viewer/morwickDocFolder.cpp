#include "essentials/Strings/charTests.h"
#include "essentials/Strings/pathNames.h"
#include "img/viewer/documentPath.h"
#include "img/viewer/morwickDoc.h"
#include "platform/osDirectory.h"
#include <cstring>

int CompareFileNamesByExtension(const RString *a, const RString *b)
{
  if (int byExt = AsciiCompareNoCase(GetFileNameExtension(*a), GetFileNameExtension(*b))) return byExt;
  if (int byPath = AsciiCompareNoCase(*a, *b)) return byPath;
  // Names that differ only in case are different files here: keep a fixed order.
  return strcmp(*a, *b);
}

bool CMorwickDoc::ScanFolder()
{
  // Listed anew every time, so that files that appeared or vanished since
  // the last look are seen.
  _folderList.Clear();
  if (_pathName.empty()) return false;
  std::string folder = FolderPart(_pathName);
  OsDirectory::List(folder.c_str(), [&](const char *name, OsDirectory::EntryKind kind) {
    // Only regular files (or links to them) are textures; folders, FIFOs and
    // devices with a texture's name are passed over.
    if (kind == OsDirectory::EntryKind::File && HasExtensionOf(name, {".tga", ".paa", ".pac", ".dds", ".png"}))
      _folderList.Add(RString((folder + name).c_str()));
  });
  _folderList.QSort(CompareFileNamesByExtension);
  return !_folderList.IsEmpty();
}

void CMorwickDoc::OpenNeighbour(int step)
{
  if (!ScanFolder()) return;
  int count = _folderList.Size();
  RString anchor(_pathName.c_str());
  // Where the anchor stands in the sorted list: its index, or (when the file
  // has vanished) the place it would take.
  int place = 0;
  while (place < count && CompareFileNamesByExtension(&_folderList[place], &anchor) < 0) ++place;
  bool found = place < count && _folderList[place] == anchor;
  int target;
  if (step > 0) target = found ? place + 1 : place;
  else target = place - 1;
  target = (target % count + count) % count;
  std::string path = _folderList[target].Data();
  OpenDocumentFile(path);
}

void CMorwickDoc::OnNextFile() { OpenNeighbour(+1); }

void CMorwickDoc::OnPrevFile() { OpenNeighbour(-1); }
