#include <cstring>
#include "essentials/Strings/pathNames.h"
#include "img/viewer/documentPath.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/formatString.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/viewerHost.h"

namespace
{
void ReportSaveError(ViewerHost &host, const char *path)
{
  host.ShowMessage(FormatString2(DocText::ErrorSaving, GetFileName(path), nullptr));
}

// The document type's first extension (".paa").
std::string DocumentExtension()
{
  std::string ext = DocText::FilterExtensions;
  return ext.substr(0, ext.find(';'));
}

// An untitled document's proposed name: the title up to the first character
// that a file name should not have, with the document type's extension.
std::string ProposedName(const std::string &title)
{
  return title.substr(0, title.find_first_of(" #%;/\\")) + DocumentExtension();
}

// A name whose extension has no writer (a .dds or .jpg opened) could not be
// saved: the document type's extension takes the place of its own.
std::string WritableName(const std::string &name)
{
  if (HasPictureWriter(name.c_str())) return name;
  size_t extension = name.size() - strlen(GetFileNameExtension(name.c_str()));
  return name.substr(0, extension) + DocumentExtension();
}
} // namespace

bool CMorwickDoc::OnSaveDocument(const char *path)
{
  const LayerItem *first = GetLayer(0);
  const PictureData *picture = first ? first->GetPicture() : nullptr;
  // A document without a picture has nothing to write: that is a failed
  // save, not a successful one.
  if (!picture)
  {
    ReportSaveError(_host, path);
    return false;
  }
  // Saving changes the picture it writes (the writer halves it level by
  // level), so the document's own picture stays untouched.
  Picture copy(*picture);
  if (copy.Save(path) < 0)
  {
    ReportSaveError(_host, path);
    return false;
  }
  SetModifiedFlag(false);
  // Show what was written.
  OnOpenDocument(path);
  ShowNewLayers(ViewerHost::ViewUpdate::Changed);
  return true;
}

bool CMorwickDoc::DoSave(const char *path, bool replace)
{
  std::string name = path ? path : "";
  if (name.empty())
  {
    name = _pathName;
    if (replace && name.empty()) name = ProposedName(_title);
    else if (!name.empty()) name = WritableName(name);
    ViewerHost::FilePrompt prompt;
    prompt.open = false;
    prompt.title = replace ? DocText::SaveAsTitle : DocText::SaveCopyTitle;
    prompt.defaultExtension = DocText::OpenDefaultExtension;
    prompt.initialName = name;
    prompt.initialFolder = FolderPart(_pathName);
    prompt.filter = DocText::SaveFilter;
    prompt.pathMustExist = true;
    if (!_host.PromptFileName(prompt, name)) return false;
  }
  name = AbsoluteNormalPath(name);
  {
    WaitCursor wait(_host);
    // The writers go through a temporary file, so a failed save leaves
    // whatever was under the name before; nothing is deleted here.
    if (!OnSaveDocument(name.c_str())) return false;
  }
  if (replace) SetPathName(name, true);
  return true;
}

void CMorwickDoc::OnFileSave()
{
  // Without a writer for the extension (a .dds or .jpg opened), the bytes
  // would be another format's: ask for a name instead.
  if (_pathName.empty() || !HasPictureWriter(_pathName.c_str()))
  {
    DoSave(nullptr, true);
    return;
  }
  // An unchanged document whose file is on disk as it was opened or saved:
  // the file holds what is shown. Writing it again would only encode it
  // anew, drifting a lossy format and replacing the levels it holds with a
  // fresh chain.
  if (!_modified && IsFileAsOpened()) return;
  DoSave(_pathName.c_str(), true);
}

void CMorwickDoc::OnFileSaveAs() { DoSave(nullptr, true); }

bool CMorwickDoc::SaveModified()
{
  if (!_modified) return true;
  std::string name = _title.empty() ? std::string(DocText::Untitled) : _title;
  switch (_host.AskYesNoCancel(FormatString2(DocText::AskToSave, name.c_str(), nullptr)))
  {
  case ViewerHost::Answer::Yes:
    OnFileSave();
    return !_modified;
  case ViewerHost::Answer::No: return true;
  default: return false;
  }
}
