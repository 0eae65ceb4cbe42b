// Feeds arbitrary bytes to the binarized config reader; whatever it accepts
// is written again and must read back to a tree that writes the same bytes.
#include "engine/ParamFile/paramFile.h"
#include "engine/QStream/qstream.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  QIStrStream in(data, static_cast<int>(size));
  ParamFile file;
  if (file.ParseBin(in))
  {
    QOStrStream out;
    if (file.SaveBin(out))
    {
      ParamFile back;
      QIStrStream again(out.str(), out.pcount());
      if (!back.ParseBin(again)) abort();
      QOStrStream second;
      if (!back.SaveBin(second) || second.pcount() != out.pcount() ||
          memcmp(second.str(), out.str(), static_cast<size_t>(out.pcount())) != 0)
        abort();
      back.Clear();
    }
  }
  file.Clear();
  return 0;
}
