/*
 * Connects to a source control provider, a shared library found through the machine registry, and
 * forwards file operations to its entry points. Open runs LoadProvider, which finds, loads and
 * initialises the library, and then OpenProjectByNames; Close goes the other way. The provider
 * receives the address of _context during initialisation, and later calls hand that context back.
 * The file operations answer SccNotOpen and the status query -1 while _open is false, because the
 * entry pointers are null without a library.
 */
#include "img/viewer/msSccFunctions.h"
#include "platform/registry.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

int FormatSccText(char *buffer, const char *format, ...)
{
  va_list args;
  va_start(args, format);
  // vsnprintf answers the length the full text needs, even when it cuts the text: 299 characters
  // still fit with the NUL, 300 give -1. The buffer then holds a cut text, so callers must check
  // the result.
  int length = vsnprintf(buffer, SccTextSize, format, args);
  va_end(args);
  return length < 0 || static_cast<size_t>(length) >= SccTextSize ? -1 : length;
}

namespace
{
const char *ProviderKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\SourceCodeControlProvider";
// Registry buffers, terminating NUL included.
constexpr size_t ProviderKeySize = 256;
constexpr size_t ServerPathSize = SCC_PATH_SIZE - 1;

// Copies a name of the caller into a buffer of the given size; false when
// it does not fit with its NUL.
template <size_t Size> bool CopyName(char (&buffer)[Size], const char *name)
{
  size_t length = strlen(name);
  if (length >= Size) return false;
  memcpy(buffer, name, length + 1);
  return true;
}

// A provider that fills a whole buffer still leaves a C string behind.
template <size_t Size> void Terminate(char (&buffer)[Size]) { buffer[Size - 1] = 0; }

const char *OrEmpty(const char *text) { return text ? text : ""; }
} // namespace

MsSccFunctions::MsSccFunctions(DynamicLibraries &libraries, SccRegistryReader registry,
                               SccMessageBox messageBox)
    : _libraries(libraries), _registry(registry ? std::move(registry) : ReadMachineRegistryValue)
{
  SetMessageBox(std::move(messageBox));
}

MsSccFunctions::~MsSccFunctions() { Close(); }

// An empty function selects the message on standard error, so _messageBox can be called without a
// test.
void MsSccFunctions::SetMessageBox(SccMessageBox messageBox)
{
  if (messageBox) _messageBox = std::move(messageBox);
  else _messageBox = [](const char *, const char *text) { fprintf(stderr, "%s\n", text); };
}

// Takes two lookups: the first value names a key below HKEY_LOCAL_MACHINE, and that key holds the
// library's path. A value beyond its limit counts as not found rather than being cut, and
// _libraryPath changes only on success.
bool MsSccFunctions::FindProviderDll()
{
  std::string key, path;
  if (!_registry(ProviderKey, "ProviderRegKey", key) || key.size() >= ProviderKeySize)
    return false;
  std::string keyPath = "HKEY_LOCAL_MACHINE\\" + key;
  if (!_registry(keyPath.c_str(), "SCCServerPath", path) || path.size() >= ServerPathSize)
    return false;
  memcpy(_libraryPath, path.c_str(), path.size() + 1);
  return true;
}

// Stops at the first missing name, which can leave the table partly filled; LoadProvider then
// resets it through ReleaseLibrary.
bool MsSccFunctions::FindEntryPoints()
{
  auto find = [this](const char *name, auto *&entry) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(
        _libraries.FindSymbol(_library, name));
    return entry != nullptr;
  };
  EntryPoints &e = _entries;
  return find("SccInitialize", e.initialize) && find("SccOpenProject", e.openProject) &&
         find("SccUninitialize", e.uninitialize) && find("SccCloseProject", e.closeProject) &&
         find("SccGetProjPath", e.getProjPath) && find("SccGet", e.get) &&
         find("SccCheckout", e.checkout) && find("SccCheckin", e.checkin) &&
         find("SccUncheckout", e.uncheckout) && find("SccAdd", e.add) &&
         find("SccRemove", e.remove) && find("SccDiff", e.diff) &&
         find("SccHistory", e.history) && find("SccProperties", e.properties) &&
         find("SccQueryInfo", e.queryInfo);
}

// Returns 0 with the library loaded and initialised, or an error with no library held. A failed
// registry lookup is reported by its code alone; a failed load or a missing entry point also shows
// a message box.
int MsSccFunctions::LoadProvider(void *window)
{
  if (!FindProviderDll()) return SccNoProvider;
  _library = _libraries.Load(_libraryPath);
  if (!_library)
  {
    _messageBox(ErrorCaption, CannotLoadText);
    return SccCannotLoadLibrary;
  }
  if (!FindEntryPoints())
  {
    _messageBox(ErrorCaption, MissingEntryText);
    ReleaseLibrary();
    return SccMissingEntryPoint;
  }
  _window = window;
  int result = InitializeProvider();
  // A provider that failed to initialise has nothing to uninitialise.
  if (result != 0) ReleaseLibrary();
  return result;
}

int MsSccFunctions::InitializeProvider()
{
  // Emptied first, so a provider that writes neither text leaves empty strings and not those of an
  // earlier connection.
  _providerName[0] = 0;
  _auxPathLabel[0] = 0;
  int result = _entries.initialize(&_context, _window, "", _providerName, &_capabilities,
                                   _auxPathLabel, &_checkoutCommentLength, &_commentLength);
  Terminate(_providerName);
  Terminate(_auxPathLabel);
  return result;
}

// Clears the entry points and the context along with the handle, since they belong to the freed
// library. UnloadProvider and Open take a null _library to mean that nothing is loaded.
bool MsSccFunctions::ReleaseLibrary()
{
  bool freed = _libraries.Free(_library);
  _library = nullptr;
  _entries = EntryPoints();
  _context = nullptr;
  return freed;
}

int MsSccFunctions::UnloadProvider()
{
  // Lets Close run repeatedly, or after a failed Open, without calling a null entry point.
  if (!_library) return 0;
  int result = _entries.uninitialize(_context);
  // The library goes even when the provider refused to uninitialise, so the
  // next open starts afresh.
  bool freed = ReleaseLibrary();
  // The provider's own error takes precedence over a failed free.
  if (result == 0 && !freed) result = SccCannotFreeLibrary;
  return result;
}

int MsSccFunctions::CloseProject() { return _entries.closeProject(_context); }

// Rewrites _projectName in place into a quoted name that starts at the root: abc, /abc and "abc"
// all become "$/abc", while $/abc only gains the quotes. Names under two characters are refused.
int MsSccFunctions::QuoteProjectName()
{
  size_t length = strlen(_projectName);
  if (length < 2) return SccProjectNameTooShort;
  char text[SccTextSize];
  if (FormatSccText(text, "%s%s%s", _projectName[0] == '"' ? "" : "\"", _projectName,
                    _projectName[length - 1] == '"' ? "" : "\"") < 0)
    return SccNameTooLong;
  // The quotes make the text at least two characters long, so text[2] is
  // the NUL at worst.
  if (text[1] == '\\' || text[1] == '/') memmove(text + 1, text + 2, strlen(text + 1));
  if (text[1] != '$' && text[2] != '/')
  {
    char rooted[SccTextSize];
    if (FormatSccText(rooted, "\"$/%s", text + 1) < 0) return SccNameTooLong;
    memcpy(text, rooted, strlen(rooted) + 1);
  }
  memcpy(_projectName, text, strlen(text) + 1);
  return 0;
}

// Copies the names into members, which the provider's dialog call can fill in and the getters show
// afterwards. A null user becomes an empty name, while a null project, local path or server path
// leads to that dialog. A name that does not fit returns an error before the provider sees any of
// them.
int MsSccFunctions::OpenProjectByNames(const char *user, const char *project,
                                       const char *localPath, const char *auxPath)
{
  _newProject = 0;
  if (!user) _userName[0] = 0;
  else if (!CopyName(_userName, user)) return SccUserNameTooLong;

  bool ask = false;
  if (!project)
  {
    _projectName[0] = 0;
    ask = true;
  }
  else
  {
    if (!CopyName(_projectName, project)) return SccNameTooLong;
    int result = QuoteProjectName();
    if (result != 0) return result;
  }
  if (!localPath)
  {
    _localPath[0] = 0;
    ask = true;
  }
  else if (!CopyName(_localPath, localPath)) return SccNameTooLong;
  if (!auxPath) ask = true;
  else if (!CopyName(_auxPath, auxPath)) return SccNameTooLong;

  if (ask)
  {
    // The provider shows its own project dialog.
    _auxPath[0] = 0;
    int result = _entries.getProjPath(_context, _window, _userName, _projectName, _localPath,
                                      _auxPath, localPath == nullptr, &_newProject);
    // The buffers now hold what the provider left there, and both openProject and the getters read
    // them as C strings.
    Terminate(_userName);
    Terminate(_projectName);
    Terminate(_localPath);
    Terminate(_auxPath);
    if (result != 0) return result;
  }
  int result = _entries.openProject(_context, _window, _userName, _projectName, _localPath,
                                    _auxPath, "", nullptr, SCC_OPEN_SILENT);
  if (result == 0) _open = true;
  return result;
}

int MsSccFunctions::Open(const char *auxPath, const char *project, const char *localPath,
                         void *window, const char *user)
{
  if (_open || _library) Close();
  // Stays false when loading or initialising fails, so ReachedProvider tells those failures from a
  // refused name or project.
  _reachedProvider = false;
  int result = LoadProvider(window);
  if (result != 0) return result;
  _reachedProvider = true;
  // Success sets the open flag; a project that failed to open leaves
  // nothing loaded.
  result = OpenProjectByNames(user, project, localPath, auxPath);
  if (result != 0) UnloadProvider();
  return result;
}

// The project is closed before the provider is uninitialised and its library freed, as each step
// calls into what the next one takes away. The result is that of UnloadProvider, which is 0 when
// nothing was loaded.
int MsSccFunctions::Close()
{
  if (_open) CloseProject();
  int result = UnloadProvider();
  _open = false;
  return result;
}

// With all names null, OpenProjectByNames goes through the provider's project dialog.
int MsSccFunctions::ChooseProject()
{
  if (_open) Close();
  return Open(nullptr, nullptr, nullptr, nullptr, nullptr);
}

int MsSccFunctions::GetFiles(const char *const *files, int count)
{
  if (!_open) return SccNotOpen;
  return _entries.get(_context, _window, count, files, 0, nullptr);
}

int MsSccFunctions::GetFile(const char *file) { return GetFiles(&file, 1); }

int MsSccFunctions::GetFolder(const char *path, bool recursive)
{
  if (!_open) return SccNotOpen;
  int options = SCC_GET_FOLDER | (recursive ? SCC_GET_RECURSIVE : 0);
  return _entries.get(_context, _window, 1, &path, options, nullptr);
}

int MsSccFunctions::CheckoutFiles(const char *const *files, int count, const char *comment)
{
  if (!_open) return SccNotOpen;
  // OrEmpty turns a missing comment into an empty string, so the provider is not handed a null.
  return _entries.checkout(_context, _window, count, files, OrEmpty(comment), 0, nullptr);
}

int MsSccFunctions::CheckoutFile(const char *file, const char *comment)
{
  return CheckoutFiles(&file, 1, comment);
}

int MsSccFunctions::CheckinFiles(const char *const *files, int count, const char *comment)
{
  if (!_open) return SccNotOpen;
  return _entries.checkin(_context, _window, count, files, OrEmpty(comment), 0, nullptr);
}

int MsSccFunctions::CheckinFile(const char *file, const char *comment)
{
  return CheckinFiles(&file, 1, comment);
}

int MsSccFunctions::UncheckoutFiles(const char *const *files, int count)
{
  if (!_open) return SccNotOpen;
  return _entries.uncheckout(_context, _window, count, files, 0, nullptr);
}

int MsSccFunctions::UncheckoutFile(const char *file) { return UncheckoutFiles(&file, 1); }

int MsSccFunctions::AddFiles(const char *const *files, int count, const char *comment)
{
  if (!_open) return SccNotOpen;
  // This entry point takes one option per file, not a single value for the call, so the list is as
  // long as count. A negative count gives an empty list instead of a huge allocation.
  std::vector<int32_t> options(count > 0 ? count : 0, 0);
  return _entries.add(_context, _window, count, files, OrEmpty(comment), options.data(),
                      nullptr);
}

int MsSccFunctions::AddFile(const char *file, const char *comment)
{
  return AddFiles(&file, 1, comment);
}

int MsSccFunctions::RemoveFiles(const char *const *files, int count, const char *comment)
{
  if (!_open) return SccNotOpen;
  return _entries.remove(_context, _window, count, files, OrEmpty(comment), 0, nullptr);
}

int MsSccFunctions::RemoveFile(const char *file, const char *comment)
{
  return RemoveFiles(&file, 1, comment);
}

int MsSccFunctions::Diff(const char *file)
{
  if (!_open) return SccNotOpen;
  return _entries.diff(_context, _window, file, 0, nullptr);
}

int MsSccFunctions::HistoryFiles(const char *const *files, int count)
{
  if (!_open) return SccNotOpen;
  return _entries.history(_context, _window, count, files, 0, nullptr);
}

int MsSccFunctions::HistoryFile(const char *file) { return HistoryFiles(&file, 1); }

int MsSccFunctions::Properties(const char *file)
{
  if (!_open) return SccNotOpen;
  return _entries.properties(_context, _window, file);
}

// Returns the provider's status bits, or -1 when no project is open or the query fails.
int MsSccFunctions::QueryStatus(const char *file)
{
  if (!_open) return -1;
  int32_t status = -1;
  if (_entries.queryInfo(_context, 1, &file, &status) != 0) return -1;
  return status;
}

bool MsSccFunctions::IsControlled(const char *file)
{
  int status = QueryStatus(file);
  // The comparison with -1 is needed because that value has all its bits set: it would pass the
  // mask, and a failed query would read as controlled. IsCheckedOut and IsDeleted depend on the
  // same test.
  return status != -1 && (status & SCC_STATUS_CONTROLLED);
}

bool MsSccFunctions::IsCheckedOut(const char *file)
{
  int status = QueryStatus(file);
  return status != -1 && (status & SCC_STATUS_OUT_BY_USER);
}

bool MsSccFunctions::IsDeleted(const char *file)
{
  int status = QueryStatus(file);
  return status != -1 && (status & SCC_STATUS_DELETED);
}
