// The temporary folder of a test program: made at its start and set as
// TMPDIR, so that the program and whatever it starts (the toolkit, programs,
// scripts) keep their temporary files in it, and removed with its content
// when the program ends. A test re-run in a fresh copy of the program (the
// child of a threadsafe death test) inherits the folder and leaves it alone:
// it ends with _exit or a signal, and the parent removes what it left. A
// forked child that calls exit does not remove it either.
//
// Built into every test program (not into the support library), so that it
// starts even in a program that uses nothing else of the support code.
#include "tests/support/testTemp.h"
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

std::string MakeFolder(const std::string &parent, const char *prefix)
{
  std::string tmpl = parent + "/" + prefix + "XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) abort();
  return buf.data();
}

namespace
{
const char *const InheritedVariable = "MORWICK_TEST_TEMP";

class ProgramTempFolder
{
  std::string _path;
  pid_t _owner = -1;

public:
  ProgramTempFolder()
  {
    const char *inherited = getenv(InheritedVariable);
    if (inherited && *inherited)
    {
      _path = inherited;
      return;
    }
    _path = MakeFolder(std::filesystem::temp_directory_path().string(), "morwick-test-");
    _owner = getpid();
    setenv(InheritedVariable, _path.c_str(), 1);
    setenv("TMPDIR", _path.c_str(), 1);
  }
  ~ProgramTempFolder()
  {
    if (_owner != getpid()) return;
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  const std::string &Path() const { return _path; }
};

const ProgramTempFolder &Folder()
{
  static ProgramTempFolder folder;
  return folder;
}
// Made at the program's start, before any test or child runs.
[[maybe_unused]] const ProgramTempFolder &madeAtStart = Folder();
} // namespace

const std::string &TestTempFolder() { return Folder().Path(); }
