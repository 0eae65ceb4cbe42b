#pragma once
#include "engine/QStream/bank.h"
#include "engine/QStream/qfstream.h"

// A file input stream that opens a path in the bank owning it, and as a
// plain file otherwise.
class QIFStreamB : public QIFStream
{
  QBankFile *_bank = nullptr;

public:
  QIFStreamB() = default;
  // name is the path inside the bank; fail is set when it cannot be read.
  void OpenInBank(QBankFile *bank, const char *name, unsigned offset = 0, unsigned size = 0xFFFFFFFEu);
  void AutoOpen(const char *path, unsigned offset = 0, unsigned size = 0xFFFFFFFEu);
  // The bank the stream reads from, or null.
  QBankFile *GetBank() const { return _bank; }
};

// Asked by FileExist whether a bank may answer.
class BankFilter
{
public:
  virtual ~BankFilter() = default;
  virtual bool AcceptBank(const QBankFile &bank) = 0;
};

// Whether name can be opened: in the bank owning it, or as a plain file.
bool FileExist(const char *name, BankFilter *filter = nullptr);
