#pragma once
#include <functional>
#include <string>
#include <vector>

// A fresh temporary folder, removed with its content at the end of the test.
// It lies in the test program's own temporary folder (TMPDIR while the
// program runs), which goes with whatever is left in it when the program ends.
class TempDir
{
  std::string _path;

public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &Path() const { return _path; }
  std::string File(const std::string &name) const { return _path + "/" + name; }
};

// Collects every engine log line while it lives.
class LogCapture
{
public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines;
  std::string Text() const;
};

// Collects every path that folder listings ask the file system about while
// it lives: the folder when a listing opens it, and each entry it looks at.
class ListingCapture
{
public:
  ListingCapture();
  ~ListingCapture();
  std::vector<std::string> paths;
};

// Redirects standard error into a file while it lives.
class StderrCapture
{
  int _saved = -1;
  std::string _file;

public:
  StderrCapture();
  ~StderrCapture();
  // What was written so far (ends the capture).
  std::string Finish();
};

bool WriteFileBytes(const std::string &path, const std::vector<unsigned char> &bytes);
bool WriteFileText(const std::string &path, const std::string &text);
std::vector<unsigned char> ReadFileBytes(const std::string &path);
bool FileExists(const std::string &path);

// Little-endian byte builder for hand-made fixtures.
struct ByteBuilder
{
  std::vector<unsigned char> bytes;
  ByteBuilder &U8(unsigned v) { bytes.push_back(static_cast<unsigned char>(v)); return *this; }
  ByteBuilder &U16(unsigned v) { U8(v & 0xFF); return U8((v >> 8) & 0xFF); }
  ByteBuilder &U24(unsigned v) { U16(v & 0xFFFF); return U8((v >> 16) & 0xFF); }
  ByteBuilder &U32(unsigned v) { U16(v & 0xFFFF); return U16(v >> 16); }
  ByteBuilder &Str(const std::string &s) { bytes.insert(bytes.end(), s.begin(), s.end()); return *this; }
  ByteBuilder &Raw(const std::vector<unsigned char> &b) { bytes.insert(bytes.end(), b.begin(), b.end()); return *this; }
  size_t Size() const { return bytes.size(); }
};

// Points the machine registry and the user profile at a folder of the test.
class RegistrySandbox
{
  std::string _oldDirs, _oldHome;
  bool _hadDirs, _hadHome;

public:
  explicit RegistrySandbox(const std::string &folder);
  ~RegistrySandbox();
  // Writes configPath for the converter config key.
  void SetConfigPath(const std::string &folder, const std::string &configPath);
};

// Lowers the file-size limit of the process while it lives, so that writes
// past the limit fail (with SIGXFSZ ignored): a portable way, also as root,
// to make a save fail part-way.
class FileSizeLimit
{
  unsigned long long _saved;
  void (*_oldHandler)(int);

public:
  explicit FileSizeLimit(unsigned long long bytes);
  ~FileSizeLimit();
};

// Runs body in a child process whose address space may grow by at most
// extraBytes beyond what it holds when the child starts, so that large
// allocations fail as they would on a machine short of memory. Answers the
// child's exit status (body's result), or 128 + the signal that ended it
// (134: an abort, as an uncaught exception gives).
int RunWithMemoryLimit(unsigned long long extraBytes, const std::function<int()> &body);
// Address-space limits cannot be used under the address or thread
// sanitizer, whose shadow memory alone passes any such limit.
bool MemoryLimitsWork();
// The highest resident memory of this process so far, in bytes; -1 when it
// cannot be read.
long long PeakResidentBytes();
// Expects body to answer 0 in a freshly started copy of the current test (the
// test program runs again up to this point), whose statics are as the
// program's start left them, whatever tests ran before in this process.
void ExpectZeroInFreshProcess(const std::function<int()> &body, const std::string &what);
// Expects body to answer 0 under RunWithMemoryLimit, run in a freshly started
// copy of the current test (the test program runs again up to this point):
// memory freed by earlier tests in this process, thread stacks among it,
// could otherwise serve the allocations without the address space growing.
void ExpectZeroUnderMemoryLimitInFreshProcess(unsigned long long extraBytes, const std::function<int()> &body,
                                              const std::string &what);
