#pragma once

// Result codes of the connection itself; every other non-zero result is the
// provider's own and is passed on unchanged.
enum SccResult
{
  SccOk = 0,
  SccProjectNameTooShort = -23, // fewer than 2 characters
  SccNoProvider = -31,          // no provider is registered
  SccCannotLoadLibrary = -32,   // the provider library cannot be loaded
  SccMissingEntryPoint = -33,   // an entry point is missing from the library
  SccCannotFreeLibrary = -34,   // the library cannot be unloaded
  SccNotOpen = -35,             // no project is open
  SccUserNameTooLong = -36,     // 32 characters or more
  SccNameTooLong = -37,         // 2048 characters or more, or the quoted project name is too long
};

// The program's connection to a source-code-control provider. This class is
// the null connection: it connects to nothing, every operation does nothing
// and answers a neutral value. A list of files is an array of file-name
// pointers and its count; a comment may be null.
class SccFunctions
{
public:
  virtual ~SccFunctions() = default;

  // Opens a project. Null names are asked of the provider (its own dialog);
  // window is the parent of the provider's dialogs, user may be null.
  virtual int Open(const char *auxPath, const char *project, const char *localPath, void *window,
                   const char *user);
  // Open without a window.
  int OpenProject(const char *project, const char *localPath, const char *auxPath,
                  const char *user);
  virtual int Close() { return 0; }
  virtual bool IsOpen() const { return false; }
  // Whether the last Open got as far as an initialised provider, so that a
  // failure was the provider's answer about the project rather than no
  // provider at all.
  virtual bool ReachedProvider() const { return false; }
  // Lets the user choose another project.
  virtual int ChooseProject() { return 0; }

  virtual int GetFiles(const char *const *files, int count);
  virtual int GetFile(const char *file);
  virtual int CheckoutFiles(const char *const *files, int count, const char *comment);
  virtual int CheckoutFile(const char *file, const char *comment);
  virtual int CheckinFiles(const char *const *files, int count, const char *comment);
  virtual int CheckinFile(const char *file, const char *comment);
  virtual int UncheckoutFiles(const char *const *files, int count);
  virtual int UncheckoutFile(const char *file);
  virtual int AddFiles(const char *const *files, int count, const char *comment);
  virtual int AddFile(const char *file, const char *comment);
  virtual int RemoveFiles(const char *const *files, int count, const char *comment);
  virtual int RemoveFile(const char *file, const char *comment);
  virtual int Diff(const char *file);
  virtual int HistoryFiles(const char *const *files, int count);
  virtual int HistoryFile(const char *file);
  virtual int Properties(const char *file);

  // The file's status bits, -1 when unknown.
  virtual int QueryStatus(const char *file);
  virtual bool IsControlled(const char *file);
  virtual bool IsCheckedOut(const char *file);
  virtual bool IsDeleted(const char *file);
  // Controlled and not deleted.
  bool IsUnderControl(const char *file);

  // The names of the open connection; null in the null connection.
  virtual const char *GetUserName() const { return nullptr; }
  virtual const char *GetProjectName() const { return nullptr; }
  virtual const char *GetLocalPath() const { return nullptr; }
  virtual const char *GetServerPath() const { return nullptr; }
};
