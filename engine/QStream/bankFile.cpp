/*
 * Gives access to the members of one bank file by name. Contains and ReadFile both start with
 * LoadHeader, which opens the file once, reads the property block and the entry table, asks the
 * accept callback, turns entry positions into file positions and marks members that a plain file
 * on disk replaces. ReadFile then hands out the plain file, a view onto the stored bytes, or a
 * freshly unpacked memory block. The bank must be locked before its first load, and a failed open
 * or a refused bank sets _error, which makes later loads fail at once.
 */
#include "engine/QStream/bank.h"
#include "engine/QStream/bankFormat.h"
#include "engine/QStream/lzss.h"
#include "engine/QStream/pathHelper.h"
#include "engine/QStream/qfstream.h"
#include "essentials/Strings/charTests.h"
#include "essentials/appFrame.h"
#include "platform/osDirectory.h"
#include <cstring>

namespace
{
// Neither LZSS (at most 144 bytes from a group of 17) nor a decoder may make
// more than this many bytes of each byte stored, so a size beyond it is not
// believed and nothing that large is allocated.
constexpr long long MaxExpansion = 9;
// Folders below a bank's folder that the plain-file walk enters.
constexpr int MaxPlainFileDepth = 64;

// Sets the flag while it lives.
class BusyScope
{
  bool &_flag;
  bool _was;

public:
  explicit BusyScope(bool &flag) : _flag(flag), _was(flag) { _flag = true; }
  // Puts back the value it found rather than false, so an inner scope that ends does not clear the
  // flag of an outer one.
  ~BusyScope() { _flag = _was; }
};

// Cuts at BankMaxName, the same limit the header reader has, so an overlong name is shortened
// alike on both sides. Slashes stay as they are.
RString LowerName(const char *name)
{
  char buffer[BankMaxName + 1];
  int n = 0;
  for (; n < BankMaxName && name[n]; ++n) buffer[n] = AsciiToLower(name[n]);
  buffer[n] = 0;
  return RString(buffer);
}

RString SlashToBackslash(const char *name) { return ReplaceChar('/', name, '\\'); }
} // namespace

QBankFile::QBankFile(const char *fileName, const char *prefix) : _fileName(fileName), _prefix(prefix) {}

bool QBankFile::OpenBankFile()
{
  if (_file.NotNull()) return true;
  LogMessage("Load bank %s", _fileName.Data());
  Ref<FileBufferLoading> file = new FileBufferLoading(_fileName);
  if (file->IsError())
  {
    ReportWarning("Error opening bank %s", _fileName.Data());
    // LoadHeader gives up on this flag, so a bank that failed to open is not tried again on the
    // next lookup.
    _error = true;
    return false;
  }
  _file = file.GetRef();
  return true;
}

void QBankFile::ReadEntries(QIStream &in, long long &dataTotal)
{
  // Counted first, so the table is built once at its size. Each entry takes
  // at least one byte, so the count is bounded by the data.
  int start = in.TellG();
  int count = 0;
  BankEntryRecord record;
  while (true)
  {
    ReadBankEntry(in, record);
    if (record.name.IsEmpty()) break;
    ++count;
  }
  _entries.Prepare(count);
  in.SeekG(static_cast<unsigned>(start));
  while (true)
  {
    ReadBankEntry(in, record);
    if (record.name.IsEmpty()) break;
    QBankEntry entry;
    entry.name = RStringB(SlashToBackslash(record.name));
    entry.method = record.method;
    entry.unpackedSize = record.unpackedSize;
    // Data lie back to back in entry order, so the running total is the position: sizes 100 and 40
    // give offsets 0 and 100. They stay relative until LoadHeader adds the header's end.
    entry.offset = dataTotal;
    entry.timeStamp = record.timeStamp;
    entry.dataSize = record.dataSize;
    dataTotal += record.dataSize; // 64-bit: the sum of 32-bit sizes never wraps
    _entries.Add(entry);
  }
  // The closing entry's size counts towards the total too.
  dataTotal += record.dataSize;
}

bool QBankFile::Accepted()
{
  if (!_accept || _accept(*this, _acceptContext)) return true;
  _error = true;
  return false;
}

bool QBankFile::ReadEncodedEntries(QIStream &in, const RString &encryption, long long &dataTotal)
{
  unsigned char sizes[8];
  if (in.Read(sizes, 8) != 8) return false;
  auto word = [&](int at) {
    // The top byte is shifted as unsigned, so the bytes 00 00 00 80 give 2147483648 and not a
    // negative size that would slip past the checks below.
    return static_cast<long long>(sizes[at] | (sizes[at + 1] << 8) | (sizes[at + 2] << 16) |
                                  (static_cast<unsigned>(sizes[at + 3]) << 24));
  };
  long long decodedSize = word(0), encodedSize = word(4);
  // Both sizes are checked against the file before anything is allocated.
  if (encodedSize > in.rest() || decodedSize > encodedSize * MaxExpansion || decodedSize > 0x7FFFFFFF)
  {
    in.SeekG(static_cast<unsigned>(in.GetDataSize()));
    return false;
  }
  Ref<Buffer> encoded = new Buffer(static_cast<int>(encodedSize));
  // This moves the outer stream past the encoded block, whose end LoadHeader takes as the start of
  // the members' data; the decoded table is parsed from a stream of its own.
  if (in.Read(encoded->Data(), encoded->Size()) != encoded->Size()) return false;
  Ref<BankDecoder> decoder = CreateBankDecoder(encryption, 0);
  if (decoder.IsNull()) return false;
  Ref<Buffer> decoded = new Buffer(static_cast<int>(decodedSize));
  QIStrStream source(encoded->Data(), encoded->Size());
  if (!decoder->Decode(decoded->Data(), decoded->Size(), source)) return false;
  QIStrStream entries(decoded->Data(), decoded->Size());
  ReadEntries(entries, dataTotal);
  return true;
}

bool QBankFile::LoadHeader()
{
  if (!_locked)
  {
    LogError("Cannot open bank %s that is not locked", _prefix.Data());
    return false;
  }
  if (_error) return false;
  if (_loaded) return true;
  BusyScope busy(_busy);
  _entries.Clear();
  _properties.Clear();
  if (!OpenBankFile()) return false;

  QIStreamDataSource in(_file);
  long long dataTotal = 0;
  BankEntryRecord first;
  // The marker and a closing entry both have an empty name, so the marker is looked for before
  // ReadEntries consumes it.
  bool propertyBlock = ReadBankEntry(in, first) && first.name.IsEmpty();
  in.SeekG(0);
  // On a marker this stops at once with no entries and leaves the stream 21 bytes in (one NUL and
  // five 4-byte numbers), where the properties start.
  ReadEntries(in, dataTotal);
  if (_entries.Size() == 0 && propertyBlock)
  {
    while (true)
    {
      RString name = ReadBankString(in);
      if (name.IsEmpty()) break;
      RString value = ReadBankString(in);
      _properties.Add(name);
      _properties.Add(value);
    }
    // Asked once the properties are known but before the table is read, so the callback can judge
    // by GetProperty.
    if (!Accepted()) return false;
    RString encryption = GetProperty("encryption");
    dataTotal = 0;
    if (encryption.IsEmpty()) ReadEntries(in, dataTotal);
    else ReadEncodedEntries(in, encryption, dataTotal);
  }
  else if (!Accepted())
  {
    // Without properties the table was read before the question, so a refusal has to drop it.
    _entries.Clear();
    return false;
  }

  long long headerEnd = in.TellG();
  // The header's length is not known before this point. If it is 300 bytes long, the relative
  // offsets 0 and 100 become 300 and 400.
  _entries.ForEach([&](QBankEntry &entry) { entry.offset += headerEnd; });
  long long expected = headerEnd + dataTotal;
  // A short file still loads: ReadData and ReadFile check the member they are asked for, so those
  // lying wholly inside the file stay readable.
  if (expected > _file->GetSize())
    ReportWarning("Data file too short '%s'. Expected %lld B, got %d B", _fileName.Data(), expected, _file->GetSize());

  if (PlainFilesAllowed) ApplyPlainFiles();
  _entries.Trim();
  _loaded = true;
  return true;
}

void QBankFile::ApplyPlainFiles() { ApplyPlainFilesIn(OsPathName(_prefix), RString(), 0); }

// Carries two spellings of one path: folder keeps the case found on disk for opening, relative is
// lower-case with backslashes to match the entry names. Data/Rock.txt below the start folder is
// looked up as data\rock.txt, and a file without an entry is ignored.
void QBankFile::ApplyPlainFilesIn(const RString &folder, const RString &relative, int depth)
{
  if (depth > MaxPlainFileDepth) return;
  OsDirectory::List(folder, [&](const char *diskName, OsDirectory::EntryKind kind) {
    RString name = LowerName(diskName);
    if (kind == OsDirectory::EntryKind::Folder)
    {
      ApplyPlainFilesIn(folder + RString(diskName) + RString("/"), relative + name + RString("\\"), depth + 1);
      return;
    }
    if (kind != OsDirectory::EntryKind::File) return;
    RString path = relative + name;
    QBankEntry *entry = _entries.FindWritable(path);
    if (!entry) return;
    LogMessage("Plain file version of %s used", path.Data());
    entry->replacedByPlainFile = true;
    entry->plainPath = folder + RString(diskName);
    _hasReplacedMembers = true;
  });
}

const QBankEntry &QBankFile::FindEntry(const char *name) const { return _entries.Find(LowerName(name ? name : "")); }

bool QBankFile::Contains(const char *name) { return LoadHeader() && !IsBankEntryNotFound(FindEntry(name)); }

RString QBankFile::GetProperty(const char *name) const
{
  // Names sit at even indexes with their values right behind them; the first match wins, and a
  // missing name gives an empty string.
  for (int i = 0; i + 1 < _properties.Size(); i += 2)
    if (AsciiCompareNoCase(_properties[i], name) == 0) return _properties[i + 1];
  return RString();
}

Ref<Buffer> QBankFile::ReadData(const QBankEntry &entry)
{
  // A member whose data do not lie wholly inside the bank file is not read.
  if (entry.offset + entry.dataSize > _file->GetSize())
  {
    ReportWarning("Data file read error (%s, %s).", entry.name.Data(), _fileName.Data());
    return nullptr;
  }
  Ref<Buffer> data = new Buffer(static_cast<int>(entry.dataSize));
  if (_file->Read(data->Data(), static_cast<int>(entry.offset), data->Size()) != data->Size())
  {
    ReportWarning("Data file read error (%s, %s).", entry.name.Data(), _fileName.Data());
    return nullptr;
  }
  return data;
}

Ref<IFileBuffer> QBankFile::DecodeMember(const QBankEntry &entry, unsigned offset, unsigned size)
{
  Ref<BankDecoder> decoder;
  if (entry.method == BankMethodEncoded)
  {
    decoder = CreateBankDecoder(GetProperty("encryption"), 0);
    if (decoder.IsNull())
    {
      LogError("Error decoding %s from %s", entry.name.Data(), _prefix.Data());
      return nullptr;
    }
  }
  // 100 stored bytes may claim 900 unpacked bytes at most; the second test keeps the size within
  // int for the cast below.
  if (static_cast<long long>(entry.unpackedSize) > entry.dataSize * MaxExpansion ||
      entry.unpackedSize > 0x7FFFFFFFu)
  {
    LogError("Error decoding %s from %s", entry.name.Data(), _prefix.Data());
    return nullptr;
  }
  Ref<Buffer> data = ReadData(entry);
  if (data.IsNull()) return nullptr;
  int unpacked = static_cast<int>(entry.unpackedSize);
  Ref<FileBufferMemory> memory = new FileBufferMemory(unpacked);
  QIStrStream packed(data->Data(), data->Size());
  bool ok;
  if (decoder.NotNull()) ok = decoder->Decode(memory->GetWritableData(), unpacked, packed);
  else
  {
    char ring[SsRingSize];
    ok = SsDecompress(ring, memory->GetWritableData(), unpacked, packed);
  }
  if (!ok)
  {
    LogError("Error decoding %s from %s", entry.name.Data(), _prefix.Data());
    return nullptr;
  }
  // The whole member is unpacked even for a partial request; a part cut from it here keeps the
  // block alive through its reference.
  return FileBufferPart(memory, offset, size);
}

Ref<IFileBuffer> QBankFile::ReadFile(const char *name, unsigned offset, unsigned size)
{
  if (!LoadHeader()) return nullptr;
  if (_observer.NotNull()) _observer->FileRead(name);
  const QBankEntry &entry = FindEntry(name);
  if (IsBankEntryNotFound(entry)) return nullptr;
  BusyScope busy(_busy);

  if (entry.replacedByPlainFile)
  {
    Ref<FileBufferLoading> plain = new FileBufferLoading(entry.plainPath);
    // A plain file that no longer opens falls through to the copy in the bank.
    if (!plain->IsError()) return FileBufferPart(plain, offset, size);
  }

  unsigned memberSize = entry.method == BankMethodStored ? entry.dataSize : entry.unpackedSize;
  if (offset > memberSize)
  {
    // An offset past the member would read the members behind it.
    LogError("Offset %u beyond %s (%u B) in %s", offset, entry.name.Data(), memberSize, _fileName.Data());
    return nullptr;
  }
  switch (entry.method)
  {
  case BankMethodStored:
    if (entry.offset + entry.dataSize > _file->GetSize())
    {
      ReportWarning("Data file read error (%s, %s).", entry.name.Data(), _fileName.Data());
      return nullptr;
    }
    // Shares the open bank file instead of copying. The offset check above keeps the subtraction
    // from wrapping: 100 stored bytes at offset 30 leave 70.
    return new FileBufferSub(_file, static_cast<unsigned>(entry.offset + offset),
                             std::min(entry.dataSize - offset, size));
  case BankMethodPacked:
  case BankMethodEncoded: return DecodeMember(entry, offset, size);
  default:
    ReportFailureAt("QStream/qbstream", 1250, "Unknown compression manager");
    return nullptr;
  }
}
