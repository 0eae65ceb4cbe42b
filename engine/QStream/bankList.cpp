/*
 * Keeps two global registries: the banks in order of registration, and the decoder factories
 * looked up by name. FindBank maps a path to its bank, and the bank calls CreateBankDecoder for
 * encoded contents. The list holds references to its banks, while callers get plain pointers.
 */
#include "engine/QStream/bank.h"
#include "essentials/Strings/charTests.h"
#include "essentials/appFrame.h"
#include <cstring>

bool BanksEnabled = false;
bool PlainFilesAllowed = true;

AutoArray<Ref<QBankFile>> BankList;

QBankFile *RegisterBank(const char *fileName, const char *prefix)
{
  Ref<QBankFile> bank = new QBankFile(fileName ? fileName : "", prefix ? prefix : "");
  bank->ClearError();
  BankList.Add(bank);
  return bank;
}

void ClearBanks() { BankList.Clear(); }

QBankFile *FindBank(const char *path)
{
  // A ':' as second character marks a drive path, which belongs to no bank.
  if (!path || !path[0] || path[1] == ':') return nullptr;
  QBankFile *best = nullptr;
  size_t bestLength = 0;
  for (const Ref<QBankFile> &bank : BankList)
  {
    if (IsPrefixNoCase(path, bank->GetPrefix()) != 0) continue;
    size_t length = strlen(bank->GetPrefix());
    if (!best || length > bestLength)
    {
      best = bank;
      bestLength = length;
    }
  }
  return best;
}

// --- decoders

namespace
{
struct BankDecoderInfo
{
  RString name;
  BankDecoderFactory factory = nullptr;
};

AutoArray<BankDecoderInfo> &BankDecoders()
{
  // Built on first use, so registering from static initialisers works whatever their order.
  static AutoArray<BankDecoderInfo> decoders;
  return decoders;
}
} // namespace

void RegisterBankDecoder(const char *name, BankDecoderFactory factory)
{
  BankDecoderInfo info;
  info.name = name ? name : "";
  info.factory = factory;
  BankDecoders().Add(info);
}

void ClearBankDecoders() { BankDecoders().Clear(); }

Ref<BankDecoder> CreateBankDecoder(const char *name, int argument)
{
  for (const BankDecoderInfo &info : BankDecoders())
    if (info.factory && AsciiCompareNoCase(info.name, name ? name : "") == 0) return info.factory(argument);
  ReportFailure("Unknown encryption %s", name ? name : "");
  return nullptr;
}
