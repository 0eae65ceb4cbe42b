// The connection with the system's loader and the machine registry's INI
// file, over the two providers built for the tests.
#include "img/viewer/msSccFunctions.h"
#include "img/viewer/sccConnection.h"
#include "tests/support/testSupport.h"
#include "tests/viewer/sccTestProfile.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A made-up handle that is passed along and printed but never dereferenced by the provider, which
// logs it in hexadecimal without a prefix; the expected lines can therefore spell it window=f00d.
void *const Window = reinterpret_cast<void *>(0xf00d);

// Each test gets its own folder holding the registry file, the script that steers the provider and
// the log the provider writes. The provider runs inside the test process, so environment variables
// are enough to tell it where the script and log are.
class SccProvider : public ::testing::Test
{
protected:
  TempDir dir;
  // Declared after dir because members are initialised in declaration order and this one needs the
  // folder's path.
  RegistrySandbox sandbox{dir.Path()};
  std::vector<std::string> messages; // "caption|text"

  SccProvider()
  {
    setenv("MORWICK_TEST_SCC_LOG", dir.File("calls.log").c_str(), 1);
    setenv("MORWICK_TEST_SCC_SCRIPT", dir.File("script.txt").c_str(), 1);
  }
  ~SccProvider() override
  {
    unsetenv("MORWICK_TEST_SCC_LOG");
    unsetenv("MORWICK_TEST_SCC_SCRIPT");
  }

  // Registers the provider library in the machine registry under the key.
  void Register(const std::string &libraryPath,
                const std::string &providerKey = "SOFTWARE\\Morwick Tests\\Scripted Provider")
  {
    std::filesystem::create_directories(dir.File("xdg/morwick"));
    // Two steps lead to the library: the first section only names a key in ProviderRegKey, and the
    // section of that name holds the path in SCCServerPath.
    WriteFileText(dir.File("xdg/morwick/registry.ini"),
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\SourceCodeControlProvider]\n"
                  "ProviderRegKey=" + providerKey + "\n\n"
                  "[HKEY_LOCAL_MACHINE\\" + providerKey + "]\n"
                  "SCCServerPath=" + libraryPath + "\n");
  }
  SccMessageBox Messages()
  {
    // The callback captures the fixture, so it must not outlive it; the connections here are
    // locals of a test body and are gone first.
    return [this](const char *caption, const char *text)
    { messages.push_back(std::string(caption) + "|" + text); };
  }
  // The provider's call log so far, emptied.
  std::vector<std::string> TakeLog()
  {
    std::vector<std::string> lines;
    // When no call was logged the file does not exist, the stream fails to open and the result is
    // an empty list.
    std::ifstream in(dir.File("calls.log"));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    // The provider opens the log afresh for each line, so the next call simply creates the file
    // again.
    std::filesystem::remove(dir.File("calls.log"));
    return lines;
  }
};

// This line has no ctx field because the context is only handed out by this very call.
const char *const Init = "SccInitialize window=f00d caller=\"\"";
// The project that the provider's dialog chose, opened by the given user.
std::string Chosen(const std::string &user)
{
  // The quotes round $/textures are part of the value that the dialog fills in, not of the log
  // format.
  return "SccOpenProject ctx=ok window=f00d user=\"" + user +
         "\" project=\"$/textures\" local=\"/work/textures\" aux=\"tcp://scc-server\" "
         "comment=\"\" output=null flags=2";
}
} // namespace

TEST_F(SccProvider, ConnectWorkCloseAndReconnect)
{
  Register(SCC_TEST_PROVIDER);
  // SccQueryInfo will write 4097 as the status of the queried file, which IsCheckedOut is expected
  // to read as checked out.
  WriteFileText(dir.File("script.txt"), "status 4097\n");
  MemoryProfile profile;
  {
    MsSccFunctions scc(SystemDynamicLibraries(), {}, Messages());
    // With no project open yet, this one command has to load the provider, run its project dialog
    // and open the choice, as the first three log lines below show.
    ASSERT_EQ(SccPropertiesCommand(scc, Window), 0);
    ASSERT_TRUE(scc.IsOpen());
    EXPECT_EQ(scc.CheckoutFile("textures/rock.paa", "more contrast"), 0);
    EXPECT_TRUE(scc.IsCheckedOut("textures/rock.paa"));
    // Saved while the project is open; the checks after the block show that the explicit Close
    // leaves the profile marked as connected.
    SaveSccConnection(scc, profile, "Scc");
    EXPECT_EQ(scc.Close(), 0);
    // The dialog is logged before it fills its buffers, so its line shows empty fields, while the
    // open that follows carries the filled values, including the user "tester".
    EXPECT_EQ(
        TakeLog(),
        (std::vector<std::string>{
            Init,
            "SccGetProjPath ctx=ok window=f00d user=\"\" project= local=\"\" aux=\"\" canChange=1",
            Chosen("tester"),
            "SccCheckout ctx=ok window=f00d files=textures/rock.paa comment=\"more contrast\" "
            "options=0 cmd=null",
            "SccQueryInfo ctx=ok files=textures/rock.paa", "SccCloseProject ctx=ok",
            "SccUninitialize ctx=ok"}));
    EXPECT_TRUE(messages.empty());
  }
  EXPECT_EQ(profile.GetProfileInt("Scc", "connected", 0), 1);
  EXPECT_EQ(profile.GetProfileString("Scc", "project", ""), "\"$/textures\"");

  // The next run reconnects without the project dialog, and its destructor
  // closes the connection. The profile keeps no user name.
  {
    MsSccFunctions scc(SystemDynamicLibraries(), {}, Messages());
    ASSERT_EQ(RestoreSccConnection(scc, profile, "Scc", Window), 0);
    EXPECT_TRUE(scc.IsOpen());
  }
  // Read after the block so that the destructor's two lines are included. The user is empty
  // because only the dialog supplies "tester".
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{Init, Chosen(""), "SccCloseProject ctx=ok",
                                                 "SccUninitialize ctx=ok"}));
}

// Starts that cannot reach the provider leave the saved connection alone:
// once the registry is mended, the next start reopens the project. A
// provider that refuses the project makes the start forget it.
TEST_F(SccProvider, ASavedConnectionOutlivesStartsWithoutTheProvider)
{
  const std::map<std::string, std::string> saved = {{"Scc/connected", "1"},
                                                    {"Scc/server", "tcp://scc-server"},
                                                    {"Scc/project", "\"$/textures\""},
                                                    {"Scc/workingDir", "/work/textures"}};
  MemoryProfile profile;
  profile.values = saved;
  // Each row gets one step further than the one before: reading the key, loading the library,
  // finding its entry points, initialising it. The first key is 9 characters of "SOFTWARE\" plus
  // 247 more, 256 in all.
  const struct
  {
    const char *what;
    std::string library, providerKey, script;
    int result;
  } failures[] = {
      {"a provider key of 256 characters", SCC_TEST_PROVIDER, "SOFTWARE\\" + std::string(247, 'k'), "",
       SccNoProvider},
      {"no library at the path", dir.File("missing/provider.so"), "SOFTWARE\\Scc", "", SccCannotLoadLibrary},
      {"an entry point missing", SCC_INCOMPLETE_PROVIDER, "SOFTWARE\\Scc", "", SccMissingEntryPoint},
      {"a provider that fails to initialise", SCC_TEST_PROVIDER, "SOFTWARE\\Scc", "SccInitialize 6\n", 6},
  };
  for (const auto &f : failures)
  {
    SCOPED_TRACE(f.what);
    Register(f.library, f.providerKey);
    WriteFileText(dir.File("script.txt"), f.script);
    MsSccFunctions scc(SystemDynamicLibraries(), {}, Messages());
    EXPECT_EQ(RestoreSccConnection(scc, profile, "Scc", Window), f.result);
    EXPECT_FALSE(scc.IsOpen());
    // All rows share one profile, so it must come out of every failed start exactly as it went in.
    EXPECT_EQ(profile.values, saved);
    // Discards what this row logged, such as the last row's SccInitialize line, so that the exact
    // comparison after the loop sees the mended start alone.
    TakeLog();
  }

  // Mended: the project opens again, without the project dialog.
  Register(SCC_TEST_PROVIDER);
  // An empty script answers 0 to everything; the last row's failing SccInitialize would otherwise
  // still apply.
  WriteFileText(dir.File("script.txt"), "");
  {
    MsSccFunctions scc(SystemDynamicLibraries(), {}, Messages());
    ASSERT_EQ(RestoreSccConnection(scc, profile, "Scc", Window), 0);
    EXPECT_TRUE(scc.IsOpen());
    // Taken while the project is still open, hence no closing lines.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Init, Chosen("")}));
  }
  EXPECT_EQ(profile.values, saved);

  // Refused by the provider: the next start does not try again.
  WriteFileText(dir.File("script.txt"), "SccOpenProject 5\n");
  MsSccFunctions scc(SystemDynamicLibraries(), {}, Messages());
  EXPECT_EQ(RestoreSccConnection(scc, profile, "Scc", Window), 5);
  // The default is 1 here, so a missing key would fail the check: the refused start has to store a
  // 0. The project itself stays saved.
  EXPECT_EQ(profile.GetProfileInt("Scc", "connected", 1), 0);
  EXPECT_EQ(profile.GetProfileString("Scc", "project", ""), "\"$/textures\"");
}

TEST_F(SccProvider, ScriptedFailureUnloadsTheProvider)
{
  Register(SCC_TEST_PROVIDER);
  WriteFileText(dir.File("script.txt"), "SccOpenProject 5\n");
  MsSccFunctions scc(SystemDynamicLibraries(), {}, Messages());
  // The project goes in without quotes and reaches the provider with them, as the log below shows.
  // The null user arrives as an empty string.
  EXPECT_EQ(scc.Open("tcp://s", "$/t", "/w", Window, nullptr), 5);
  EXPECT_FALSE(scc.IsOpen());
  // Initialising succeeded, so the provider must be uninitialised, but no SccCloseProject is due
  // for a project that never opened.
  EXPECT_EQ(TakeLog(),
            (std::vector<std::string>{
                Init,
                "SccOpenProject ctx=ok window=f00d user=\"\" project=\"$/t\" local=\"/w\" "
                "aux=\"tcp://s\" comment=\"\" output=null flags=2",
                "SccUninitialize ctx=ok"}));
  // Once the open has failed, file commands are turned away before they reach the provider, so the
  // log stays empty.
  EXPECT_EQ(scc.GetFile("a.paa"), SccNotOpen);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(SccProvider, LibraryFailures)
{
  struct Case
  {
    const char *what;
    std::string library;
    int result;
    const char *message;
  } cases[] = {
      {"an entry point missing", SCC_INCOMPLETE_PROVIDER, SccMissingEntryPoint,
       "Error|Some functions can not load from dll library."},
      {"no library at the path", dir.File("missing/provider.so"), SccCannotLoadLibrary,
       "Error|The dynamic library can not load."},
      {"not a library", dir.File("script.txt"), SccCannotLoadLibrary,
       "Error|The dynamic library can not load."},
  };
  // The last row needs this file to exist, or it would only repeat the case of a missing path.
  WriteFileText(dir.File("script.txt"), "status 1\n");
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    Register(c.library);
    // Emptied for each row, since the comparison below demands exactly one message.
    messages.clear();
    MsSccFunctions scc(SystemDynamicLibraries(), {}, Messages());
    EXPECT_EQ(SccPropertiesCommand(scc, Window), c.result);
    EXPECT_FALSE(scc.IsOpen());
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    // For the incomplete library this also shows that the entry points are checked before any of
    // them is called.
    EXPECT_TRUE(TakeLog().empty());
  }
}

TEST_F(SccProvider, NothingRegisteredIsSilent)
{
  // No test code has called Register here, so the lookup finds no provider.
  MsSccFunctions scc(SystemDynamicLibraries(), {}, Messages());
  EXPECT_EQ(SccPropertiesCommand(scc, Window), SccNoProvider);
  EXPECT_TRUE(messages.empty());
  // The default message box writes to standard error; nothing reaches it.
  StderrCapture err;
  MsSccFunctions quiet;
  EXPECT_EQ(quiet.Open(nullptr, nullptr, nullptr, nullptr, nullptr), SccNoProvider);
  EXPECT_EQ(err.Finish(), "");
}

TEST_F(SccProvider, DefaultMessageBoxWritesStandardError)
{
  Register(dir.File("missing.so"));
  StderrCapture err;
  MsSccFunctions scc;
  EXPECT_EQ(scc.Open(nullptr, nullptr, nullptr, Window, nullptr), SccCannotLoadLibrary);
  // Only the text is written; the "Error" caption that the callback receives in the other tests
  // does not appear.
  EXPECT_EQ(err.Finish(), "The dynamic library can not load.\n");
}

// Runs without the fixture because it only looks symbols up and never calls into a provider.
TEST(DynamicLibraries, SystemLoaderFindsExportedNames)
{
  DynamicLibraries &libraries = SystemDynamicLibraries();
  EXPECT_EQ(libraries.Load("/nonexistent/libnothing.so"), nullptr);
  struct Case
  {
    const char *path;
    bool hasQueryInfo;
  } cases[] = {{SCC_TEST_PROVIDER, true}, {SCC_INCOMPLETE_PROVIDER, false}};
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.path);
    void *library = libraries.Load(c.path);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(libraries.FindSymbol(library, "SccInitialize"), nullptr);
    // The incomplete build lacks just this entry, so the same lookup must succeed for one library
    // and give null for the other.
    EXPECT_EQ(libraries.FindSymbol(library, "SccQueryInfo") != nullptr, c.hasQueryInfo);
    EXPECT_EQ(libraries.FindSymbol(library, "SccNoSuchEntry"), nullptr);
    EXPECT_TRUE(libraries.Free(library));
  }
}
