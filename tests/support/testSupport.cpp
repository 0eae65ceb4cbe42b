#include "tests/support/testSupport.h"
#include "platform/debugOutput.h"
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

TempDir::TempDir()
{
  std::string tmpl = std::filesystem::temp_directory_path().string() + "/morwick-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) abort();
  _path = buf.data();
}

TempDir::~TempDir()
{
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

LogCapture::LogCapture()
{
  SetDebugOutputSink([this](const char *text) { lines.emplace_back(text); });
}

LogCapture::~LogCapture() { SetDebugOutputSink(nullptr); }

std::string LogCapture::Text() const
{
  std::string all;
  for (const std::string &l : lines) all += l;
  return all;
}

StderrCapture::StderrCapture()
{
  char name[] = "/tmp/morwick-stderr-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) abort();
  _file = name;
  fflush(stderr);
  _saved = dup(2);
  dup2(fd, 2);
  close(fd);
}

std::string StderrCapture::Finish()
{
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
  _oldHandler = signal(SIGXFSZ, SIG_IGN);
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
