#pragma once
/* The C interface of a source-code-control provider: a shared library that
   exports these fifteen entry points by name. Every entry answers 0 on
   success; any other value is the provider's own code and is passed on
   unchanged. The window is the caller's parent window (null for none); the
   context is what SccInitialize stored for the provider.

   Text buffers that the provider fills have the sizes below, terminating NUL
   included. A list of files is a count and an array of file-name pointers.
   Command options are an opaque pointer; the viewer always passes null. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
  SCC_NAME_SIZE = 32,      /* provider name, filled by SccInitialize */
  SCC_AUX_LABEL_SIZE = 32, /* auxiliary path label, filled by SccInitialize */
  SCC_USER_SIZE = 32,      /* user name */
  SCC_PATH_SIZE = 2048     /* project name, local path, auxiliary path */
};

/* SccOpenProject flags. */
enum
{
  SCC_OPEN_SILENT = 2 /* open without asking the user */
};

/* SccGet options. */
enum
{
  SCC_GET_FOLDER = 1,   /* the file is a folder */
  SCC_GET_RECURSIVE = 2 /* with its subfolders */
};

/* Status bits that SccQueryInfo writes for each file. */
enum
{
  SCC_STATUS_CONTROLLED = 0x0001, /* the file is under source control */
  SCC_STATUS_DELETED = 0x0040,    /* the file was removed from the project */
  SCC_STATUS_OUT_BY_USER = 0x1000 /* checked out by this user */
};

/* Where a provider may send messages while a project is open. */
typedef int32_t SccTextOutputFn(const char *text, uint32_t kind);

typedef int32_t SccInitializeFn(void **context, void *window, const char *callerName,
                                char *providerName, int32_t *capabilities, char *auxPathLabel,
                                int32_t *checkoutCommentLength, int32_t *commentLength);
typedef int32_t SccUninitializeFn(void *context);
typedef int32_t SccOpenProjectFn(void *context, void *window, char *user, char *project,
                                 char *localPath, char *auxPath, const char *comment,
                                 SccTextOutputFn *textOutput, int32_t flags);
typedef int32_t SccCloseProjectFn(void *context);
/* Shows the provider's project dialog and fills the four names (buffers of
   SCC_USER_SIZE and SCC_PATH_SIZE). The local path may be changed only when
   canChangeLocalPath is non-zero; *isNewProject tells a newly made project. */
typedef int32_t SccGetProjPathFn(void *context, void *window, char *user, char *project,
                                 char *localPath, char *auxPath, int32_t canChangeLocalPath,
                                 int32_t *isNewProject);
typedef int32_t SccGetFn(void *context, void *window, int32_t count, const char *const *files,
                         int32_t options, void *commandOptions);
typedef int32_t SccCheckoutFn(void *context, void *window, int32_t count,
                              const char *const *files, const char *comment, int32_t options,
                              void *commandOptions);
typedef int32_t SccCheckinFn(void *context, void *window, int32_t count, const char *const *files,
                             const char *comment, int32_t options, void *commandOptions);
typedef int32_t SccUncheckoutFn(void *context, void *window, int32_t count,
                                const char *const *files, int32_t options, void *commandOptions);
/* One option word per file. */
typedef int32_t SccAddFn(void *context, void *window, int32_t count, const char *const *files,
                         const char *comment, int32_t *options, void *commandOptions);
typedef int32_t SccRemoveFn(void *context, void *window, int32_t count, const char *const *files,
                            const char *comment, int32_t options, void *commandOptions);
typedef int32_t SccDiffFn(void *context, void *window, const char *file, int32_t options,
                          void *commandOptions);
typedef int32_t SccHistoryFn(void *context, void *window, int32_t count, const char *const *files,
                             int32_t options, void *commandOptions);
typedef int32_t SccPropertiesFn(void *context, void *window, const char *file);
/* Writes one status word (SCC_STATUS_* bits) per file. */
typedef int32_t SccQueryInfoFn(void *context, int32_t count, const char *const *files,
                               int32_t *status);

/* What a provider library defines. */
SccInitializeFn SccInitialize;
SccUninitializeFn SccUninitialize;
SccOpenProjectFn SccOpenProject;
SccCloseProjectFn SccCloseProject;
SccGetProjPathFn SccGetProjPath;
SccGetFn SccGet;
SccCheckoutFn SccCheckout;
SccCheckinFn SccCheckin;
SccUncheckoutFn SccUncheckout;
SccAddFn SccAdd;
SccRemoveFn SccRemove;
SccDiffFn SccDiff;
SccHistoryFn SccHistory;
SccPropertiesFn SccProperties;
SccQueryInfoFn SccQueryInfo;

#ifdef __cplusplus
}
#endif
