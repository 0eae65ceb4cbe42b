#pragma once
#include <memory>
#include <optional>
#include <string>
#include "essentials/Containers/array.h"
#include "essentials/Strings/rString.h"
#include "img/viewer/folderTextureList.h"
#include "img/viewer/layerItem.h"
#include "img/viewer/viewerHost.h"
#include "platform/osDirectory.h"

class BackgroundLoad;
class CMorwickDoc;
struct ProcedTexData;
struct ProcedFilterData;

// The filter that a mipmap preview puts into the texture hints.
enum MipmapPreviewKind
{
  MipmapPreviewHints = 0,          // the hints' own filter
  MipmapPreviewFadeOut = 1,
  MipmapPreviewNormalMap = 2,
  MipmapPreviewNormalMapFade = 3,
  MipmapPreviewDefault = 4,
  MipmapPreviewAlphaNoise = 5,
  MipmapPreviewNormalMapNoise = 6,
};

// The procedural generator's modeless dialog as the document owns it; the
// dialog itself lives with the windowed front end.
class ProceduralDialogHandle
{
public:
  virtual ~ProceduralDialogHandle() = default;
  // False once the user has closed it.
  virtual bool IsOpen() const = 0;
  // Closes it when still open.
  virtual void Destroy() = 0;
  virtual void BringToTop() = 0;
};

// The windowed front end's procedural dialogs, as the document opens them.
class ProceduralDialogs
{
public:
  virtual ~ProceduralDialogs() = default;
  // A new modeless generator dialog beside the main window: it opens with
  // the values (its defaults filling what is unset) and runs its Execute on
  // the document.
  virtual std::unique_ptr<ProceduralDialogHandle> CreateGeneratorDialog(CMorwickDoc &doc,
                                                                        const ProcedTexData &values) = 0;
  // The modal filter dialog over data; true when it was accepted (data then
  // holds what it showed). The script file chosen last is handed back also
  // when it is cancelled.
  virtual bool RunFilterDialog(ProcedFilterData &data) = 0;
};

// The viewer's one document: a texture as a list of layers (the mipmap levels
// of the opened file, a generated texture or a chain of mipmap previews). It
// opens and saves through the picture library, offers a reload when the file
// changes on disk, browses the textures of the file's folder and builds
// mipmap previews by the texture hints. Everything it shows or asks goes
// through the host.
//
// Layer pointers stay valid only until the document next changes its layers.
class CMorwickDoc
{
  ViewerHost &_host;
  AutoArray<LayerItem> _layers;
  // The file as it was when opened: what a reload and a save compare with
  // what is on disk now. All zero without a file.
  OsDirectory::EntryState _fileState;
  FolderTextureList _folderList;
  std::unique_ptr<ProceduralDialogHandle> _generatorDialog;
  RString _lastFilterScript;
  RString _lastFilterInitScript; // shown again with the last script; never run
  std::string _lastFilterScriptFile; // where the filter dialog's file prompts start
  ProceduralDialogs *_proceduralDialogs = nullptr;

  // The error of a top level that did not load, reported once the window
  // shows the document as the load left it.
  std::string _loadError;
  // The file being read off the window's thread; null when none is.
  std::unique_ptr<BackgroundLoad> _load;

  std::string _pathName;      // absolute and normalised; empty for an untitled document
  std::string _title;
  bool _modified = false;
  // The layers are a mipmap preview, not the file's own levels: a reload
  // brings those back.
  bool _layersPreviewed = false;

  // Ends a load in progress, then leaves one fresh layer.
  void ResetLayers();
  LayerItem &TakeFreeLayer();
  // Shows the error that the last load left, once.
  void ShowLoadError();
  // A level read from path into the last layer, or a new one: 0 with a
  // picture; else -1, and a layer other than the first is removed again.
  // Colours, when given, were measured as the level was read.
  int PlaceLevel(const char *path, int level, LoadedLevel &&loaded, const LayerColors *colors = nullptr);
  // The start of an open: the status bar names the file, the layers are
  // cleared and the file's stamps taken.
  void BeginOpen(const char *path);
  // The levels read from path, up to the first that failed, with the colours
  // measured as they were read where there are any (see BackgroundLoad);
  // the frame's format lists follow the top level.
  void PlaceLevels(const char *path, std::vector<LoadedLevel> &levels,
                   const std::vector<std::optional<LayerColors>> &colors = {});
  void ShowLoadProgress(const std::string &path, int percent);
  void OpenNeighbour(int step);
  // The document's file on disk is not the one opened (another file, size or
  // stamp, or none where there was one).
  bool FileChangedOnDisk() const;

public:
  explicit CMorwickDoc(ViewerHost &host);
  ~CMorwickDoc();
  CMorwickDoc(const CMorwickDoc &) = delete;
  CMorwickDoc &operator=(const CMorwickDoc &) = delete;

  ViewerHost &Host() const { return _host; }

  // --- layers
  int LayerCount() const { return _layers.Size(); }
  // Null when the index is outside the list.
  LayerItem *GetLayer(int index);
  const LayerItem *GetLayer(int index) const;

  // --- name and state
  const std::string &GetPathName() const { return _pathName; }
  const std::string &GetTitle() const { return _title; }
  // Stores the path absolute and normalised; the title becomes its file
  // name. An empty path makes the document untitled (the title stays).
  void SetPathName(const std::string &path, bool addToRecentFileList = true);
  void SetTitle(const std::string &title);
  bool IsModified() const { return _modified; }
  // The frame's title shows the flag.
  void SetModifiedFlag(bool modified = true);
  int StoredFileSize() const { return static_cast<int>(_fileState.size); }
  // Seconds since 1970 of the last write.
  unsigned StoredFileTimeStamp() const { return static_cast<unsigned>(_fileState.modifiedNs / 1'000'000'000); }
  const AutoArray<RString> &FolderList() const { return _folderList.Files(); }

  // --- the application's roads
  // Opens a file as the current document (the same path loads again from
  // disk): its path becomes the document's and enters the recent-file list,
  // also when its top level fails to load (the document is then shown
  // empty). A modified document is offered for saving first; false when the
  // user cancels, which keeps it. With a host that posts tasks to the
  // window's thread the file is read off it: the document is the file's,
  // empty, until its levels are in; an open, a new document or a generated
  // texture meanwhile ends that load.
  bool OpenDocumentFile(const std::string &path);
  // A file is being read off the window's thread.
  bool IsLoading() const { return _load != nullptr; }
  // Ends that load at once (the window closes); the document stays empty.
  void StopLoad();
  // An empty untitled document.
  bool NewDocument();
  // Asks to save a modified document; false when the user cancels.
  bool SaveModified();

  // --- document operations
  bool OnNewDocument();
  // Loads the levels of the file and keeps what identifies it on disk; always
  // true (a file whose top level fails leaves one empty layer, and its error
  // for the caller to show).
  bool OnOpenDocument(const char *path);
  bool OnSaveDocument(const char *path);
  void OnCloseDocument();
  // Saves under path, or asks for a name when path is null or empty; replace
  // makes the new name the document's.
  bool DoSave(const char *path, bool replace);

  // The mipmap levels 0..11 of a file without touching the path, stamps,
  // views or frame; the result of the last level placed (0, or -1 without a
  // picture). A top level that cannot be read shows "Error loading file
  // '%1'.".
  int LoadAllLevels(const char *path);
  // Leaves one fresh layer, zero stamps, no generator dialog.
  void ClearLayers();
  // The last step of every change of the layers (open, reload, save,
  // preview, generation, filter), once the new layers are in: the views
  // show them, and then the error of a top level that did not load is shown.
  void ShowNewLayers(ViewerHost::ViewUpdate what);
  // Shares a generated picture in a new (or the empty last) layer: 0, or -1
  // without a picture.
  int AddGeneratedLayer(PictureData *picture);

  // Lists the textures of the document's folder, anew only when it has
  // changed since the last look; true when there are any.
  bool ScanFolder();
  void PreviewMipmaps(MipmapPreviewKind kind);

  // --- commands
  void OnFileOpen();
  // Saves over the document's file, or asks for a name when it has none or
  // its extension has no writer. An unchanged document whose file is as it
  // was opened writes nothing.
  void OnFileSave();
  void OnFileSaveAs();
  void OnFileReload();
  // Reload is offered for a document with a file when that file changed on
  // disk, or when a mipmap preview replaced the file's own levels.
  bool OnUpdateFileReload() const;
  // The document's file is on disk as it was when it was opened or saved
  // (the same file, size and stamps).
  bool IsFileAsOpened() const;
  // The first layer holds a picture (what a save writes).
  bool HasPicture() const;
  void OnNextFile();
  void OnPrevFile();
  // Runs a command of the document's table; false when it has none of that id.
  bool OnCommand(int id);
  // The enabled state of a command of the table; false when it has none.
  bool OnUpdateCommand(int id, bool &enabled) const;

  // --- the procedural generator's dialog and the filter's last script
  void SetGeneratorDialog(std::unique_ptr<ProceduralDialogHandle> dialog);
  ProceduralDialogHandle *GeneratorDialog() const { return _generatorDialog.get(); }
  // A dialog the user has closed is forgotten here.
  bool IsProceduralDialogOpen();
  void CloseProceduralDialog();
  const RString &LastFilterScript() const { return _lastFilterScript; }
  void SetLastFilterScript(const RString &script) { _lastFilterScript = script; }
  const RString &LastFilterInitScript() const { return _lastFilterInitScript; }

  // --- the procedural commands (morwickDocProcedural.cpp)
  // The dialogs the commands open; without them (no window) they do nothing.
  void SetProceduralDialogs(ProceduralDialogs *dialogs) { _proceduralDialogs = dialogs; }
  // Opens the generator dialog, or brings an open one to the top.
  void OnProceduralTexture();
  // Runs the filter dialog and then its script on the first layer.
  void OnProceduralFilter();
  // Makes a width x height texture from the script and shows it as the only
  // layer; a failed script (or a size that cannot be made) shows its error
  // and changes nothing. True when the texture was made.
  bool GenerateProcedural(int width, int height, const char *script);
  // Recomputes the first layer's picture from the script; a failed script
  // shows its error and leaves the picture as it was. True on success.
  bool ApplyProceduralFilter(const char *script);
};

// What the procedural operations report their rows to.
struct GenerationProgressContext
{
  ViewerHost *frame;
  CMorwickDoc *doc;
};
// The progress of a generation or filter: "Generating row+1 of rows" in the
// status bar of the context's frame.
void GenerationProgress(int row, int rows, void *context);
