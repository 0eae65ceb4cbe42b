#pragma once
#include "engine/QStream/bankEntryTable.h"
#include "engine/QStream/fileBuffer.h"
#include "engine/QStream/qistream.h"
#include "essentials/Containers/refCount.h"

class QBankFile;

// Turns the encoded bytes of a bank (an encoded header or an "rcnE" member)
// into size bytes at dst.
class BankDecoder : public RefCount
{
public:
  virtual bool Decode(void *dst, int size, QIStream &encoded) = 0;
};

using BankDecoderFactory = BankDecoder *(*)(int argument);

// The first registered decoder of this name (ignoring case), made with the
// argument; null with "Unknown encryption %s" reported when there is none.
Ref<BankDecoder> CreateBankDecoder(const char *name, int argument);
void RegisterBankDecoder(const char *name, BankDecoderFactory factory);
void ClearBankDecoders();

// Told the name of every member read from a bank.
class BankObserver : public RefCount
{
public:
  virtual void FileRead(const char *name) = 0;
};

// Asked once the header is read whether the bank may be used.
using BankAcceptFunc = bool (*)(const QBankFile &bank, RefCount *context);

// One bank: a packed file that stands for the folder named by its prefix.
class QBankFile : public RefCount
{
  bool _busy = false;
  Ref<BankObserver> _observer;
  RString _fileName;
  BankAcceptFunc _accept = nullptr;
  Ref<RefCount> _acceptContext;
  bool _locked = true;
  bool _error = true;
  RString _prefix;
  BankEntryTable _entries;
  AutoArray<RString> _properties; // name, value, name, value, ...
  Ref<IFileBuffer> _file;
  bool _loaded = false;
  bool _hasReplacedMembers = false;

  bool OpenBankFile();
  // Reads member entries up to the closing empty name into the table;
  // offsets are relative to the end of the header until LoadHeader fixes them.
  void ReadEntries(QIStream &in, long long &dataTotal);
  bool Accepted();
  bool ReadEncodedEntries(QIStream &in, const RString &encryption, long long &dataTotal);
  void ApplyPlainFiles();
  void ApplyPlainFilesIn(const RString &folder, const RString &relative, int depth);
  // The data size bytes of a member, checked against the file.
  Ref<Buffer> ReadData(const QBankEntry &entry);
  Ref<IFileBuffer> DecodeMember(const QBankEntry &entry, unsigned offset, unsigned size);

public:
  QBankFile(const char *fileName, const char *prefix);
  QBankFile(const QBankFile &) = delete;
  QBankFile &operator=(const QBankFile &) = delete;

  const RString &GetFileName() const { return _fileName; }
  const RString &GetPrefix() const { return _prefix; }
  void SetObserver(BankObserver *observer) { _observer = observer; }
  void SetAcceptCallback(BankAcceptFunc accept, RefCount *context)
  {
    _accept = accept;
    _acceptContext = context;
  }
  void Lock() { _locked = true; }
  void Unlock() { _locked = false; }
  bool IsLocked() const { return _locked; }
  bool IsError() const { return _error; }
  void ClearError() { _error = false; }
  bool IsBusy() const { return _busy; }
  bool IsLoaded() const { return _loaded; }
  bool HasReplacedMembers() const { return _hasReplacedMembers; }

  // Reads the header once; false when the bank cannot be used.
  bool LoadHeader();
  // The member of this name (cut to 1023 characters and lower-cased; '/' is
  // kept), or BankEntryNotFound.
  const QBankEntry &FindEntry(const char *name) const;
  bool Contains(const char *name);
  // A member, or the part of it from offset of at most size bytes; null when
  // it cannot be read.
  Ref<IFileBuffer> ReadFile(const char *name, unsigned offset = 0, unsigned size = 0xFFFFFFFEu);
  // A property of the property block, empty when it has none.
  RString GetProperty(const char *name) const;
  int EntryCount() const { return _entries.Size(); }
  template <class F>
  void ForEachEntry(F callback)
  {
    _entries.ForEach([&](const QBankEntry &entry) { callback(entry); });
  }
};

// Banks are off in this program and nothing turns them on; the library's
// bank support stays behind the switch.
extern bool BanksEnabled;
// Plain files serve paths that a bank lacks, and plain files in a bank's
// folder replace its members.
extern bool PlainFilesAllowed;

extern AutoArray<Ref<QBankFile>> BankList;
// Adds a bank for the folder prefix, ready to be used (unlocked, no error).
QBankFile *RegisterBank(const char *fileName, const char *prefix);
void ClearBanks();
// The bank with the longest prefix of path (ignoring case); none for an
// empty path or a drive path ("c:...").
QBankFile *FindBank(const char *path);
