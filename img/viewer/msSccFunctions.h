#pragma once
#include "img/viewer/sccFunctions.h"
#include "img/viewer/sccProvider.h"
#include "platform/dynamicLibrary.h"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Size of the buffer that FormatSccText writes, terminating NUL included.
constexpr size_t SccTextSize = 300;

// printf into a buffer of SccTextSize bytes. Answers the length, or -1 when
// the text and its NUL do not fit.
int FormatSccText(char *buffer, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The machine registry as the connection reads it: a value of a key path
// such as "HKEY_LOCAL_MACHINE\SOFTWARE\SourceCodeControlProvider".
using SccRegistryReader =
    std::function<bool(const char *keyPath, const char *valueName, std::string &value)>;
// An error message box without owner window: caption and text.
using SccMessageBox = std::function<void(const char *caption, const char *text)>;

// The connection to the provider library that the machine registry names:
// HKEY_LOCAL_MACHINE\SOFTWARE\SourceCodeControlProvider "ProviderRegKey" is
// the key whose "SCCServerPath" is the library's path. Opening a project
// loads the library, initialises the provider and opens the project;
// closing undoes all three, so a library is held exactly while a project is
// open.
class MsSccFunctions : public SccFunctions
{
public:
  static constexpr const char *ErrorCaption = "Error";
  static constexpr const char *CannotLoadText = "The dynamic library can not load.";
  static constexpr const char *MissingEntryText = "Some functions can not load from dll library.";

  // By default: dlopen, the machine registry of the INI files, and messages
  // on standard error.
  explicit MsSccFunctions(DynamicLibraries &libraries = SystemDynamicLibraries(),
                          SccRegistryReader registry = {}, SccMessageBox messageBox = {});
  ~MsSccFunctions() override;
  MsSccFunctions(const MsSccFunctions &) = delete;
  MsSccFunctions &operator=(const MsSccFunctions &) = delete;

  // The window plugs in its own message box.
  void SetMessageBox(SccMessageBox messageBox);

  int Open(const char *auxPath, const char *project, const char *localPath, void *window,
           const char *user) override;
  int Close() override;
  bool IsOpen() const override { return _open; }
  bool ReachedProvider() const override { return _reachedProvider; }
  int ChooseProject() override;

  int GetFiles(const char *const *files, int count) override;
  int GetFile(const char *file) override;
  int CheckoutFiles(const char *const *files, int count, const char *comment) override;
  int CheckoutFile(const char *file, const char *comment) override;
  int CheckinFiles(const char *const *files, int count, const char *comment) override;
  int CheckinFile(const char *file, const char *comment) override;
  int UncheckoutFiles(const char *const *files, int count) override;
  int UncheckoutFile(const char *file) override;
  int AddFiles(const char *const *files, int count, const char *comment) override;
  int AddFile(const char *file, const char *comment) override;
  int RemoveFiles(const char *const *files, int count, const char *comment) override;
  int RemoveFile(const char *file, const char *comment) override;
  int Diff(const char *file) override;
  int HistoryFiles(const char *const *files, int count) override;
  int HistoryFile(const char *file) override;
  int Properties(const char *file) override;
  // Gets a folder, with its subfolders when recursive.
  int GetFolder(const char *path, bool recursive);

  int QueryStatus(const char *file) override;
  bool IsControlled(const char *file) override;
  bool IsCheckedOut(const char *file) override;
  bool IsDeleted(const char *file) override;

  const char *GetUserName() const override { return _userName; }
  // The project name as the provider knows it, between double quotes.
  const char *GetProjectName() const override { return _projectName; }
  const char *GetLocalPath() const override { return _localPath; }
  const char *GetServerPath() const override { return _auxPath; }

private:
  struct EntryPoints
  {
    SccInitializeFn *initialize = nullptr;
    SccOpenProjectFn *openProject = nullptr;
    SccUninitializeFn *uninitialize = nullptr;
    SccCloseProjectFn *closeProject = nullptr;
    SccGetProjPathFn *getProjPath = nullptr;
    SccGetFn *get = nullptr;
    SccCheckoutFn *checkout = nullptr;
    SccCheckinFn *checkin = nullptr;
    SccUncheckoutFn *uncheckout = nullptr;
    SccAddFn *add = nullptr;
    SccRemoveFn *remove = nullptr;
    SccDiffFn *diff = nullptr;
    SccHistoryFn *history = nullptr;
    SccPropertiesFn *properties = nullptr;
    SccQueryInfoFn *queryInfo = nullptr;
  };

  bool FindProviderDll();
  bool FindEntryPoints();
  int LoadProvider(void *window);
  int InitializeProvider();
  int UnloadProvider();
  bool ReleaseLibrary();
  int CloseProject();
  int OpenProjectByNames(const char *user, const char *project, const char *localPath,
                         const char *auxPath);
  int QuoteProjectName();

  void *_library = nullptr;
  char _libraryPath[SCC_PATH_SIZE] = {};
  void *_context = nullptr;
  void *_window = nullptr;
  char _providerName[SCC_NAME_SIZE] = {};
  int32_t _capabilities = 0;
  char _auxPathLabel[SCC_AUX_LABEL_SIZE] = {};
  int32_t _checkoutCommentLength = 0;
  int32_t _commentLength = 0;
  char _userName[SCC_USER_SIZE] = {};
  char _projectName[SCC_PATH_SIZE] = {};
  char _localPath[SCC_PATH_SIZE] = {};
  char _auxPath[SCC_PATH_SIZE] = {};
  int32_t _newProject = 0;
  bool _open = false;
  bool _reachedProvider = false; // by the last Open

  EntryPoints _entries;
  DynamicLibraries &_libraries;
  SccRegistryReader _registry;
  SccMessageBox _messageBox;
};
