/*
 * Gives tests temporary folders, captured output, whole-file access, and processes with limited
 * resources. Most of the types change some process-wide state in the constructor and put it back
 * in the destructor, so their scope marks how long the change lasts. The memory-limit helpers run
 * their body in a child process and report through its exit status, so what the body changes in
 * memory is not seen by the caller.
 */
#include "tests/support/testSupport.h"
#include "tests/support/testTemp.h"
#include <gtest/gtest.h>
#include "platform/debugOutput.h"
#include "platform/osDirectory.h"
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TempDir::TempDir() : _path(MakeFolder(TestTempFolder(), "dir-")) {}

TempDir::~TempDir()
{
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

LogCapture::LogCapture()
{
  // The sink holds this, so the object must stay in place while installed. The destructor sets no
  // sink rather than the previous one, so captures do not nest.
  SetDebugOutputSink([this](const char *text) { lines.emplace_back(text); });
}

LogCapture::~LogCapture() { SetDebugOutputSink(nullptr); }

std::string LogCapture::Text() const
{
  std::string all;
  for (const std::string &l : lines) all += l;
  return all;
}

ListingCapture::ListingCapture()
{
  OsDirectory::SetListingObserver([this](const char *path) { paths.emplace_back(path); });
}

ListingCapture::~ListingCapture() { OsDirectory::SetListingObserver(nullptr); }

StderrCapture::StderrCapture()
{
  // mkstemp replaces the six X characters in place, hence the writable, zero-terminated copy.
  std::string tmpl = TestTempFolder() + "/stderr-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back(0);
  int fd = mkstemp(name.data());
  if (fd < 0) abort();
  _file = name.data();
  // Flushed before the switch, so that earlier text goes to the old stderr and not into the file.
  fflush(stderr);
  _saved = dup(2);
  dup2(fd, 2);
  close(fd);
}

std::string StderrCapture::Finish()
{
  // A _saved of -1 means stderr is already restored, so the destructor may call Finish again after
  // a test has.
  if (_saved >= 0)
  {
    fflush(stderr);
    dup2(_saved, 2);
    close(_saved);
    _saved = -1;
  }
  std::ifstream in(_file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

StderrCapture::~StderrCapture()
{
  Finish();
  unlink(_file.c_str());
}

bool WriteFileBytes(const std::string &path, const std::vector<unsigned char> &bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WriteFileText(const std::string &path, const std::string &text)
{
  return WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> ReadFileBytes(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string &path) { return std::filesystem::exists(path); }

RegistrySandbox::RegistrySandbox(const std::string &folder)
{
  const char *d = getenv("XDG_CONFIG_DIRS");
  const char *h = getenv("XDG_CONFIG_HOME");
  // Unset and empty are different states: a variable that was unset is removed again, not set to
  // an empty string.
  _hadDirs = d != nullptr;
  _hadHome = h != nullptr;
  if (d) _oldDirs = d;
  if (h) _oldHome = h;
  setenv("XDG_CONFIG_DIRS", (folder + "/xdg").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/home").c_str(), 1);
}

RegistrySandbox::~RegistrySandbox()
{
  if (_hadDirs) setenv("XDG_CONFIG_DIRS", _oldDirs.c_str(), 1);
  else unsetenv("XDG_CONFIG_DIRS");
  if (_hadHome) setenv("XDG_CONFIG_HOME", _oldHome.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

void RegistrySandbox::SetConfigPath(const std::string &folder, const std::string &configPath)
{
  std::filesystem::create_directories(folder + "/xdg/morwick");
  WriteFileText(folder + "/xdg/morwick/registry.ini",
                "[HKEY_LOCAL_MACHINE\\Software\\Kelvarn\\Quarnel]\nconfigPath=" + configPath + "\n");
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes)
{
  struct rlimit lim;
  getrlimit(RLIMIT_FSIZE, &lim);
  _saved = lim.rlim_cur;
  // By default SIGXFSZ ends the process at the first write past the limit; ignored, the write
  // fails with an error instead. It is ignored before the limit drops and restored after the limit
  // is lifted.
  _oldHandler = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit changes; lowering the hard one could not be undone without privileges.
  lim.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &lim);
}

FileSizeLimit::~FileSizeLimit()
{
  struct rlimit lim;
  getrlimit(RLIMIT_FSIZE, &lim);
  lim.rlim_cur = _saved;
  setrlimit(RLIMIT_FSIZE, &lim);
  signal(SIGXFSZ, _oldHandler);
}

// Returns body's result, 125 if the limit could not be set, 128 plus the signal number if a signal
// ended the child, or -1 if fork or wait failed. An exit status keeps 8 bits, so a result of 256
// would read as 0.
int RunWithMemoryLimit(unsigned long long extraBytes, const std::function<int()> &body)
{
  fflush(nullptr); // nothing buffered is written twice
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0)
  {
    unsigned long long pages = 0;
    if (FILE *f = fopen("/proc/self/statm", "r"))
    {
      if (fscanf(f, "%llu", &pages) != 1) pages = 0;
      fclose(f);
    }
    struct rlimit lim;
    getrlimit(RLIMIT_AS, &lim);
    // The limit covers what is already mapped plus the extra: 1000 pages of 4096 bytes and 64 MiB
    // give 4096000 + 67108864 = 71204864.
    lim.rlim_cur = pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + extraBytes;
    if (pages == 0 || setrlimit(RLIMIT_AS, &lim) != 0) _exit(125);
    int rc = 134; // an exception out of body ends the child as it ends the program: abort
    try
    {
      rc = body();
    }
    catch (...)
    {
    }
    fflush(nullptr);
    // _exit skips the exit handlers and static destructors inherited from the parent.
    _exit(rc);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

long long PeakResidentBytes()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return -1;
}

// The sanitizers reserve huge address ranges, which a limit on address space would refuse.
bool MemoryLimitsWork()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

void ExpectZeroInFreshProcess(const std::function<int()> &body, const std::string &what)
{
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // In this style the child starts the test program anew and runs the test up to this point, so
  // body does not inherit the parent's heap.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(body()), testing::ExitedWithCode(0), "") << what;
  GTEST_FLAG_SET(death_test_style, style);
}

void ExpectZeroUnderMemoryLimitInFreshProcess(unsigned long long extraBytes, const std::function<int()> &body,
                                              const std::string &what)
{
  ExpectZeroInFreshProcess([&] { return RunWithMemoryLimit(extraBytes, body); }, what);
}
