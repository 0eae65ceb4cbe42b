/*
 * Carries out the document's file commands and tells the frame which of them are enabled. Open and
 * reload both end in OpenDocumentFile, so both offer to save a modified document first. The
 * enabled state of reload rests on comparing the stamps kept at opening with those on disk now.
 * The two switches cover the same ids, so a new command needs a case in each.
 */
#include "img/viewer/documentPath.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/viewerHost.h"

void CMorwickDoc::OnFileOpen()
{
  ViewerHost::FilePrompt prompt;
  prompt.open = true;
  prompt.defaultExtension = DocText::OpenDefaultExtension;
  prompt.filter = DocText::OpenFilter;
  prompt.fileMustExist = true;
  prompt.initialFolder = FolderPart(_pathName);
  std::string path;
  if (_host.PromptFileName(prompt, path)) OpenDocumentFile(path);
}

void CMorwickDoc::OnFileReload()
{
  if (!_pathName.empty()) OpenDocumentFile(_pathName);
}

// Both callers rule out an empty path before they ask.
bool CMorwickDoc::FileChangedOnDisk() const
{
  // A file replaced by another of the same size within the same second is
  // told by its inode and the nanoseconds of its stamps.
  OsDirectory::EntryState now;
  OsDirectory::ReadFileState(_pathName.c_str(), now);
  return !(now == _fileState);
}

bool CMorwickDoc::IsFileAsOpened() const
{
  // An all-zero state means no file was recorded, so it is refused before the disk is compared.
  return !_pathName.empty() && !(_fileState == OsDirectory::EntryState{}) && !FileChangedOnDisk();
}

bool CMorwickDoc::HasPicture() const { return !_layers.IsEmpty() && _layers[0].GetPicture(); }

bool CMorwickDoc::OnUpdateFileReload() const
{
  // After a preview the disk is not looked at.
  return !_pathName.empty() && (_layersPreviewed || FileChangedOnDisk());
}

// True means the id was known, not that the command succeeded; the enabled state is not checked
// here.
bool CMorwickDoc::OnCommand(int id)
{
  switch (id)
  {
  case IdFileOpen: OnFileOpen(); return true;
  case IdFileSave: OnFileSave(); return true;
  case IdFileSaveAs: OnFileSaveAs(); return true;
  case IdFileReload: OnFileReload(); return true;
  case IdFileNext: OnNextFile(); return true;
  case IdFilePrev: OnPrevFile(); return true;
  case IdProceduralTexture: OnProceduralTexture(); return true;
  case IdProceduralFilter: OnProceduralFilter(); return true;
  default: return false;
  }
}

bool CMorwickDoc::OnUpdateCommand(int id, bool &enabled) const
{
  switch (id)
  {
  // Without a picture there is nothing to save.
  case IdFileSave:
  case IdFileSaveAs: enabled = HasPicture(); return true;
  case IdFileOpen:
  case IdFileNext:
  case IdFilePrev:
  case IdProceduralTexture:
  case IdProceduralFilter: enabled = true; return true;
  case IdFileReload: enabled = OnUpdateFileReload(); return true;
  // For an unknown id, enabled keeps the caller's value.
  default: return false;
  }
}
