#include "img/viewer/morwickDoc.h"
#include "essentials/Strings/pathNames.h"
#include "img/viewer/backgroundLoad.h"
#include "img/viewer/documentPath.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/formatString.h"
#include "img/viewer/viewerHost.h"

// The deepest mipmap level an open looks for (levels 0 to 11).
static constexpr int MaxOpenLevels = 12;

CMorwickDoc::CMorwickDoc(ViewerHost &host) : _host(host), _title(DocText::Untitled) {}

CMorwickDoc::~CMorwickDoc()
{
  StopLoad();
  CloseProceduralDialog();
}

LayerItem *CMorwickDoc::GetLayer(int index)
{
  return index >= 0 && index < _layers.Size() ? &_layers[index] : nullptr;
}

const LayerItem *CMorwickDoc::GetLayer(int index) const
{
  return index >= 0 && index < _layers.Size() ? &_layers[index] : nullptr;
}

void CMorwickDoc::SetPathName(const std::string &path, bool addToRecentFileList)
{
  if (path.empty())
  {
    _pathName.clear();
    return;
  }
  _pathName = AbsoluteNormalPath(path);
  SetTitle(GetFileName(_pathName.c_str()));
  if (addToRecentFileList) _host.AddToRecentFileList(_pathName);
}

void CMorwickDoc::SetTitle(const std::string &title)
{
  _title = title;
  _host.DocumentTitleChanged(_title, _modified);
}

void CMorwickDoc::SetModifiedFlag(bool modified)
{
  if (modified == _modified) return;
  _modified = modified;
  _host.DocumentTitleChanged(_title, _modified);
}

void CMorwickDoc::ResetLayers()
{
  StopLoad();
  _layers.Clear();
  _layers.Append();
  _layersPreviewed = false;
}

LayerItem &CMorwickDoc::TakeFreeLayer()
{
  if (_layers.IsEmpty() || _layers.Last().IsFilled()) _layers.Append();
  return _layers.Last();
}

int CMorwickDoc::PlaceLevel(const char *path, int level, LoadedLevel &&loaded, const LayerColors *colors)
{
  LayerItem &layer = TakeFreeLayer();
  bool read = colors ? layer.Load(path, level, std::move(loaded), *colors) : layer.Load(path, level, std::move(loaded));
  if (!read && level == 0) _loadError = FormatString2(DocText::ErrorLoading, path, nullptr);
  layer._levelShift = level;
  if (layer.GetPicture())
  {
    layer._filled = true;
    layer._fullWidth = layer._layerWidth << level;
    layer._fullHeight = layer._layerHeight << level;
    return 0;
  }
  // The first layer stays, empty and not filled.
  if (_layers.Size() > 1) _layers.Delete(_layers.Size() - 1);
  return -1;
}

int CMorwickDoc::LoadAllLevels(const char *path)
{
  ClearLayers();
  std::vector<LoadedLevel> levels = ReadFileLevels(path, MaxOpenLevels);
  int result = -1;
  for (int level = 0; level < MaxOpenLevels; ++level) result = PlaceLevel(path, level, std::move(levels[level]));
  ShowLoadError();
  return result;
}

void CMorwickDoc::ShowNewLayers(ViewerHost::ViewUpdate what)
{
  _host.UpdateViews(what);
  ShowLoadError();
}

void CMorwickDoc::ShowLoadError()
{
  if (_loadError.empty()) return;
  std::string message = std::move(_loadError);
  _loadError.clear();
  _host.ShowMessage(message);
}

void CMorwickDoc::ClearLayers()
{
  _fileState = {};
  ResetLayers();
  CloseProceduralDialog();
}

int CMorwickDoc::AddGeneratedLayer(PictureData *picture)
{
  if (!picture) return -1;
  LayerItem &layer = TakeFreeLayer();
  layer.AttachPicture(picture);
  layer._fullWidth = layer._layerWidth;
  layer._fullHeight = layer._layerHeight;
  layer._levelShift = 0;
  layer._filled = true;
  return 0;
}

bool CMorwickDoc::OnNewDocument()
{
  ResetLayers();
  return true;
}

void CMorwickDoc::BeginOpen(const char *path)
{
  // A big texture takes seconds to read: the status bar says what is going on.
  _host.SetStatusText(FormatString2(DocText::Loading, GetFileName(path), nullptr));
  ClearLayers();
  // Taken after the layers are cleared (which zeroes them), so that a file
  // just opened does not offer a reload; kept also when its top level fails,
  // so that the reload is offered once that file changes on disk.
  OsDirectory::ReadFileState(path, _fileState);
}

void CMorwickDoc::PlaceLevels(const char *path, std::vector<LoadedLevel> &levels,
                              const std::vector<std::optional<LayerColors>> &colors)
{
  // A read that ran out of memory has no levels: its top level failed.
  LoadedLevel failed;
  for (int level = 0; level < MaxOpenLevels; ++level)
  {
    const size_t at = static_cast<size_t>(level);
    LoadedLevel &read = at < levels.size() ? levels[at] : failed;
    const LayerColors *measured = at < colors.size() && colors[at] ? &*colors[at] : nullptr;
    if (PlaceLevel(path, level, std::move(read), measured) < 0) break;
  }
  _host.SelectSourceFormat(_layers[0].GetSourceFormat());
  _host.SetStatusText(DocText::Ready);
}

void CMorwickDoc::ShowLoadProgress(const std::string &path, int percent)
{
  _host.SetStatusText(
    FormatString2(DocText::LoadingPercent, GetFileName(path.c_str()), std::to_string(percent).c_str()));
}

bool CMorwickDoc::OnOpenDocument(const char *path)
{
  WaitCursor wait(_host);
  BeginOpen(path);
  // All levels in one pass of the file, each decoded once.
  std::vector<LoadedLevel> levels = ReadFileLevels(path, MaxOpenLevels);
  PlaceLevels(path, levels);
  return true;
}

void CMorwickDoc::OnCloseDocument() { ClearLayers(); }

void CMorwickDoc::StopLoad() { _load.reset(); }

bool CMorwickDoc::OpenDocumentFile(const std::string &path)
{
  // Taken first: saving the document may change the list the path comes from.
  std::string full = AbsoluteNormalPath(path);
  if (!SaveModified()) return false;
  // A file whose top level fails is the document all the same, shown empty:
  // its name, its folder and its stamps are what the frame speaks of, and
  // the window shows it so before the error is reported.
  if (!_host.PostsToWindowThread())
  {
    OnOpenDocument(full.c_str());
    SetModifiedFlag(false);
    SetPathName(full, true);
    ShowNewLayers(ViewerHost::ViewUpdate::Opened);
    return true;
  }
  // Read off the window's thread: meanwhile the document is the file's,
  // empty, and the window shows it so, alive.
  BeginOpen(full.c_str());
  SetModifiedFlag(false);
  SetPathName(full, true);
  _host.UpdateViews(ViewerHost::ViewUpdate::Loading);
  _load = std::make_unique<BackgroundLoad>(
    _host, full, MaxOpenLevels, [this, full](int percent) { ShowLoadProgress(full, percent); },
    [this, full](std::vector<LoadedLevel> &levels, const std::vector<std::optional<LayerColors>> &colors) {
      _load.reset();
      PlaceLevels(full.c_str(), levels, colors);
      ShowNewLayers(ViewerHost::ViewUpdate::Opened);
    });
  return true;
}

bool CMorwickDoc::NewDocument()
{
  if (!SaveModified() || !OnNewDocument()) return false;
  _fileState = {};
  SetModifiedFlag(false);
  SetPathName(std::string(), false);
  SetTitle(DocText::Untitled);
  ShowNewLayers(ViewerHost::ViewUpdate::Opened);
  return true;
}

void CMorwickDoc::SetGeneratorDialog(std::unique_ptr<ProceduralDialogHandle> dialog)
{
  CloseProceduralDialog();
  _generatorDialog = std::move(dialog);
}

bool CMorwickDoc::IsProceduralDialogOpen()
{
  if (!_generatorDialog) return false;
  if (_generatorDialog->IsOpen()) return true;
  _generatorDialog.reset();
  return false;
}

void CMorwickDoc::CloseProceduralDialog()
{
  if (!_generatorDialog) return;
  if (_generatorDialog->IsOpen()) _generatorDialog->Destroy();
  _generatorDialog.reset();
}
