#include "img/viewer/documentPath.h"
#include "img/viewer/morwickDoc.h"

bool CMorwickDoc::ScanFolder()
{
  if (_pathName.empty())
  {
    _folderList.Clear();
    return false;
  }
  _folderList.Update(FolderPart(_pathName));
  return !_folderList.Files().IsEmpty();
}

void CMorwickDoc::OpenNeighbour(int step)
{
  if (!ScanFolder()) return;
  const AutoArray<RString> &files = _folderList.Files();
  int count = files.Size();
  RString anchor(_pathName.c_str());
  // Where the anchor stands in the sorted list: its index, or (when the file
  // has vanished) the place it would take.
  int place = 0;
  while (place < count && CompareFileNamesByExtension(&files[place], &anchor) < 0) ++place;
  bool found = place < count && files[place] == anchor;
  int target;
  if (step > 0) target = found ? place + 1 : place;
  else target = place - 1;
  target = (target % count + count) % count;
  std::string path = files[target].Data();
  OpenDocumentFile(path);
}

void CMorwickDoc::OnNextFile() { OpenNeighbour(+1); }

void CMorwickDoc::OnPrevFile() { OpenNeighbour(-1); }
