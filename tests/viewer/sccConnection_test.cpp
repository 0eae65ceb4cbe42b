// The source-code-control connection over a fake registry, a fake library
// loader and in-process provider entry points that record every call.
#include "img/viewer/msSccFunctions.h"
#include "img/viewer/sccConnection.h"
#include "tests/viewer/sccTestProfile.h"
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// A recognisable non-null pointer that the fakes print and never dereference. Its hexadecimal
// value, 5eed, is spelled out in the expected strings below, so changing it here means changing
// them too.
void *const Window = reinterpret_cast<void *>(0x5eed);
const char *const RootKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\SourceCodeControlProvider";

// What the fake provider and its loader record and answer.
struct FakeProvider
{
  // Holds provider calls as well as the loader's "load" and "free" in one list, so that a single
  // comparison proves the order across both.
  std::vector<std::string> calls;
  std::map<std::string, int32_t> answers; // entry point -> result; 0 when absent
  int32_t status = 0;                     // what SccQueryInfo writes
  std::set<std::string> missing;          // entry points the library lacks
  bool loadFails = false, freeFails = false;
  std::string loadedPath;
};
// The provider entry points are plain functions with no room for a state pointer, so they reach
// the current test's record through this global. The fixture sets it and clears it again; between
// tests it is null.
FakeProvider *g = nullptr;
// Only the addresses of these two matter. They stand as the provider context and the library
// handle, and nothing reads their values.
int contextToken, libraryToken;

// Asks count() first because operator[] on a map would insert an entry for each name looked up. A
// name without an entry yields 0, the success result.
int32_t Answer(const char *name) { return g->answers.count(name) ? g->answers[name] : 0; }

// Declared apart from the definition because GCC does not accept the attribute after the parameter
// list of a definition. It makes the compiler check the arguments from the second one on against
// the format, so std::string arguments must go in as c_str().
std::string Fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char *format, ...)
{
  // Longer text is cut at 4095 characters without notice. The longest records come from the length
  // tests, where one path of 2047 characters sits among short names and still fits.
  char text[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Turns the address into a word, so expected strings stay the same from run to run. "ok" means the
// connection handed back exactly the context that FakeInitialize gave it; null or any other
// pointer shows as "bad".
const char *Ctx(void *context) { return context == &contextToken ? "ok" : "bad"; }
uintptr_t Win(void *window) { return reinterpret_cast<uintptr_t>(window); }
// Joins the names with commas and no trailing one: two files give "a.paa,b.paa", and a count of 0
// gives an empty string without touching the array.
std::string Files(int32_t count, const char *const *files)
{
  std::string text;
  for (int32_t i = 0; i < count; ++i)
    text += (i ? "," : "") + std::string(files[i]);
  return text;
}
const char *Cmd(void *commandOptions) { return commandOptions ? "set" : "null"; }

// The outputs are written whether or not the configured answer is a failure, so a connection that
// trusted the context after a failed initialisation would be caught by the extra SccUninitialize
// call in the record.
int32_t FakeInitialize(void **context, void *window, const char *caller, char *name, int32_t *caps,
                       char *label, int32_t *checkoutCommentLength, int32_t *commentLength)
{
  // Recorded before the buffers are overwritten, so name and label show what the connection passed
  // in. The tests expect both to arrive as empty strings, which also means the buffers must be
  // terminated before the call.
  g->calls.push_back(Fmt("SccInitialize window=%" PRIxPTR " caller=\"%s\" name=\"%s\" label=\"%s\"",
                         Win(window), caller, name, label));
  *context = &contextToken;
  // The size limits are the SCC constants and not the caller's real buffer sizes, which the fake
  // cannot know; the connection must supply at least that much room.
  snprintf(name, SCC_NAME_SIZE, "Fake");
  snprintf(label, SCC_AUX_LABEL_SIZE, "Server");
  *caps = 0;
  *checkoutCommentLength = *commentLength = 60;
  return Answer("SccInitialize");
}
int32_t FakeUninitialize(void *context)
{
  g->calls.push_back(Fmt("SccUninitialize ctx=%s", Ctx(context)));
  return Answer("SccUninitialize");
}
// Project is printed without added quotes, unlike the other names, because the connection sends
// quotes as part of the project name and the record should show them as they arrived. The text
// pointers go to %s and must not be null.
int32_t FakeOpenProject(void *context, void *window, char *user, char *project, char *localPath,
                        char *auxPath, const char *comment, SccTextOutputFn *output, int32_t flags)
{
  g->calls.push_back(Fmt("SccOpenProject ctx=%s window=%" PRIxPTR
                         " user=\"%s\" project=%s local=\"%s\" aux=\"%s\" comment=\"%s\""
                         " output=%s flags=%d",
                         Ctx(context), Win(window), user, project, localPath, auxPath, comment,
                         output ? "set" : "null", static_cast<int>(flags)));
  return Answer("SccOpenProject");
}
int32_t FakeCloseProject(void *context)
{
  g->calls.push_back(Fmt("SccCloseProject ctx=%s", Ctx(context)));
  return Answer("SccCloseProject");
}
// Project, local path and auxiliary path are both input and output here. They are recorded first
// and overwritten afterwards, so the record shows what the dialog would have been prefilled with.
int32_t FakeGetProjPath(void *context, void *window, char *user, char *project, char *localPath,
                        char *auxPath, int32_t canChange, int32_t *isNew)
{
  g->calls.push_back(Fmt("SccGetProjPath ctx=%s window=%" PRIxPTR
                         " user=\"%s\" project=%s local=\"%s\" aux=\"%s\" canChange=%d",
                         Ctx(context), Win(window), user, project, localPath, auxPath,
                         static_cast<int>(canChange)));
  // The answer already carries its quotes. The tests expect the same text in the following
  // SccOpenProject, which shows that a chosen name is not quoted a second time.
  snprintf(project, SCC_PATH_SIZE, "\"$/chosen\"");
  // The local path changes only with permission. With canChange=0 a given "/work/tex" survives the
  // dialog, while project and auxiliary path are replaced in either case.
  if (canChange) snprintf(localPath, SCC_PATH_SIZE, "/work/chosen");
  snprintf(auxPath, SCC_PATH_SIZE, "tcp://chosen");
  *isNew = 1;
  return Answer("SccGetProjPath");
}
// The temporary string from Files() lives until the whole push_back statement ends, so its c_str()
// is still valid while Fmt reads it.
int32_t FakeGet(void *context, void *window, int32_t count, const char *const *files,
                int32_t options, void *cmd)
{
  g->calls.push_back(Fmt("SccGet ctx=%s window=%" PRIxPTR " files=%s options=%d cmd=%s",
                         Ctx(context), Win(window), Files(count, files).c_str(),
                         static_cast<int>(options), Cmd(cmd)));
  return Answer("SccGet");
}
// Builds the record shared by checkout, checkin, add and remove. Options come in as text because
// SccAdd receives an array of them where the other three receive one number.
std::string CommentCall(const char *name, void *context, void *window, int32_t count,
                        const char *const *files, const char *comment, const std::string &options,
                        void *cmd)
{
  return Fmt("%s ctx=%s window=%" PRIxPTR " files=%s comment=\"%s\" options=%s cmd=%s", name,
             Ctx(context), Win(window), Files(count, files).c_str(), comment, options.c_str(),
             Cmd(cmd));
}
int32_t FakeCheckout(void *context, void *window, int32_t count, const char *const *files,
                     const char *comment, int32_t options, void *cmd)
{
  g->calls.push_back(CommentCall("SccCheckout", context, window, count, files, comment,
                                 std::to_string(options), cmd));
  return Answer("SccCheckout");
}
int32_t FakeCheckin(void *context, void *window, int32_t count, const char *const *files,
                    const char *comment, int32_t options, void *cmd)
{
  g->calls.push_back(CommentCall("SccCheckin", context, window, count, files, comment,
                                 std::to_string(options), cmd));
  return Answer("SccCheckin");
}
int32_t FakeUncheckout(void *context, void *window, int32_t count, const char *const *files,
                       int32_t options, void *cmd)
{
  g->calls.push_back(Fmt("SccUncheckout ctx=%s window=%" PRIxPTR " files=%s options=%d cmd=%s",
                         Ctx(context), Win(window), Files(count, files).c_str(),
                         static_cast<int>(options), Cmd(cmd)));
  return Answer("SccUncheckout");
}
// Options is an array with one element per file, so the connection must pass at least count of
// them. Three files with zero options are recorded as "0,0,0", which exposes an array that is too
// short or not cleared.
int32_t FakeAdd(void *context, void *window, int32_t count, const char *const *files,
                const char *comment, int32_t *options, void *cmd)
{
  std::string words;
  for (int32_t i = 0; i < count; ++i)
    words += (i ? "," : "") + std::to_string(options[i]);
  g->calls.push_back(CommentCall("SccAdd", context, window, count, files, comment, words, cmd));
  return Answer("SccAdd");
}
int32_t FakeRemove(void *context, void *window, int32_t count, const char *const *files,
                   const char *comment, int32_t options, void *cmd)
{
  g->calls.push_back(CommentCall("SccRemove", context, window, count, files, comment,
                                 std::to_string(options), cmd));
  return Answer("SccRemove");
}
// Takes a single name rather than a count and an array, hence "file=" in the record where the list
// operations write "files=".
int32_t FakeDiff(void *context, void *window, const char *file, int32_t options, void *cmd)
{
  g->calls.push_back(Fmt("SccDiff ctx=%s window=%" PRIxPTR " file=%s options=%d cmd=%s",
                         Ctx(context), Win(window), file, static_cast<int>(options), Cmd(cmd)));
  return Answer("SccDiff");
}
int32_t FakeHistory(void *context, void *window, int32_t count, const char *const *files,
                    int32_t options, void *cmd)
{
  g->calls.push_back(Fmt("SccHistory ctx=%s window=%" PRIxPTR " files=%s options=%d cmd=%s",
                         Ctx(context), Win(window), Files(count, files).c_str(),
                         static_cast<int>(options), Cmd(cmd)));
  return Answer("SccHistory");
}
int32_t FakeProperties(void *context, void *window, const char *file)
{
  g->calls.push_back(
      Fmt("SccProperties ctx=%s window=%" PRIxPTR " file=%s", Ctx(context), Win(window), file));
  return Answer("SccProperties");
}
// Fills in the status even when the configured answer is an error. StatusBits relies on this to
// show that a status from a failed query is thrown away.
int32_t FakeQueryInfo(void *context, int32_t count, const char *const *files, int32_t *status)
{
  g->calls.push_back(
      Fmt("SccQueryInfo ctx=%s files=%s", Ctx(context), Files(count, files).c_str()));
  for (int32_t i = 0; i < count; ++i)
    status[i] = g->status;
  return Answer("SccQueryInfo");
}

// One table serves both the symbol lookup and the test that removes each entry point in turn, so a
// new entry is covered by both. The cast to void * hides the signatures from the compiler: each
// fake must match the type through which the connection calls it, or the call is undefined.
const std::map<std::string, void *> &EntryPoints()
{
  static const std::map<std::string, void *> entries = {
      {"SccInitialize", reinterpret_cast<void *>(&FakeInitialize)},
      {"SccUninitialize", reinterpret_cast<void *>(&FakeUninitialize)},
      {"SccOpenProject", reinterpret_cast<void *>(&FakeOpenProject)},
      {"SccCloseProject", reinterpret_cast<void *>(&FakeCloseProject)},
      {"SccGetProjPath", reinterpret_cast<void *>(&FakeGetProjPath)},
      {"SccGet", reinterpret_cast<void *>(&FakeGet)},
      {"SccCheckout", reinterpret_cast<void *>(&FakeCheckout)},
      {"SccCheckin", reinterpret_cast<void *>(&FakeCheckin)},
      {"SccUncheckout", reinterpret_cast<void *>(&FakeUncheckout)},
      {"SccAdd", reinterpret_cast<void *>(&FakeAdd)},
      {"SccRemove", reinterpret_cast<void *>(&FakeRemove)},
      {"SccDiff", reinterpret_cast<void *>(&FakeDiff)},
      {"SccHistory", reinterpret_cast<void *>(&FakeHistory)},
      {"SccProperties", reinterpret_cast<void *>(&FakeProperties)},
      {"SccQueryInfo", reinterpret_cast<void *>(&FakeQueryInfo)},
  };
  return entries;
}

// Stands in for the system's dynamic loader. Load and Free are recorded, symbol lookups are not,
// so the expected call lists do not depend on how many names are looked up or in which order.
class FakeLibraries : public DynamicLibraries
{
public:
  void *Load(const char *path) override
  {
    g->calls.push_back("load");
    // Kept apart from the call list so that most tests can expect a bare "load" whatever the path.
    // It is set even when the load is about to fail.
    g->loadedPath = path;
    return g->loadFails ? nullptr : &libraryToken;
  }
  void *FindSymbol(void *library, const char *name) override
  {
    EXPECT_EQ(library, &libraryToken);
    auto e = EntryPoints().find(name);
    // The conditional applies to the whole "or": null for a name that is not in the table or that
    // the test declared missing, otherwise the address. Both EntryPoints() calls return the same
    // static map, which is what makes comparing find() with end() valid.
    return e == EntryPoints().end() || g->missing.count(name) ? nullptr : e->second;
  }
  bool Free(void *library) override
  {
    EXPECT_EQ(library, &libraryToken);
    // Recorded before the answer is chosen, so an unsuccessful free still counts as an attempt.
    g->calls.push_back("free");
    return !g->freeFails;
  }
};

// Member order matters. The connection is built from the libraries and from callbacks into this
// object, so it is declared last: it is constructed after everything it uses and destroyed before
// it.
class SccFake : public ::testing::Test
{
protected:
  FakeProvider provider;
  FakeLibraries libraries;
  // key path + "|" + value name -> value
  std::map<std::string, std::string> registry = {
      {std::string(RootKey) + "|ProviderRegKey", "SOFTWARE\\Test\\Provider"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Provider|SCCServerPath", "/opt/scc/provider.so"},
  };
  // Every lookup is noted, including those that find nothing, so a test can check which keys were
  // tried and in which order.
  std::vector<std::string> registryQueries;
  std::vector<std::string> messages; // "caption|text"
  MemoryProfile profile;

  // The callback captures the fixture and searches the registry map at call time. Tests can
  // therefore replace the map after the connection was constructed and the next Open sees the new
  // contents.
  SccRegistryReader Reader()
  {
    return [this](const char *key, const char *name, std::string &value)
    {
      std::string k = std::string(key) + "|" + name;
      registryQueries.push_back(k);
      auto v = registry.find(k);
      // On a miss the output string is left untouched and only the return value tells the caller,
      // so the connection must look at that and not at the string.
      if (v == registry.end()) return false;
      value = v->second;
      return true;
    };
  }
  // Collects what would have been shown as a dialog, letting a test check both the text and that
  // silent failures really stay silent.
  SccMessageBox Messages()
  {
    return [this](const char *caption, const char *text)
    { messages.push_back(std::string(caption) + "|" + text); };
  }
  MsSccFunctions scc{libraries, Reader(), Messages()};

  // Runs after all members, the connection included, have been constructed. A connection that
  // called the loader from its constructor would still find g null.
  SccFake() { g = &provider; }
  ~SccFake() override
  {
    // Must come before g is cleared. Closing an open connection calls the fakes, which write
    // through g, and the connection's own destructor runs only after this body, when g is already
    // null.
    scc.Close();
    g = nullptr;
  }

  // Opens with every name given, so the provider is not asked.
  int OpenGiven(const char *project = "$/tex", const char *user = nullptr)
  {
    // Open takes the server path first, then project, local path, window and user. A null user
    // reaches the provider as an empty string.
    return scc.Open("tcp://server", project, "/work/tex", Window, user);
  }
  // Hands over the record and leaves it empty, so the next comparison covers only what happened
  // since. A second call in a row returns an empty list.
  std::vector<std::string> TakeCalls()
  {
    std::vector<std::string> calls;
    calls.swap(provider.calls);
    return calls;
  }
};

const std::string InitCall = "SccInitialize window=5eed caller=\"\" name=\"\" label=\"\"";

// The defaults mirror OpenGiven, so most tests name only the project. The project must be given
// with its quotes, as in OpenCall("\"$/tex\""), while the other names are wrapped here. Each
// expected open has a null output callback and flags=2.
std::string OpenCall(const std::string &project, const std::string &user = "",
                     const std::string &local = "/work/tex",
                     const std::string &aux = "tcp://server", const std::string &window = "5eed")
{
  return "SccOpenProject ctx=ok window=" + window + " user=\"" + user + "\" project=" + project +
         " local=\"" + local + "\" aux=\"" + aux + "\" comment=\"\" output=null flags=2";
}
} // namespace

// Uses the base class directly, without the fixture: code that holds a plain SccFunctions can call
// every listed operation as if it had succeeded. Only QueryStatus differs, since 0 would be a real
// status and -1 means unknown.
TEST(SccNullConnection, EveryOperationAnswersNeutrally)
{
  SccFunctions scc;
  const char *files[] = {"a.paa", "b.paa"};
  struct Case
  {
    const char *name;
    std::function<int()> call;
    int expected;
  } cases[] = {
      {"Open", [&] { return scc.Open("s", "$/p", "/w", Window, "u"); }, 0},
      {"OpenProject", [&] { return scc.OpenProject("$/p", "/w", "s", "u"); }, 0},
      {"Close", [&] { return scc.Close(); }, 0},
      {"IsOpen", [&] { return int(scc.IsOpen()); }, 0},
      {"ChooseProject", [&] { return scc.ChooseProject(); }, 0},
      {"GetFiles", [&] { return scc.GetFiles(files, 2); }, 0},
      {"GetFile", [&] { return scc.GetFile("a"); }, 0},
      {"CheckoutFiles", [&] { return scc.CheckoutFiles(files, 2, "c"); }, 0},
      {"CheckoutFile", [&] { return scc.CheckoutFile("a", "c"); }, 0},
      {"CheckinFiles", [&] { return scc.CheckinFiles(files, 2, "c"); }, 0},
      {"CheckinFile", [&] { return scc.CheckinFile("a", "c"); }, 0},
      {"UncheckoutFiles", [&] { return scc.UncheckoutFiles(files, 2); }, 0},
      {"UncheckoutFile", [&] { return scc.UncheckoutFile("a"); }, 0},
      {"AddFiles", [&] { return scc.AddFiles(files, 2, "c"); }, 0},
      {"AddFile", [&] { return scc.AddFile("a", "c"); }, 0},
      {"RemoveFiles", [&] { return scc.RemoveFiles(files, 2, "c"); }, 0},
      {"RemoveFile", [&] { return scc.RemoveFile("a", "c"); }, 0},
      {"Diff", [&] { return scc.Diff("a"); }, 0},
      {"HistoryFiles", [&] { return scc.HistoryFiles(files, 2); }, 0},
      {"HistoryFile", [&] { return scc.HistoryFile("a"); }, 0},
      {"Properties", [&] { return scc.Properties("a"); }, 0},
      {"QueryStatus", [&] { return scc.QueryStatus("a"); }, -1},
      {"IsControlled", [&] { return int(scc.IsControlled("a")); }, 0},
      {"IsCheckedOut", [&] { return int(scc.IsCheckedOut("a")); }, 0},
      {"IsDeleted", [&] { return int(scc.IsDeleted("a")); }, 0},
      {"IsUnderControl", [&] { return int(scc.IsUnderControl("a")); }, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.call(), c.expected) << c.name;
  // With no connection behind them the names are null and not empty strings, so callers must check
  // before using them as text.
  EXPECT_EQ(scc.GetUserName(), nullptr);
  EXPECT_EQ(scc.GetProjectName(), nullptr);
  EXPECT_EQ(scc.GetLocalPath(), nullptr);
  EXPECT_EQ(scc.GetServerPath(), nullptr);
}

TEST(SccText, FormatFitsWith299CharactersAndItsNul)
{
  char buffer[SccTextSize];
  // The result is the number of characters written without the NUL: "ab", "-" and "7" make 4.
  EXPECT_EQ(FormatSccText(buffer, "%s-%d", "ab", 7), 4);
  EXPECT_STREQ(buffer, "ab-7");
  EXPECT_EQ(FormatSccText(buffer, "%s", std::string(299, 'x').c_str()), 299);
  // One character more than fits gives -1 instead of the length that would have been needed, and
  // the cut text must still end in a NUL at the last byte.
  EXPECT_EQ(FormatSccText(buffer, "%s", std::string(300, 'x').c_str()), -1);
  EXPECT_EQ(buffer[SccTextSize - 1], '\0');
}

TEST_F(SccFake, OpenLoadsInitialisesAndOpensSilently)
{
  ASSERT_EQ(OpenGiven("$/tex", "alice"), 0);
  EXPECT_TRUE(scc.IsOpen());
  EXPECT_EQ(provider.loadedPath, "/opt/scc/provider.so");
  // The lookup takes two steps. The root key's ProviderRegKey yields "SOFTWARE\Test\Provider",
  // which is prefixed with HKEY_LOCAL_MACHINE to find SCCServerPath, and that value is the path
  // that gets loaded.
  EXPECT_EQ(registryQueries, (std::vector<std::string>{
                                 std::string(RootKey) + "|ProviderRegKey",
                                 "HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Provider|SCCServerPath"}));
  // With all names given there is no SccGetProjPath between initialising and opening, so the user
  // sees no dialog.
  EXPECT_EQ(TakeCalls(),
            (std::vector<std::string>{"load", InitCall, OpenCall("\"$/tex\"", "alice")}));
  EXPECT_STREQ(scc.GetUserName(), "alice");
  // The connection keeps the normalised name: "$/tex" went in, and the quoted form that the
  // provider received comes out.
  EXPECT_STREQ(scc.GetProjectName(), "\"$/tex\"");
  EXPECT_STREQ(scc.GetLocalPath(), "/work/tex");
  EXPECT_STREQ(scc.GetServerPath(), "tcp://server");
  EXPECT_TRUE(messages.empty());

  EXPECT_EQ(scc.Close(), 0);
  EXPECT_FALSE(scc.IsOpen());
  // Teardown mirrors the start-up. The project is closed while the context still exists, and the
  // library is freed last because the other two calls run code inside it.
  EXPECT_EQ(TakeCalls(),
            (std::vector<std::string>{"SccCloseProject ctx=ok", "SccUninitialize ctx=ok", "free"}));
}

// Surrounding quotes are dropped first, even a lone opening one, and the rest is judged: a leading
// slash or backslash is replaced by "$/", a bare "ab" gets "$/" in front, while "$abc" and "a/b"
// keep their form. Fewer than two characters is too short, so a single quote mark, which leaves
// nothing, is refused like an empty name.
TEST_F(SccFake, ProjectNamesAreQuotedAndRooted)
{
  struct Case
  {
    const char *name;
    int result;
    // Null marks a row that must be refused, and selects the branch that checks the cleanup.
    const char *quoted;
  } cases[] = {
      {"abc", 0, "\"$/abc\""},
      {"/abc", 0, "\"$/abc\""},
      {"\\abc", 0, "\"$/abc\""},
      {"$/abc", 0, "\"$/abc\""},
      {"$abc", 0, "\"$abc\""},
      {"a/b", 0, "\"a/b\""},
      {"ab", 0, "\"$/ab\""},
      {"\"abc\"", 0, "\"$/abc\""},
      {"\"$/abc\"", 0, "\"$/abc\""},
      {"\"abc", 0, "\"$/abc\""},
      {"a", SccProjectNameTooShort, nullptr},
      {"\"", SccProjectNameTooShort, nullptr},
      {"", SccProjectNameTooShort, nullptr},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.name);
    // The previous row may have left the connection open. Closing it here, before the record is
    // cleared, keeps its teardown calls out of this row's comparison.
    scc.Close();
    provider.calls.clear();
    ASSERT_EQ(OpenGiven(c.name), c.result);
    if (c.quoted)
    {
      EXPECT_STREQ(scc.GetProjectName(), c.quoted);
      // Opening the project is the last call of a successful Open, so looking at the end of the
      // record is enough here; the calls before it are checked in full elsewhere.
      EXPECT_EQ(provider.calls.back(), OpenCall(c.quoted));
    }
    else
    {
      // Nothing is opened and the provider goes again.
      EXPECT_FALSE(scc.IsOpen());
      // The name is judged only after the provider has been loaded and initialised, which is why a
      // refusal still shows those calls followed by their undoing.
      EXPECT_EQ(provider.calls,
                (std::vector<std::string>{"load", InitCall, "SccUninitialize ctx=ok", "free"}));
    }
  }
}

TEST_F(SccFake, NameLengthLimits)
{
  // Each path may have 2047 characters. The rows that replace the first character use substr(1) so
  // that the total length stays at 2047 or 2048.
  const std::string longest(2047, 'p'), tooLong(2048, 'p');
  struct Case
  {
    const char *what;
    // The project limit applies to the finished name. "$/" plus 295 letters is 297, and two quotes
    // make 299, which fits; a plain name of 295 letters gains "$/" and two quotes and also reaches
    // 299. One letter more in either row gives 300 and is refused.
    std::string user, project, local, aux;
    int result;
  } cases[] = {
      {"user of 31", std::string(31, 'u'), "$/t", "/w", "s", 0},
      {"user of 32", std::string(32, 'u'), "$/t", "/w", "s", SccUserNameTooLong},
      {"local path of 2047", "", "$/t", "/" + longest.substr(1), "s", 0},
      {"local path of 2048", "", "$/t", "/" + tooLong.substr(1), "s", SccNameTooLong},
      {"auxiliary path of 2047", "", "$/t", "/w", longest, 0},
      {"auxiliary path of 2048", "", "$/t", "/w", tooLong, SccNameTooLong},
      {"project of 2048", "", "$/" + tooLong.substr(2), "/w", "s", SccNameTooLong},
      // The quoted name must fit in 299 characters and its NUL.
      {"rooted name quoted to 299", "", "$/" + std::string(295, 'a'), "/w", "s", 0},
      {"rooted name quoted to 300", "", "$/" + std::string(296, 'a'), "/w", "s", SccNameTooLong},
      {"plain name rooted to 299", "", std::string(295, 'a'), "/w", "s", 0},
      {"plain name rooted to 300", "", std::string(296, 'a'), "/w", "s", SccNameTooLong},
      {"quoted name over 300", "", std::string(1000, 'a'), "/w", "s", SccNameTooLong},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    scc.Close();
    provider.calls.clear();
    // An empty user in the table is passed as null, so the rows without a user also cover the
    // default of OpenGiven.
    int result = scc.Open(c.aux.c_str(), c.project.c_str(), c.local.c_str(), Window,
                          c.user.empty() ? nullptr : c.user.c_str());
    ASSERT_EQ(result, c.result);
    if (result == 0)
    {
      EXPECT_EQ(scc.GetUserName(), c.user);
      // A name that starts with "$" gains only the two quotes, any other in this table gains "$/"
      // as well: 297 + 2 and 295 + 4 both come to 299.
      EXPECT_EQ(strlen(scc.GetProjectName()),
                c.project[0] == '$' ? c.project.size() + 2 : c.project.size() + 4);
      EXPECT_EQ(scc.GetLocalPath(), c.local);
      EXPECT_EQ(scc.GetServerPath(), c.aux);
    }
    else
    {
      // Refused before any project call; the provider is unloaded again.
      EXPECT_FALSE(scc.IsOpen());
      EXPECT_EQ(provider.calls,
                (std::vector<std::string>{"load", InitCall, "SccUninitialize ctx=ok", "free"}));
    }
  }
}

// A closed connection must answer by itself, because after Close the context and the entry points
// belong to a library that is no longer loaded.
TEST_F(SccFake, FileOperationsOnAClosedConnectionCallNothing)
{
  const char *files[] = {"a.paa", "b.paa"};
  std::vector<std::pair<const char *, std::function<int()>>> operations = {
      {"GetFiles", [&] { return scc.GetFiles(files, 2); }},
      {"GetFile", [&] { return scc.GetFile("a.paa"); }},
      {"GetFolder", [&] { return scc.GetFolder("tex", true); }},
      {"CheckoutFiles", [&] { return scc.CheckoutFiles(files, 2, "c"); }},
      {"CheckoutFile", [&] { return scc.CheckoutFile("a.paa", "c"); }},
      {"CheckinFiles", [&] { return scc.CheckinFiles(files, 2, "c"); }},
      {"CheckinFile", [&] { return scc.CheckinFile("a.paa", "c"); }},
      {"UncheckoutFiles", [&] { return scc.UncheckoutFiles(files, 2); }},
      {"UncheckoutFile", [&] { return scc.UncheckoutFile("a.paa"); }},
      {"AddFiles", [&] { return scc.AddFiles(files, 2, "c"); }},
      {"AddFile", [&] { return scc.AddFile("a.paa", "c"); }},
      {"RemoveFiles", [&] { return scc.RemoveFiles(files, 2, "c"); }},
      {"RemoveFile", [&] { return scc.RemoveFile("a.paa", "c"); }},
      {"Diff", [&] { return scc.Diff("a.paa"); }},
      {"HistoryFiles", [&] { return scc.HistoryFiles(files, 2); }},
      {"HistoryFile", [&] { return scc.HistoryFile("a.paa"); }},
      {"Properties", [&] { return scc.Properties("a.paa"); }},
  };
  // These bits would make the first three predicates true, so a false answer below cannot come
  // from a provider that merely had nothing to report.
  provider.status = SCC_STATUS_CONTROLLED | SCC_STATUS_OUT_BY_USER | SCC_STATUS_DELETED;
  // Never opened, then opened and closed again.
  for (int round = 0; round < 2; ++round)
  {
    SCOPED_TRACE(round);
    if (round == 1)
    {
      ASSERT_EQ(OpenGiven(), 0);
      ASSERT_EQ(scc.Close(), 0);
    }
    // In the second round the open and close above have just filled the record; without clearing
    // it the final check for no calls would fail.
    provider.calls.clear();
    for (auto &[name, call] : operations)
      EXPECT_EQ(call(), SccNotOpen) << name;
    // QueryStatus returns a status word and not a result code, so it reports the closed state as
    // -1 rather than SccNotOpen.
    EXPECT_EQ(scc.QueryStatus("a.paa"), -1);
    EXPECT_FALSE(scc.IsControlled("a.paa"));
    EXPECT_FALSE(scc.IsCheckedOut("a.paa"));
    EXPECT_FALSE(scc.IsDeleted("a.paa"));
    EXPECT_FALSE(scc.IsUnderControl("a.paa"));
    EXPECT_TRUE(provider.calls.empty());
  }
}

// Each row runs one operation and expects exactly one provider call. It covers how single-file
// forms become lists of one, how a null comment becomes an empty string, and that several files
// travel in one call.
TEST_F(SccFake, FileOperationsPassTheirArguments)
{
  ASSERT_EQ(OpenGiven(), 0);
  const char *files[] = {"a.paa", "b.paa", "c.paa"};
  // The part shared by every record, with a space at both ends so that it can be placed between
  // the entry point's name and its remaining fields.
  const std::string p = " ctx=ok window=5eed ";
  struct Case
  {
    std::function<int()> call;
    std::string expected;
  } cases[] = {
      {[&] { return scc.GetFiles(files, 3); },
       "SccGet" + p + "files=a.paa,b.paa,c.paa options=0 cmd=null"},
      {[&] { return scc.GetFile("a.paa"); }, "SccGet" + p + "files=a.paa options=0 cmd=null"},
      {[&] { return scc.GetFolder("tex", false); }, "SccGet" + p + "files=tex options=1 cmd=null"},
      {[&] { return scc.GetFolder("tex", true); }, "SccGet" + p + "files=tex options=3 cmd=null"},
      {[&] { return scc.CheckoutFiles(files, 2, "edit"); },
       "SccCheckout" + p + "files=a.paa,b.paa comment=\"edit\" options=0 cmd=null"},
      {[&] { return scc.CheckoutFile("a.paa", nullptr); },
       "SccCheckout" + p + "files=a.paa comment=\"\" options=0 cmd=null"},
      {[&] { return scc.CheckinFiles(files, 2, nullptr); },
       "SccCheckin" + p + "files=a.paa,b.paa comment=\"\" options=0 cmd=null"},
      {[&] { return scc.CheckinFile("a.paa", "done"); },
       "SccCheckin" + p + "files=a.paa comment=\"done\" options=0 cmd=null"},
      {[&] { return scc.UncheckoutFiles(files, 2); },
       "SccUncheckout" + p + "files=a.paa,b.paa options=0 cmd=null"},
      {[&] { return scc.UncheckoutFile("b.paa"); },
       "SccUncheckout" + p + "files=b.paa options=0 cmd=null"},
      {[&] { return scc.AddFiles(files, 3, "new"); },
       "SccAdd" + p + "files=a.paa,b.paa,c.paa comment=\"new\" options=0,0,0 cmd=null"},
      {[&] { return scc.AddFile("c.paa", nullptr); },
       "SccAdd" + p + "files=c.paa comment=\"\" options=0 cmd=null"},
      {[&] { return scc.RemoveFiles(files, 2, "gone"); },
       "SccRemove" + p + "files=a.paa,b.paa comment=\"gone\" options=0 cmd=null"},
      {[&] { return scc.RemoveFile("a.paa", nullptr); },
       "SccRemove" + p + "files=a.paa comment=\"\" options=0 cmd=null"},
      {[&] { return scc.Diff("a.paa"); }, "SccDiff" + p + "file=a.paa options=0 cmd=null"},
      {[&] { return scc.HistoryFiles(files, 2); },
       "SccHistory" + p + "files=a.paa,b.paa options=0 cmd=null"},
      {[&] { return scc.HistoryFile("c.paa"); },
       "SccHistory" + p + "files=c.paa options=0 cmd=null"},
      {[&] { return scc.Properties("a.paa"); }, "SccProperties" + p + "file=a.paa"},
  };
  for (const Case &c : cases)
  {
    provider.calls.clear();
    EXPECT_EQ(c.call(), 0);
    // Comparing the whole list, and not just its last entry, also fails when an operation makes an
    // extra call such as a status query.
    EXPECT_EQ(provider.calls, std::vector<std::string>{c.expected});
  }
  // The provider's own codes come back unchanged.
  provider.answers["SccCheckin"] = 12;
  // One positive and one negative code are tried, so neither sign may be folded into a general
  // failure value.
  EXPECT_EQ(scc.CheckinFile("a.paa", "x"), 12);
  provider.answers["SccGet"] = -7;
  EXPECT_EQ(scc.GetFolder("tex", true), -7);
}

// The table pins three bits: 0x0001 for controlled, 0x1000 for checked out and 0x0040 for deleted.
// Under control means controlled and not deleted, so 0x1001 qualifies and 0x1041 does not. The
// value -1 has all bits set and must still answer false throughout, so it has to be recognised
// before any bit is tested; -2 is negative too, but its bits count.
TEST_F(SccFake, StatusBits)
{
  ASSERT_EQ(OpenGiven(), 0);
  struct Case
  {
    int32_t status;
    bool controlled, checkedOut, deleted, underControl;
  } cases[] = {
      {0x0000, false, false, false, false}, {0x0001, true, false, false, true},
      {0x1001, true, true, false, true},    {0x0041, true, false, true, false},
      {0x1041, true, true, true, false},    {0x1000, false, true, false, false},
      {0x0040, false, false, true, false},  {0x0002, false, false, false, false},
      {0x0FFE, false, false, true, false},  // every other bit below 0x1000
      {0x0FBE, false, false, false, false}, // and without 0x40
      {-2, false, true, true, false},       // every bit but 0x1
      {-1, false, false, false, false},     // unknown
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.status);
    provider.status = c.status;
    provider.calls.clear();
    EXPECT_EQ(scc.QueryStatus("a.paa"), c.status);
    // Compared before the predicates run, so that whatever they ask of the provider does not mix
    // with the single call expected from QueryStatus.
    EXPECT_EQ(provider.calls, std::vector<std::string>{"SccQueryInfo ctx=ok files=a.paa"});
    EXPECT_EQ(scc.IsControlled("a.paa"), c.controlled);
    EXPECT_EQ(scc.IsCheckedOut("a.paa"), c.checkedOut);
    EXPECT_EQ(scc.IsDeleted("a.paa"), c.deleted);
    EXPECT_EQ(scc.IsUnderControl("a.paa"), c.underControl);
  }
  // A failed query is an unknown status, whatever the provider wrote.
  provider.status = SCC_STATUS_CONTROLLED;
  // The fake still writes the controlled bit while answering 3. Using that bit would make the
  // predicates below true, so they show that the error wins.
  provider.answers["SccQueryInfo"] = 3;
  EXPECT_EQ(scc.QueryStatus("a.paa"), -1);
  EXPECT_FALSE(scc.IsControlled("a.paa"));
  EXPECT_FALSE(scc.IsUnderControl("a.paa"));
}

TEST_F(SccFake, RegistryLookupsAndTheirSizeLimits)
{
  // "SOFTWARE\" has 9 characters, and 246 more make 255, the longest key accepted. One more gives
  // 256, which is treated as if no provider were registered instead of being cut to a different
  // key.
  const std::string key255 = "SOFTWARE\\" + std::string(246, 'k');
  const std::string key256 = key255 + "k";
  // The slash and 2045 letters make 2046, the longest library path accepted. The limit is one
  // lower than for the project paths, where 2047 still fits.
  const std::string path2046 = "/" + std::string(2045, 'p');
  const std::string path2047 = path2046 + "p";
  struct Case
  {
    const char *what;
    // Replaces the whole registry for the row. In the second row the library path exists, but
    // without the first value nothing leads to it.
    std::map<std::string, std::string> values;
    int result;
    std::string loaded;
  } cases[] = {
      {"nothing registered", {}, SccNoProvider, ""},
      {"no provider key",
       {{"HKEY_LOCAL_MACHINE\\SOFTWARE\\Test\\Provider|SCCServerPath", "/x.so"}},
       SccNoProvider,
       ""},
      {"key without a path",
       {{std::string(RootKey) + "|ProviderRegKey", "SOFTWARE\\Test\\Provider"}},
       SccNoProvider,
       ""},
      {"key of 255 characters",
       {{std::string(RootKey) + "|ProviderRegKey", key255},
        {"HKEY_LOCAL_MACHINE\\" + key255 + "|SCCServerPath", "/x.so"}},
       0,
       "/x.so"},
      {"key of 256 characters",
       {{std::string(RootKey) + "|ProviderRegKey", key256},
        {"HKEY_LOCAL_MACHINE\\" + key256 + "|SCCServerPath", "/x.so"}},
       SccNoProvider,
       ""},
      {"path of 2046 characters",
       {{std::string(RootKey) + "|ProviderRegKey", "K"},
        {"HKEY_LOCAL_MACHINE\\K|SCCServerPath", path2046}},
       0,
       path2046},
      {"path of 2047 characters",
       {{std::string(RootKey) + "|ProviderRegKey", "K"},
        {"HKEY_LOCAL_MACHINE\\K|SCCServerPath", path2047}},
       SccNoProvider,
       ""},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    registry = c.values;
    provider.calls.clear();
    provider.loadedPath.clear();
    EXPECT_EQ(OpenGiven(), c.result);
    EXPECT_EQ(provider.loadedPath, c.loaded);
    if (c.result == SccNoProvider)
    {
      // Every one of these failures is found before the loader is used, so not even a "load" may
      // appear.
      EXPECT_TRUE(provider.calls.empty());
    }
    // Having no source control installed is an ordinary state, so it must not raise a dialog; a
    // library that is registered but will not load does, as the next test shows.
    EXPECT_TRUE(messages.empty()) << "a missing registration is silent";
    scc.Close();
  }
}

TEST_F(SccFake, UnloadableLibraryShowsItsMessage)
{
  provider.loadFails = true;
  EXPECT_EQ(OpenGiven(), SccCannotLoadLibrary);
  EXPECT_EQ(messages, std::vector<std::string>{"Error|The dynamic library can not load."});
  // There is no "free" after the failed load, since no handle was obtained that could be released.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"load"});
  EXPECT_FALSE(scc.IsOpen());
}

// The lookups are finished before the provider is used at all. Whichever entry point is absent,
// the library is freed without SccInitialize having been called, so there is never a context to
// give back.
TEST_F(SccFake, EveryEntryPointIsRequired)
{
  for (const auto &[name, address] : EntryPoints())
  {
    SCOPED_TRACE(name);
    messages.clear();
    provider.calls.clear();
    // Assigning replaces the set, so exactly one name is absent in each pass and the one from the
    // previous pass is available again.
    provider.missing = {name};
    EXPECT_EQ(OpenGiven(), SccMissingEntryPoint);
    EXPECT_EQ(messages,
              std::vector<std::string>{"Error|Some functions can not load from dll library."});
    EXPECT_EQ(provider.calls, (std::vector<std::string>{"load", "free"}));
    EXPECT_FALSE(scc.IsOpen());
  }
  provider.missing.clear();
  // The same connection object opens normally after all those refusals, which shows that they left
  // no state behind.
  EXPECT_EQ(OpenGiven(), 0);
}

TEST_F(SccFake, OpeningWhileOpenClosesFirst)
{
  ASSERT_EQ(OpenGiven("$/one"), 0);
  provider.calls.clear();
  ASSERT_EQ(OpenGiven("$/two"), 0);
  // Nothing is reused from the first project, not even the library: it is freed and loaded again,
  // and the old project is closed before the new one is opened.
  EXPECT_EQ(TakeCalls(),
            (std::vector<std::string>{"SccCloseProject ctx=ok", "SccUninitialize ctx=ok", "free",
                                      "load", InitCall, OpenCall("\"$/two\"")}));
  EXPECT_STREQ(scc.GetProjectName(), "\"$/two\"");
  EXPECT_TRUE(scc.IsOpen());
}

// Null means "ask" and an empty string means "given", so one null among the three names is enough
// to bring up the dialog. Names already known are passed in as suggestions, except that the
// auxiliary path goes in empty even when the caller supplied it.
TEST_F(SccFake, MissingNamesAreAskedOfTheProvider)
{
  struct Case
  {
    const char *what;
    // Kept as raw pointers because std::string could not tell null from empty, the difference this
    // test is about.
    const char *project, *local, *aux;
    // In these rows canChange is 1 only where the local path is missing. A local path supplied by
    // the caller is fixed and comes through to the open call unchanged.
    std::string asked; // the dialog call, empty when not asked
    std::string opened;
  } cases[] = {
      {"all given", "$/tex", "/work/tex", "tcp://server", "", OpenCall("\"$/tex\"")},
      {"no project", nullptr, "/work/tex", "tcp://server",
       "SccGetProjPath ctx=ok window=5eed user=\"\" project= local=\"/work/tex\" aux=\"\" "
       "canChange=0",
       OpenCall("\"$/chosen\"", "", "/work/tex", "tcp://chosen")},
      {"no local path", "$/tex", nullptr, "tcp://server",
       "SccGetProjPath ctx=ok window=5eed user=\"\" project=\"$/tex\" local=\"\" aux=\"\" "
       "canChange=1",
       OpenCall("\"$/chosen\"", "", "/work/chosen", "tcp://chosen")},
      {"no auxiliary path", "$/tex", "/work/tex", nullptr,
       "SccGetProjPath ctx=ok window=5eed user=\"\" project=\"$/tex\" local=\"/work/tex\" aux=\"\" "
       "canChange=0",
       OpenCall("\"$/chosen\"", "", "/work/tex", "tcp://chosen")},
      {"an empty auxiliary path is given", "$/tex", "/work/tex", "", "",
       OpenCall("\"$/tex\"", "", "/work/tex", "")},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    provider.calls.clear();
    ASSERT_EQ(scc.Open(c.aux, c.project, c.local, Window, nullptr), 0);
    std::vector<std::string> expected = {"load", InitCall};
    // The question falls between initialising and opening: it needs the context from the first and
    // supplies the names for the second.
    if (!c.asked.empty()) expected.push_back(c.asked);
    expected.push_back(c.opened);
    EXPECT_EQ(TakeCalls(), expected);
    scc.Close();
  }
}

// Each stage that fails undoes only the stages completed before it. A failed dialog or a failed
// open leads to uninitialising and freeing, but never to SccCloseProject, because no project was
// opened.
TEST_F(SccFake, FailedOpenUnloadsSoTheNextOpenStartsAfresh)
{
  struct Case
  {
    const char *failing;
    int32_t code;
    // Null names lead Open into the dialog, so that it can fail there; empty ones count as given
    // and take the last row straight to SccOpenProject.
    const char *local, *aux;
    std::vector<std::string> calls;
  } cases[] = {
      // A provider that failed to initialise is not uninitialised.
      {"SccInitialize", 3, nullptr, nullptr, {"load", InitCall, "free"}},
      {"SccGetProjPath",
       4,
       nullptr,
       nullptr,
       {"load", InitCall,
        "SccGetProjPath ctx=ok window=5eed user=\"\" project=\"$/tex\" local=\"\" aux=\"\" "
        "canChange=1",
        "SccUninitialize ctx=ok", "free"}},
      {"SccOpenProject",
       7,
       "",
       "",
       {"load", InitCall, OpenCall("\"$/tex\"", "", "", ""), "SccUninitialize ctx=ok", "free"}},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.failing);
    provider.calls.clear();
    provider.answers = {{c.failing, c.code}};
    // The provider's own code is returned, and the results of the cleanup calls do not replace it.
    EXPECT_EQ(scc.Open(c.aux, "$/tex", c.local, Window, nullptr), c.code);
    EXPECT_FALSE(scc.IsOpen());
    EXPECT_EQ(TakeCalls(), c.calls);
    // Closing has nothing left to do.
    EXPECT_EQ(scc.Close(), 0);
    EXPECT_TRUE(provider.calls.empty());
    provider.answers.clear();
    // A complete start from "load" onwards shows that the failure left neither a library nor a
    // context that the next Open would wrongly reuse.
    ASSERT_EQ(OpenGiven(), 0);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"load", InitCall, OpenCall("\"$/tex\"")}));
    scc.Close();
  }
}

// Closing cannot be refused. All three steps are attempted whatever the earlier ones return, the
// connection counts as closed afterwards, and the first error is what the caller gets: with both
// failures the result is 9 and not SccCannotFreeLibrary.
TEST_F(SccFake, FailedUnloadStillCloses)
{
  struct Case
  {
    const char *what;
    int32_t uninitialize;
    bool freeFails;
    int result;
  } cases[] = {
      {"uninitialise refused", 9, false, 9},
      {"library not freed", 0, true, SccCannotFreeLibrary},
      {"both", 9, true, 9},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(OpenGiven(), 0);
    provider.calls.clear();
    provider.answers["SccUninitialize"] = c.uninitialize;
    provider.freeFails = c.freeFails;
    EXPECT_EQ(scc.Close(), c.result);
    EXPECT_FALSE(scc.IsOpen());
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SccCloseProject ctx=ok",
                                                     "SccUninitialize ctx=ok", "free"}));
    EXPECT_EQ(scc.GetFile("a.paa"), SccNotOpen);
    // The error is reported once. A second Close finds nothing open, returns 0 and does not repeat
    // the failed steps, although the fake would still refuse them.
    EXPECT_EQ(scc.Close(), 0);
    EXPECT_TRUE(provider.calls.empty());
    // The failures must be switched off before the next row, and before the fixture's own Close.
    provider.answers.clear();
    provider.freeFails = false;
  }
}

// Choosing a project forgets all earlier names: the dialog receives empty ones and may change the
// local path, although "$/tex" and "/work/tex" were in use a moment before. The window is dropped
// too, so each later call that takes one records 0.
TEST_F(SccFake, ChooseProjectClosesAndAsksWithoutWindow)
{
  ASSERT_EQ(OpenGiven(), 0);
  provider.calls.clear();
  ASSERT_EQ(scc.ChooseProject(), 0);
  EXPECT_EQ(TakeCalls(),
            (std::vector<std::string>{
                "SccCloseProject ctx=ok", "SccUninitialize ctx=ok", "free", "load",
                "SccInitialize window=0 caller=\"\" name=\"\" label=\"\"",
                "SccGetProjPath ctx=ok window=0 user=\"\" project= local=\"\" aux=\"\" canChange=1",
                OpenCall("\"$/chosen\"", "", "/work/chosen", "tcp://chosen", "0")}));
  EXPECT_TRUE(scc.IsOpen());
}

// Follows a connection from the first choice through saving and a restart. The command does two
// different things: closed, it opens over the given window with no names, and open, it goes
// through ChooseProject.
TEST_F(SccFake, PropertiesCommandChoosesAndTheProfileReconnects)
{
  // Closed: the provider's dialog over the frame window.
  ASSERT_EQ(SccPropertiesCommand(scc, Window), 0);
  EXPECT_EQ(
      TakeCalls(),
      (std::vector<std::string>{
          "load", InitCall,
          "SccGetProjPath ctx=ok window=5eed user=\"\" project= local=\"\" aux=\"\" canChange=1",
          OpenCall("\"$/chosen\"", "", "/work/chosen", "tcp://chosen")}));
  SaveSccConnection(scc, profile, "Scc");
  // The project is saved in its quoted form. Restoring feeds that back into Open, which strips the
  // quotes and adds them again, so repeated saving does not pile them up.
  EXPECT_EQ(profile.values,
            (std::map<std::string, std::string>{{"Scc/connected", "1"},
                                                {"Scc/server", "tcp://chosen"},
                                                {"Scc/project", "\"$/chosen\""},
                                                {"Scc/workingDir", "/work/chosen"}}));
  scc.Close();

  // The next start reopens the same project without asking.
  provider.calls.clear();
  // A second connection over the same fakes plays the part of the restarted program. It shares
  // only the profile with the first, so anything it knows must have been read from there.
  MsSccFunctions next(libraries, Reader(), Messages());
  ASSERT_EQ(RestoreSccConnection(next, profile, "Scc", Window), 0);
  EXPECT_TRUE(next.IsOpen());
  EXPECT_EQ(TakeCalls(),
            (std::vector<std::string>{
                "load", InitCall, OpenCall("\"$/chosen\"", "", "/work/chosen", "tcp://chosen")}));

  // Open: the command closes and chooses anew, without the window.
  ASSERT_EQ(SccPropertiesCommand(next, Window), 0);
  // TakeCalls empties the record, but only its first entry is checked: SccCloseProject in front
  // proves that the command took the path for an open connection.
  EXPECT_EQ(TakeCalls()[0], "SccCloseProject ctx=ok");
  next.Close();
}

TEST_F(SccFake, ProfileRoundTrips)
{
  // Nothing is written without an open project.
  SaveSccConnection(scc, profile, "Scc");
  // Saving a closed connection leaves the profile alone rather than writing "0", so earlier saved
  // settings are not overwritten by it.
  EXPECT_TRUE(profile.values.empty());

  // Without "connected" (or with 0) nothing is opened.
  EXPECT_EQ(RestoreSccConnection(scc, profile, "Scc", Window), 0);
  profile.values = {{"Scc/connected", "0"}, {"Scc/project", "$/x"}};
  EXPECT_EQ(RestoreSccConnection(scc, profile, "Scc", Window), 0);
  EXPECT_TRUE(provider.calls.empty());

  // An absent server is an empty auxiliary path; an absent project is asked.
  profile.values = {{"Scc/connected", "1"}, {"Scc/workingDir", "/work/tex"}};
  ASSERT_EQ(RestoreSccConnection(scc, profile, "Scc", Window), 0);
  // Only the missing project causes the question. The working directory is known, so canChange is
  // 0 and "/work/tex" is kept, while project and server come from the dialog's answer.
  EXPECT_EQ(TakeCalls(),
            (std::vector<std::string>{"load", InitCall,
                                      "SccGetProjPath ctx=ok window=5eed user=\"\" project= "
                                      "local=\"/work/tex\" aux=\"\" canChange=0",
                                      OpenCall("\"$/chosen\"", "", "/work/tex", "tcp://chosen")}));
  scc.Close();

  // A start that finds no provider keeps the connection for a later start;
  // a reconnection that the provider refuses is not tried again.
  const std::map<std::string, std::string> saved = {
      {"Scc/connected", "1"}, {"Scc/server", "s"}, {"Scc/project", "$/x"}, {"Scc/workingDir", "/w"}};
  // A copy, because the registry is emptied next to imitate a missing provider and put back for
  // the attempt after it.
  const auto working = registry;
  registry.clear();
  profile.values = saved;
  EXPECT_EQ(RestoreSccConnection(scc, profile, "Scc", Window), SccNoProvider);
  // The whole map is compared: "connected" must still be "1", or the later start would not try
  // again.
  EXPECT_EQ(profile.values, saved);
  registry = working;
  provider.answers["SccOpenProject"] = 7;
  EXPECT_EQ(RestoreSccConnection(scc, profile, "Scc", Window), 7);
  // Only the flag is reset. The names stay in the profile, and since the flag is "0" the next
  // restore returns 0 without loading the provider.
  EXPECT_EQ(profile.values["Scc/connected"], "0");
  EXPECT_EQ(profile.values["Scc/project"], "$/x");
}
