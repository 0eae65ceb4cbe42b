/* A source-code-control provider for the tests. Every call appends one line
   to the file that MORWICK_TEST_SCC_LOG names, and answers what the script
   file MORWICK_TEST_SCC_SCRIPT says: lines "<entry name> <result>" and
   "status <word>" (the status that SccQueryInfo writes); 0 otherwise. Its
   project dialog fills fixed names without showing a window.

   Built without SccQueryInfo when SCC_TEST_INCOMPLETE is defined. */

#include "img/viewer/sccProvider.h"
#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Only the address matters: SccInitialize hands it out as the context and Ctx compares against it.
   All connections share it. */
static int contextToken;

/* Opens, appends and closes for every line, so a test can read or delete the log between calls.
   Without the variable, or if the file cannot be opened, the line is dropped and the call still
   gives its answer. */
static void Log(const char *format, ...)
{
  const char *path = getenv("MORWICK_TEST_SCC_LOG");
  if (!path) return;
  FILE *f = fopen(path, "a");
  if (!f) return;
  va_list args;
  va_start(args, format);
  vfprintf(f, format, args);
  va_end(args);
  fputc('\n', f);
  fclose(f);
}

/* The scripted answer for a name, 0 when the script has none. */
static int32_t Scripted(const char *name)
{
  /* The script is read anew on each call, so a test can change the answers while the library stays
     loaded. With "SccOpenProject 5" in it, that entry returns 5 and the others 0. */
  const char *path = getenv("MORWICK_TEST_SCC_SCRIPT");
  FILE *f = path ? fopen(path, "r") : NULL;
  if (!f) return 0;
  char key[64];
  long value;
  int32_t answer = 0;
  /* The width 63 leaves room for the terminator in key. Reading goes on after a match, so the last
     line for a name wins, and it stops at the first text that is not a word and a number. */
  while (fscanf(f, "%63s %ld", key, &value) == 2)
    if (strcmp(key, name) == 0) answer = (int32_t)value;
  fclose(f);
  return answer;
}

/* A wrong context is not refused, only logged as "bad", which then fails the test's comparison of
   the log. */
static const char *Ctx(void *context) { return context == &contextToken ? "ok" : "bad"; }

/* Converted to an integer so that PRIxPTR prints plain hex digits; the output of %p differs
   between platforms. */
static uintptr_t Win(void *window) { return (uintptr_t)window; }

/* "a,b,c" for a list of files. */
static const char *Files(int32_t count, const char *const *files)
{
  /* The result lives in this one buffer until the next call, so a log line can use Files only
     once. Longer lists are cut at 1023 characters. */
  static char text[1024];
  /* Clears the previous list, and makes the result an empty string when count is 0. */
  text[0] = 0;
  for (int32_t i = 0; i < count; ++i)
  {
    /* strncat adds its terminator beyond the given limit, which is why one more byte is held back. */
    if (i > 0) strncat(text, ",", sizeof text - strlen(text) - 1);
    strncat(text, files[i], sizeof text - strlen(text) - 1);
  }
  return text;
}

/* Prints only whether options were given, since a pointer's value would change from run to run. */
static const char *Cmd(void *commandOptions) { return commandOptions ? "set" : "null"; }

int32_t SccInitialize(void **context, void *window, const char *callerName, char *providerName,
                      int32_t *capabilities, char *auxPathLabel, int32_t *checkoutCommentLength,
                      int32_t *commentLength)
{
  Log("SccInitialize window=%" PRIxPTR " caller=\"%s\"", Win(window), callerName);
  *context = &contextToken;
  /* The caller's buffers must hold at least 18 bytes for this name and 7 for the label,
     terminators included. They are filled even when the script makes the call fail. */
  strcpy(providerName, "Scripted provider");
  strcpy(auxPathLabel, "Server");
  *capabilities = 0;
  *checkoutCommentLength = 60;
  *commentLength = 60;
  return Scripted("SccInitialize");
}

int32_t SccUninitialize(void *context)
{
  Log("SccUninitialize ctx=%s", Ctx(context));
  return Scripted("SccUninitialize");
}

int32_t SccOpenProject(void *context, void *window, char *user, char *project, char *localPath,
                       char *auxPath, const char *comment, SccTextOutputFn *textOutput,
                       int32_t flags)
{
  /* The project is printed without quotes of its own, unlike its neighbours, so quotes in the log
     belong to the value passed in. */
  Log("SccOpenProject ctx=%s window=%" PRIxPTR
      " user=\"%s\" project=%s local=\"%s\" aux=\"%s\" comment=\"%s\" output=%s flags=%d",
      Ctx(context), Win(window), user, project, localPath, auxPath, comment,
      textOutput ? "set" : "null", (int)flags);
  return Scripted("SccOpenProject");
}

int32_t SccCloseProject(void *context)
{
  /* The provider does not remember whether a project is open and accepts this call at any time; a
     wrong order shows only in the log. */
  Log("SccCloseProject ctx=%s", Ctx(context));
  return Scripted("SccCloseProject");
}

int32_t SccGetProjPath(void *context, void *window, char *user, char *project, char *localPath,
                       char *auxPath, int32_t canChangeLocalPath, int32_t *isNewProject)
{
  /* Logged before the buffers are written, so the line shows what the caller passed in. */
  Log("SccGetProjPath ctx=%s window=%" PRIxPTR
      " user=\"%s\" project=%s local=\"%s\" aux=\"%s\" canChange=%d",
      Ctx(context), Win(window), user, project, localPath, auxPath, (int)canChangeLocalPath);
  /* A user name given by the caller is kept; project and server are overwritten regardless. */
  if (!user[0]) strcpy(user, "tester");
  strcpy(project, "\"$/textures\"");
  /* The caller's folder stands when it may not be changed. */
  if (canChangeLocalPath) strcpy(localPath, "/work/textures");
  strcpy(auxPath, "tcp://scc-server");
  *isNewProject = 0;
  return Scripted("SccGetProjPath");
}

int32_t SccGet(void *context, void *window, int32_t count, const char *const *files,
               int32_t options, void *commandOptions)
{
  Log("SccGet ctx=%s window=%" PRIxPTR " files=%s options=%d cmd=%s", Ctx(context), Win(window),
      Files(count, files), (int)options, Cmd(commandOptions));
  return Scripted("SccGet");
}

int32_t SccCheckout(void *context, void *window, int32_t count, const char *const *files,
                    const char *comment, int32_t options, void *commandOptions)
{
  Log("SccCheckout ctx=%s window=%" PRIxPTR " files=%s comment=\"%s\" options=%d cmd=%s",
      Ctx(context), Win(window), Files(count, files), comment, (int)options, Cmd(commandOptions));
  return Scripted("SccCheckout");
}

int32_t SccCheckin(void *context, void *window, int32_t count, const char *const *files,
                   const char *comment, int32_t options, void *commandOptions)
{
  Log("SccCheckin ctx=%s window=%" PRIxPTR " files=%s comment=\"%s\" options=%d cmd=%s",
      Ctx(context), Win(window), Files(count, files), comment, (int)options, Cmd(commandOptions));
  return Scripted("SccCheckin");
}

int32_t SccUncheckout(void *context, void *window, int32_t count, const char *const *files,
                      int32_t options, void *commandOptions)
{
  Log("SccUncheckout ctx=%s window=%" PRIxPTR " files=%s options=%d cmd=%s", Ctx(context),
      Win(window), Files(count, files), (int)options, Cmd(commandOptions));
  return Scripted("SccUncheckout");
}

int32_t SccAdd(void *context, void *window, int32_t count, const char *const *files,
               const char *comment, int32_t *options, void *commandOptions)
{
  /* Here options is an array with one entry per file, where the other calls take a single value.
     Two files with options 0 and 1 give "0,1". */
  char words[256] = "";
  /* Stops once fewer than 17 bytes remain. One step adds at most 12 characters, a comma and
     "-2147483648", plus the terminator, so it always fits. */
  for (int32_t i = 0; i < count && strlen(words) < sizeof words - 16; ++i)
    sprintf(words + strlen(words), i ? ",%d" : "%d", (int)options[i]);
  Log("SccAdd ctx=%s window=%" PRIxPTR " files=%s comment=\"%s\" options=%s cmd=%s",
      Ctx(context), Win(window), Files(count, files), comment, words, Cmd(commandOptions));
  return Scripted("SccAdd");
}

int32_t SccRemove(void *context, void *window, int32_t count, const char *const *files,
                  const char *comment, int32_t options, void *commandOptions)
{
  Log("SccRemove ctx=%s window=%" PRIxPTR " files=%s comment=\"%s\" options=%d cmd=%s",
      Ctx(context), Win(window), Files(count, files), comment, (int)options, Cmd(commandOptions));
  return Scripted("SccRemove");
}

int32_t SccDiff(void *context, void *window, const char *file, int32_t options,
                void *commandOptions)
{
  /* Takes a single file name, so it is logged directly and not through Files. */
  Log("SccDiff ctx=%s window=%" PRIxPTR " file=%s options=%d cmd=%s", Ctx(context), Win(window),
      file, (int)options, Cmd(commandOptions));
  return Scripted("SccDiff");
}

int32_t SccHistory(void *context, void *window, int32_t count, const char *const *files,
                   int32_t options, void *commandOptions)
{
  Log("SccHistory ctx=%s window=%" PRIxPTR " files=%s options=%d cmd=%s", Ctx(context),
      Win(window), Files(count, files), (int)options, Cmd(commandOptions));
  return Scripted("SccHistory");
}

int32_t SccProperties(void *context, void *window, const char *file)
{
  Log("SccProperties ctx=%s window=%" PRIxPTR " file=%s", Ctx(context), Win(window), file);
  return Scripted("SccProperties");
}

#ifndef SCC_TEST_INCOMPLETE
int32_t SccQueryInfo(void *context, int32_t count, const char *const *files, int32_t *status)
{
  Log("SccQueryInfo ctx=%s files=%s", Ctx(context), Files(count, files));
  /* Every file gets the same scripted status, 0 if the script has none. It is separate from the
     call's own result, which is scripted under "SccQueryInfo". */
  for (int32_t i = 0; i < count; ++i) status[i] = Scripted("status");
  return Scripted("SccQueryInfo");
}
#endif
