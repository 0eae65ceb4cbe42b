// Feeds arbitrary bytes to the stream readers: the signature detection and
// UTF-16 conversion, the line-counting stream, the binary string and
// signature reader, and reads and seeks over a part of a memory file buffer.
#include "engine/QStream/qstream.h"
#include "engine/QStream/serializeBin.h"
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size > (1u << 20)) return 0;
  int n = static_cast<int>(size);

  QIStrStream text(data, n);
  QIStrStream converted;
  QIStrStream *utf8 = ConvertToUtf8(text, &converted);
  QOStrStream copy;
  utf8->CopyTo(copy);
  QIStrStream *source = new QIStrStream;
  source->Init(copy);
  auto counted = std::make_unique<QIPreprocessedStream>(source);
  long long sum = 0;
  while (counted->Get() >= 0) sum += counted->GetSourcePosition().line;

  QIStrStream bin(data, n);
  SerializeBin reader(&bin);
  reader.SerializeSignature(0, 100);
  while (!bin.eof() && reader.GetError() == LSNoError)
  {
    RStringB name;
    reader.SerializeString(name);
  }

  if (n >= 4)
  {
    Ref<FileBufferMemory> mem = new FileBufferMemory(data, n);
    QIStreamDataSource part(new FileBufferSub(mem, data[0] * 17u, data[1] * 300u + data[2]));
    unsigned char buf[9000];
    for (int i = 3; i + 1 < n && i < 64; i += 2)
    {
      if (data[i] & 1) part.SeekG(data[i + 1] * 13u);
      else part.Read(buf, (data[i + 1] % 4 == 0) ? 8500 : data[i + 1]);
      sum += part.TellG();
    }
  }
  // Keeps the reads from being optimised away.
  if (sum == -1) __builtin_trap();
  return 0;
}
