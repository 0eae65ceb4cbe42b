// Feeds arbitrary bytes to the bank reader as a bank file: the header, the
// property block, an encoded header, and every member it names.
#include "engine/QStream/bankStream.h"
#include "fuzz/fuzzTempFile.h"
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Each input becomes a temporary bank file registered under a prefix. Its members are then read in
// two ways: as a stream through the prefixed name, and whole through the bank itself. The decoder
// and the global switches are set once per process, while the banks are cleared before and after
// an input.
class XorDecoder : public BankDecoder
{
public:
  bool Decode(void *dst, int size, QIStream &encoded) override
  {
    if (encoded.Read(dst, size) != size) return false;
    for (int i = 0; i < size; ++i) static_cast<unsigned char *>(dst)[i] ^= 0x5A;
    return true;
  }
};
BankDecoder *MakeXor(int) { return new XorDecoder; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static bool once = [] {
    RegisterBankDecoder("xor", MakeXor);
    BanksEnabled = true;
    PlainFilesAllowed = false;
    return true;
  }();
  (void)once;
  const FuzzTempFile file("-bank.pbo");
  if (!file.Write(data, size)) return 0;

  ClearBanks();
  QBankFile *bank = RegisterBank(file.c_str(), "fuzzbank\\");
  if (bank->LoadHeader())
  {
    // Names are copied first, so that the reads start after the enumeration has ended.
    std::vector<std::string> names;
    bank->ForEachEntry([&](const QBankEntry &e) { names.emplace_back(e.name.Data()); });
    for (const std::string &name : names)
    {
      QIFStreamB in;
      in.AutoOpen(("fuzzbank\\" + name).c_str(), 3, 100);
      while (in.Get() >= 0) {}
      Ref<IFileBuffer> whole = bank->ReadFile(name.c_str());
      if (whole.NotNull())
      {
        std::vector<char> copy(static_cast<size_t>(whole->GetSize()));
        whole->Read(copy.data(), 0, whole->GetSize());
      }
    }
  }
  // Runs before the destructor of file removes the bank from disk.
  ClearBanks();
  return 0;
}
