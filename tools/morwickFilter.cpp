// morwick-filter IN SCRIPT_FILE OUT: recomputes every pixel of IN from a
// per-pixel script and writes the result to OUT by its extension. Errors go
// to standard error; exit 1 on a failed script or file.
#include "essentials/Memory/largeBlocks.h"
#include "tools/proceduralDriver.h"

int main(int argc, char **argv)
{
  KeepHeapForOneJob(); // one job, as a conversion
  if (argc != 4)
  {
    fprintf(stderr, "usage: morwick-filter IN SCRIPT_FILE OUT\n");
    return 1;
  }
  std::string script;
  if (!ReadRegularFile(argv[2], script))
  {
    fprintf(stderr, "Cannot read %s\n", argv[2]);
    return 1;
  }
  RegisterPictureScript();
  Picture picture;
  if (picture.Load(argv[1], 0) != 0)
  {
    fprintf(stderr, "Cannot load %s\n", argv[1]);
    return 1;
  }
  if (picture.ApplyProceduralFilter(script.c_str(), nullptr, nullptr) != 0) return 1;
  return SaveResult(picture, argv[3]);
}
