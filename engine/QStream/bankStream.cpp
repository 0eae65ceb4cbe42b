/*
 * Opens a path as a stream, or tests that it exists, asking the bank that owns it first. AutoOpen
 * finds the bank by prefix and falls back to a plain file when that is allowed; _fail carries the
 * result of OpenInBank back to it.
 */
#include "engine/QStream/bankStream.h"
#include "essentials/appFrame.h"
#include <cstring>

void QIFStreamB::OpenInBank(QBankFile *bank, const char *name, unsigned offset, unsigned size)
{
  _error = LSUnknownError;
  SetSource(nullptr);
  _bank = nullptr;
  Ref<IFileBuffer> buffer = bank ? bank->ReadFile(name, offset, size) : Ref<IFileBuffer>();
  if (buffer.IsNull())
  {
    // An error source is installed, so reads after a failed open find no data rather than no
    // source.
    SetSource(new FileBufferError);
    _fail = true;
    return;
  }
  SetSource(buffer);
  _bank = bank;
  // A member that opened is no error.
  _error = LSNoError;
  _fail = _eof = false;
}

void QIFStreamB::AutoOpen(const char *path, unsigned offset, unsigned size)
{
  _fail = true;
  _bank = nullptr;
  if (!path) path = "";
  QBankFile *bank = BanksEnabled ? FindBank(path) : nullptr;
  if (!bank)
  {
    Open(path, offset, size);
    return;
  }
  OpenInBank(bank, path + strlen(bank->GetPrefix()), offset, size);
  if (!_fail) return;
  SetSource(nullptr);
  if (!PlainFilesAllowed) return;
  LogMessage("File %s not in bank", path);
  Open(path, offset, size);
}

bool FileExist(const char *name, BankFilter *filter)
{
  if (!name) name = "";
  QBankFile *bank = BanksEnabled ? FindBank(name) : nullptr;
  if (!bank) return PlainFileExists(name);
  const char *inBank = name + strlen(bank->GetPrefix());
  // A refusal is final: no plain file is tried after it.
  if (filter && !filter->AcceptBank(*bank))
  {
    if (!bank->Contains(inBank)) LogMessage("FileExist %s: access denied", name);
    return false;
  }
  if (bank->Contains(inBank)) return true;
  return PlainFilesAllowed && PlainFileExists(name);
}
