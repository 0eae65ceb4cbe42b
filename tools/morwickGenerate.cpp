// morwick-generate WIDTH HEIGHT SCRIPT_FILE OUT: makes a texture from a
// per-pixel script and writes it to OUT by its extension. Errors go to
// standard error; exit 1 on a failed script or file.
#include "essentials/Memory/largeBlocks.h"
#include "essentials/Strings/numberScan.h"
#include "tools/proceduralDriver.h"

static bool ReadSide(const char *text, int &side)
{
  int consumed = 0;
  side = ScanLongPrefix(text, consumed);
  return consumed > 0 && text[consumed] == 0;
}

int main(int argc, char **argv)
{
  KeepHeapForOneJob(); // one job, as a conversion
  if (argc != 5)
  {
    fprintf(stderr, "usage: morwick-generate WIDTH HEIGHT SCRIPT_FILE OUT\n");
    return 1;
  }
  int width = 0, height = 0;
  if (!ReadSide(argv[1], width) || !ReadSide(argv[2], height))
  {
    fprintf(stderr, "Invalid size %s x %s\n", argv[1], argv[2]);
    return 1;
  }
  std::string script;
  if (!ReadRegularFile(argv[3], script))
  {
    fprintf(stderr, "Cannot read %s\n", argv[3]);
    return 1;
  }
  RegisterPictureScript();
  Picture picture;
  if (picture.CreateProcedural(width, height, script.c_str(), nullptr, nullptr) != 0) return 1;
  return SaveResult(picture, argv[4]);
}
