/*
 * Answers each provider operation with a fixed neutral value, so that callers need no special case
 * when there is no provider. OpenProject and IsUnderControl are built on virtual calls instead, so
 * a derived connection changes them by overriding Open, IsControlled or IsDeleted.
 */
#include "img/viewer/sccFunctions.h"

// The null connection: parameters are unnamed because nothing uses them.

int SccFunctions::Open(const char *, const char *, const char *, void *, const char *) { return 0; }

int SccFunctions::OpenProject(const char *project, const char *localPath, const char *auxPath,
                              const char *user)
{
  // The order differs from this method's own: Open wants the auxiliary path first. All are const
  // char pointers, so a swap would still compile.
  return Open(auxPath, project, localPath, nullptr, user);
}

// 0 equals SccOk, so the result does not show that nothing was done; IsOpen does.
int SccFunctions::GetFiles(const char *const *, int) { return 0; }
int SccFunctions::GetFile(const char *) { return 0; }
int SccFunctions::CheckoutFiles(const char *const *, int, const char *) { return 0; }
int SccFunctions::CheckoutFile(const char *, const char *) { return 0; }
int SccFunctions::CheckinFiles(const char *const *, int, const char *) { return 0; }
int SccFunctions::CheckinFile(const char *, const char *) { return 0; }
int SccFunctions::UncheckoutFiles(const char *const *, int) { return 0; }
int SccFunctions::UncheckoutFile(const char *) { return 0; }
int SccFunctions::AddFiles(const char *const *, int, const char *) { return 0; }
int SccFunctions::AddFile(const char *, const char *) { return 0; }
int SccFunctions::RemoveFiles(const char *const *, int, const char *) { return 0; }
int SccFunctions::RemoveFile(const char *, const char *) { return 0; }
int SccFunctions::Diff(const char *) { return 0; }
int SccFunctions::HistoryFiles(const char *const *, int) { return 0; }
int SccFunctions::HistoryFile(const char *) { return 0; }
int SccFunctions::Properties(const char *) { return 0; }

// Compare with -1 before testing bits: in -1 every status bit is set.
int SccFunctions::QueryStatus(const char *) { return -1; }
bool SccFunctions::IsControlled(const char *) { return false; }
bool SccFunctions::IsCheckedOut(const char *) { return false; }
bool SccFunctions::IsDeleted(const char *) { return false; }

bool SccFunctions::IsUnderControl(const char *file)
{
  // IsDeleted is asked only about a controlled file.
  return IsControlled(file) && !IsDeleted(file);
}
