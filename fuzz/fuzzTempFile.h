#pragma once
// Files of the fuzz targets: in the temporary folder (TMPDIR, default /tmp),
// named after the process, and removed once the input has been run, so that
// a fuzzing run leaves nothing behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

class FuzzTempFile
{
  std::string _path;

public:
  // TMPDIR/morwick-fuzz-<pid><suffix>; nothing is written yet.
  explicit FuzzTempFile(const std::string &suffix)
  {
    const char *dir = getenv("TMPDIR");
    _path = std::string(dir && *dir ? dir : "/tmp") + "/morwick-fuzz-" + std::to_string(getpid()) + suffix;
  }
  ~FuzzTempFile() { remove(_path.c_str()); }
  FuzzTempFile(const FuzzTempFile &) = delete;
  FuzzTempFile &operator=(const FuzzTempFile &) = delete;

  const std::string &Path() const { return _path; }
  const char *c_str() const { return _path.c_str(); }
  // Writes the bytes as the whole file; false when it cannot.
  bool Write(const uint8_t *data, size_t size) const
  {
    FILE *f = fopen(_path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
  }
};
