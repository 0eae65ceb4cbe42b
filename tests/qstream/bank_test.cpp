/*
 * Checks that files opened by name come out of a registered bank, or from plain files where the
 * switches allow it. Tests of the Banks fixture build a bank with BankBuilder, write it to a
 * temporary folder, register it under a prefix and read members through QIFStreamB, ReadFile or
 * FileExist. Banks, decoders and the two switches are global state, so the fixture resets them
 * around each of its tests. Later tests feed in cut, spoiled or contradictory headers and expect
 * null buffers and log messages instead of wrong bytes.
 */
#include "bankFixtures.h"
#include "engine/QStream/bankStream.h"
#include "streamFixtures.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Reads from the stream's current position until Get returns a negative value, so a stream opened
// on a part yields just that part.
std::vector<unsigned char> ReadAll(QIStream &in)
{
  std::vector<unsigned char> out;
  for (int c = in.Get(); c >= 0; c = in.Get()) out.push_back(static_cast<unsigned char>(c));
  return out;
}

// Asks for the whole size in a single Read, so a buffer that delivers fewer bytes than GetSize
// promises fails the expectation here.
std::vector<unsigned char> ReadAll(IFileBuffer *buffer)
{
  std::vector<unsigned char> out(static_cast<size_t>(buffer->GetSize()));
  EXPECT_EQ(buffer->Read(out.data(), 0, buffer->GetSize()), buffer->GetSize());
  return out;
}

std::vector<unsigned char> Bytes(const std::string &s) { return std::vector<unsigned char>(s.begin(), s.end()); }

// XOR with the same key undoes itself, so this reverses XorBytes. A short read makes Decode return
// false before any byte is changed.
class XorDecoder : public BankDecoder
{
public:
  bool Decode(void *dst, int size, QIStream &encoded) override
  {
    if (encoded.Read(dst, size) != size) return false;
    auto *b = static_cast<unsigned char *>(dst);
    for (int i = 0; i < size; ++i) b[i] ^= BankXorKey;
    return true;
  }
};
BankDecoder *MakeXorDecoder(int) { return new XorDecoder; }

// Each test starts with no banks and no decoders and the switches of this
// program, and leaves them so.
class Banks : public ::testing::Test
{
protected:
  TempDir dir;
  std::string prefix; // the bank's folder, as the config code writes it

  void SetUp() override
  {
    ClearBanks();
    ClearBankDecoders();
    BanksEnabled = true;
    PlainFilesAllowed = true;
    // Member names are appended directly to the prefix, so it must end in a separator. It mixes
    // the '/' of the temporary path with a final backslash.
    prefix = dir.Path() + "/data\\";
  }
  void TearDown() override
  {
    ClearBanks();
    ClearBankDecoders();
    // BanksOff asserts that this switch is off, so leaving it on would fail that test if it ran
    // later in the same process.
    BanksEnabled = false;
    PlainFilesAllowed = true;
  }

  // The file is on disk before the bank is registered. EXPECT is used because ASSERT needs a
  // function that returns void.
  QBankFile *Register(const std::vector<unsigned char> &bytes, const std::string &bankPrefix, const std::string &file)
  {
    EXPECT_TRUE(WriteFileBytes(dir.File(file), bytes));
    return RegisterBank(dir.File(file).c_str(), bankPrefix.c_str());
  }
  QBankFile *Register(const BankBuilder &b) { return Register(b.Build(), prefix, "data.pbo"); }
};

// Several tests depend on this order and these sizes. The 300 bytes of a.paa are followed directly
// by the packed config.cpp, whose text is 2000 'x' and then 11 more characters, 2011 unpacked. The
// empty member adds no data, so the file ends with the packed bytes.
BankBuilder ThreeMembers()
{
  BankBuilder b;
  b.members.push_back({"textures\\a.paa", PatternBytes(300, 1), BankMethodStored});
  b.members.push_back({"config.cpp", Bytes(std::string(2000, 'x') + "class A {};"), BankMethodPacked});
  b.members.push_back({"empty.txt", {}, BankMethodStored});
  return b;
}
} // namespace

TEST(BanksOff, EveryOpenGoesToPlainFiles)
{
  ASSERT_FALSE(BanksEnabled);
  TempDir dir;
  std::string prefix = dir.Path() + "/data\\";
  ASSERT_TRUE(WriteFileBytes(dir.File("data.pbo"), ThreeMembers().Build()));
  // Registering is still possible with the switch off; the opens below must ignore the bank
  // although it holds config.cpp.
  RegisterBank(dir.File("data.pbo").c_str(), prefix.c_str());

  QIFStreamB in;
  in.AutoOpen((prefix + "config.cpp").c_str());
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(in.GetBank(), nullptr);
  EXPECT_FALSE(FileExist((prefix + "config.cpp").c_str()));

  ASSERT_EQ(mkdir(dir.File("data").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileText(dir.File("data/plain.txt"), "plain"));
  // The same stream is opened again after its failure, so AutoOpen has to clear the fail state.
  // Offset 1 and size 3 of "plain" give "lai".
  in.AutoOpen(dir.File("data/plain.txt").c_str(), 1, 3);
  EXPECT_FALSE(in.fail());
  EXPECT_EQ(ReadAll(in), Bytes("lai"));
  EXPECT_TRUE(FileExist(dir.File("data/plain.txt").c_str()));
  ClearBanks();
}

// Stored and packed members, with and without the property block.
TEST_F(Banks, MembersAreReadByNameThroughTheBank)
{
  for (bool properties : {false, true})
  {
    SCOPED_TRACE(properties ? "with properties" : "without properties");
    // Both rounds use the same prefix, and among equal prefixes the first bank wins, so the bank
    // of the first round has to go.
    ClearBanks();
    BankBuilder b = ThreeMembers();
    b.propertyBlock = properties;
    if (properties) b.properties = {{"prefix", "data"}, {"version", "1.2"}};
    QBankFile *bank = Register(b);
    ASSERT_TRUE(bank->LoadHeader());
    EXPECT_EQ(bank->EntryCount(), 3);
    if (properties)
    {
      // The property was stored as "version": keys are found regardless of case.
      EXPECT_STREQ(bank->GetProperty("VERSION"), "1.2");
    }
    for (const BankMemberData &m : b.members)
    {
      SCOPED_TRACE(m.name);
      QIFStreamB in;
      in.AutoOpen((prefix + m.name).c_str());
      ASSERT_FALSE(in.fail());
      EXPECT_EQ(in.GetError(), LSNoError);
      EXPECT_EQ(in.GetBank(), bank);
      // The size reported is the unpacked one, for packed members too.
      EXPECT_EQ(in.GetDataSize(), static_cast<int>(m.data.size()));
      EXPECT_EQ(ReadAll(in), m.data);
      EXPECT_TRUE(FileExist((prefix + m.name).c_str()));
    }
  }
}

TEST_F(Banks, PartsOfMembers)
{
  QBankFile *bank = Register(ThreeMembers());
  std::vector<unsigned char> a = PatternBytes(300, 1);
  // Offset 10 with the largest size: from byte 10 to the member's end.
  Ref<IFileBuffer> tail = bank->ReadFile("textures\\a.paa", 10, 0xFFFFFFFEu);
  ASSERT_TRUE(tail.NotNull());
  EXPECT_EQ(ReadAll(tail), std::vector<unsigned char>(a.begin() + 10, a.end()));
  // Offsets count unpacked bytes: 2000 skips the run of 'x', and the next five characters are
  // "class".
  Ref<IFileBuffer> packedPart = bank->ReadFile("config.cpp", 2000, 5);
  ASSERT_TRUE(packedPart.NotNull());
  EXPECT_EQ(ReadAll(packedPart), Bytes("class"));
  // An offset equal to the member's size is still valid and gives an empty buffer, not a null one.
  // The next test shows that 301 is refused.
  Ref<IFileBuffer> atEnd = bank->ReadFile("textures\\a.paa", 300, 5);
  ASSERT_TRUE(atEnd.NotNull());
  EXPECT_EQ(atEnd->GetSize(), 0);
}

TEST_F(Banks, AnOffsetBeyondTheMembersDataIsRefused)
{
  QBankFile *bank = Register(ThreeMembers());
  LogCapture log;
  // textures\a.paa is followed by the packed member: nothing of it may show.
  EXPECT_TRUE(bank->ReadFile("textures\\a.paa", 301, 10).IsNull());
  // 3000 lies beyond the 2011 unpacked bytes, so the limit holds for packed members as well.
  EXPECT_TRUE(bank->ReadFile("config.cpp", 3000, 10).IsNull());
  EXPECT_TRUE(bank->ReadFile("empty.txt", 1, 10).IsNull());
  QIFStreamB in;
  // With plain files switched off, the bank alone can answer this open.
  PlainFilesAllowed = false;
  in.AutoOpen((prefix + "textures\\a.paa").c_str(), 400, 4);
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(in.GetDataSize(), 0);
}

TEST_F(Banks, NamesAreLowerCasedButSlashesAreKept)
{
  QBankFile *bank = Register(ThreeMembers());
  EXPECT_TRUE(bank->Contains("Textures\\A.PAA"));
  // The asked name is lower-cased but its '/' is not converted, so it matches no stored name.
  EXPECT_FALSE(bank->Contains("textures/a.paa"));
  // A '/' stored in the bank is turned into '\\' when it is read.
  BankBuilder b;
  b.members.push_back({"Sub/Dir/File.TXT", Bytes("hi"), BankMethodStored});
  QBankFile *other = Register(b.Build(), dir.Path() + "/other\\", "other.pbo");
  EXPECT_TRUE(other->Contains("sub\\dir\\file.txt"));
}

TEST_F(Banks, LookupsTakeTheLongestPrefix)
{
  // "data\textures\a.paa" starts with both "data\" and "data\textures\", and the longer one has to
  // win. The third prefix equals the second apart from case, so it must lose to the bank
  // registered earlier. The members play no part in the choice: the bank found holds
  // "textures\a.paa" but no "a.paa".
  BankBuilder b = ThreeMembers();
  QBankFile *data = Register(b.Build(), "data\\", "a.pbo");
  QBankFile *textures = Register(b.Build(), "data\\textures\\", "b.pbo");
  QBankFile *same = Register(b.Build(), "DATA\\textures\\", "c.pbo");
  EXPECT_EQ(FindBank("data\\textures\\a.paa"), textures); // the first of equal prefixes
  EXPECT_EQ(FindBank("Data\\Config.cpp"), data);
  EXPECT_EQ(FindBank("other\\a.paa"), nullptr);
  EXPECT_EQ(FindBank(""), nullptr);
  (void)same;
  // A drive path is never looked up, even when a prefix would match it.
  RegisterBank("x.pbo", "c:");
  EXPECT_EQ(FindBank("c:\\data\\a.paa"), nullptr);
}

TEST_F(Banks, MissingMembersFallBackToPlainFilesWhenAllowed)
{
  Register(ThreeMembers());
  ASSERT_EQ(mkdir(dir.File("data").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileText(dir.File("data/loose.txt"), "loose"));
  // The path reaches data/loose.txt on disk although its last separator is a backslash, because
  // plain opens accept both kinds.
  std::string path = prefix + "loose.txt";
  {
    LogCapture log;
    QIFStreamB in;
    in.AutoOpen(path.c_str());
    EXPECT_FALSE(in.fail());
    // A null bank tells the caller that the data came from a plain file.
    EXPECT_EQ(in.GetBank(), nullptr);
    EXPECT_EQ(ReadAll(in), Bytes("loose"));
    EXPECT_NE(log.Text().find("File " + path + " not in bank"), std::string::npos);
    EXPECT_TRUE(FileExist(path.c_str()));
  }
  // The file is still on disk; turning the switch off is the only change, and it stops both the
  // open and FileExist.
  PlainFilesAllowed = false;
  QIFStreamB in;
  in.AutoOpen(path.c_str());
  EXPECT_TRUE(in.fail());
  EXPECT_FALSE(FileExist(path.c_str()));
}

// Replacements are looked for while the header loads, so the folder must be filled before
// LoadHeader is called. Textures/A.paa replaces textures\a.paa in spite of the different case.
TEST_F(Banks, PlainFilesInTheFolderReplaceMembers)
{
  ASSERT_EQ(mkdir(dir.File("data").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("data/Textures").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileText(dir.File("data/Textures/A.paa"), "replaced"));
  // A link to a folder is not entered: here it would loop for ever, and the
  // config.cpp behind the other one must not replace the member.
  ASSERT_EQ(symlink(dir.File("data").c_str(), dir.File("data/Textures/loop").c_str()), 0);
  ASSERT_EQ(mkdir(dir.File("elsewhere").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileText(dir.File("elsewhere/config.cpp"), "not me"));
  ASSERT_EQ(symlink(dir.File("elsewhere").c_str(), dir.File("data/linked").c_str()), 0);
  BankBuilder b = ThreeMembers();
  // This member has the name that elsewhere/config.cpp would get if the link were followed, so a
  // wrong replacement would show in its bytes.
  b.members.push_back({"linked\\config.cpp", Bytes("member"), BankMethodStored});
  QBankFile *bank = Register(b);
  LogCapture log;
  ASSERT_TRUE(bank->LoadHeader());
  EXPECT_TRUE(bank->HasReplacedMembers());
  EXPECT_NE(log.Text().find("Plain file version of textures\\a.paa used"), std::string::npos);
  EXPECT_EQ(log.Text().find("linked"), std::string::npos);
  // Offset and size now apply to the plain file: three bytes from index 2 of "replaced" are "pla".
  Ref<IFileBuffer> a = bank->ReadFile("textures\\a.paa", 2, 3);
  ASSERT_TRUE(a.NotNull());
  EXPECT_EQ(ReadAll(a), Bytes("pla"));
  Ref<IFileBuffer> linked = bank->ReadFile("linked\\config.cpp");
  ASSERT_TRUE(linked.NotNull());
  EXPECT_EQ(ReadAll(linked), Bytes("member"));
}

TEST_F(Banks, ATruncatedBankWarnsAndServesTheMembersThatFit)
{
  std::vector<unsigned char> bytes = ThreeMembers().Build();
  bytes.resize(bytes.size() - 10); // cuts the packed member
  QBankFile *bank = Register(bytes, prefix, "short.pbo");
  LogCapture log;
  // A file that is too short is only a warning at this point; the error comes when a member that
  // is not complete is read.
  ASSERT_TRUE(bank->LoadHeader());
  // The expected length is worked out from the header, so it equals the size before the cut, ten
  // bytes more than the file has now.
  EXPECT_NE(log.Text().find("Data file too short '" + dir.File("short.pbo") + "'. Expected " +
                            std::to_string(bytes.size() + 10) + " B, got " + std::to_string(bytes.size()) + " B"),
            std::string::npos);
  Ref<IFileBuffer> a = bank->ReadFile("textures\\a.paa");
  ASSERT_TRUE(a.NotNull());
  EXPECT_EQ(ReadAll(a), PatternBytes(300, 1));
  EXPECT_TRUE(bank->ReadFile("config.cpp").IsNull());
  EXPECT_NE(log.Text().find("Data file read error (config.cpp, "), std::string::npos);
}

// Every prefix of a bank (header cut anywhere) loads without reading
// outside the file; what it serves is the member's bytes or nothing.
TEST_F(Banks, EveryTruncatedPrefixEndsCleanly)
{
  BankBuilder b = ThreeMembers();
  b.propertyBlock = true;
  b.properties = {{"prefix", "data"}};
  std::vector<unsigned char> whole = b.Build();
  LogCapture log;
  // The cut runs from 0, an empty file, to the full length, so it falls once at each position in
  // the property block, the entries and the data. LoadHeader has to return true for all of them,
  // even for the empty file.
  for (size_t n = 0; n <= whole.size(); ++n)
  {
    // Without this the bank from the previous cut would stay registered under the same prefix.
    ClearBanks();
    std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(n));
    QBankFile *bank = Register(cut, prefix, "cut.pbo");
    ASSERT_TRUE(bank->LoadHeader());
    for (const BankMemberData &m : b.members)
    {
      Ref<IFileBuffer> got = bank->ReadFile(m.name.c_str());
      // Null is an accepted answer, since the entry or its data may be cut off. Bytes that are
      // returned must be the complete member.
      if (got.IsNull()) continue;
      // A size cut off in the header reads as 0.
      std::vector<unsigned char> bytes = ReadAll(got);
      if (!bytes.empty())
      {
        EXPECT_EQ(bytes, m.data) << n;
      }
    }
  }
}

TEST_F(Banks, EncodedHeadersAndMembersUseTheNamedDecoder)
{
  // The "encryption" property names the decoder, and "XOR" finds "xor" regardless of case. The
  // same decoder then serves the entry table and the members marked BankMethodEncoded.
  RegisterBankDecoder("xor", MakeXorDecoder);
  BankBuilder b;
  b.propertyBlock = true;
  b.encodeHeader = true;
  b.properties = {{"encryption", "XOR"}};
  b.members.push_back({"secret.txt", Bytes("hidden text"), BankMethodEncoded});
  b.members.push_back({"plain.txt", Bytes("open text"), BankMethodStored});
  QBankFile *bank = Register(b);
  ASSERT_TRUE(bank->LoadHeader());
  EXPECT_EQ(bank->EntryCount(), 2);
  Ref<IFileBuffer> secret = bank->ReadFile("secret.txt");
  ASSERT_TRUE(secret.NotNull());
  EXPECT_EQ(ReadAll(secret), Bytes("hidden text"));
  // A stored member is not passed through the decoder, even in a bank with an encoded header. Five
  // bytes into "open text" is "text".
  Ref<IFileBuffer> open = bank->ReadFile("plain.txt", 5, 4);
  ASSERT_TRUE(open.NotNull());
  EXPECT_EQ(ReadAll(open), Bytes("text"));

  // Without the decoder the header cannot be read: the bank is empty.
  ClearBanks();
  ClearBankDecoders();
  LogCapture log;
  QBankFile *locked = Register(b);
  // An unknown decoder does not make LoadHeader fail; the loss shows only in the entry count and
  // the log.
  ASSERT_TRUE(locked->LoadHeader());
  EXPECT_EQ(locked->EntryCount(), 0);
  EXPECT_NE(log.Text().find("Unknown encryption XOR"), std::string::npos);
}

TEST_F(Banks, UnreadableMembersAreErrors)
{
  BankBuilder b;
  // The method matches none of the known ones, and StoredData leaves such data unchanged, so it is
  // the reader that has to refuse it.
  b.members.push_back({"odd.bin", Bytes("abcd"), 0x12345678});
  b.members.push_back({"bad.lz", Bytes("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"), BankMethodPacked});
  // This bank has no property block and therefore names no decoder, so an encoded member cannot be
  // decoded.
  b.members.push_back({"enc.bin", Bytes("abcd"), BankMethodEncoded});
  std::vector<unsigned char> bytes = b.Build();
  // The four bytes of enc.bin end the file, so the ninth byte from the end belongs to bad.lz.
  bytes[bytes.size() - 9] ^= 0x55; // spoils the packed member's checksum
  QBankFile *bank = Register(bytes, prefix, "bad.pbo");
  LogCapture log;
  EXPECT_TRUE(bank->ReadFile("odd.bin").IsNull());
  EXPECT_NE(log.Text().find("QStream/qbstream(1250) : Unknown compression manager"), std::string::npos);
  EXPECT_TRUE(bank->ReadFile("bad.lz").IsNull());
  EXPECT_NE(log.Text().find("Error decoding bad.lz from " + prefix), std::string::npos);
  EXPECT_TRUE(bank->ReadFile("enc.bin").IsNull());
  EXPECT_NE(log.Text().find("Error decoding enc.bin from " + prefix), std::string::npos);
  EXPECT_TRUE(bank->ReadFile("nothing").IsNull());
}

// An unpacked size that the packed bytes could never fill is not believed,
// so nothing of that size is allocated.
TEST_F(Banks, AnImpossibleUnpackedSizeIsRefused)
{
  // Written by hand because BankBuilder takes both sizes from real data. The entry claims
  // 0x7FFFFFF0 unpacked bytes, just below the limit of a signed 32-bit int, for eight stored ones.
  ByteBuilder bytes;
  bytes.Str("big").U8(0).U32(BankMethodPacked).U32(0x7FFFFFF0).U32(0).U32(0).U32(8);
  bytes.U8(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  bytes.U32(0xFFFFFFFF).U32(0xFFFFFFFF);
  QBankFile *bank = Register(bytes.bytes, prefix, "big.pbo");
  LogCapture log;
  EXPECT_TRUE(bank->ReadFile("big").IsNull());
  EXPECT_NE(log.Text().find("Error decoding big from"), std::string::npos);
}

// Data sizes that add up past 2^32 must not wrap round onto earlier bytes.
TEST_F(Banks, HugeDataSizesDoNotWrap)
{
  ByteBuilder bytes;
  bytes.Str("huge").U8(0).U32(0).U32(0xFFFFFFF0).U32(0).U32(0).U32(0xFFFFFFF0);
  // In 32 bits, the data start plus 0xFFFFFFF0 is the data start minus 16. "next" would then take
  // its 32 bytes from the last 16 of the header and the first 16 of the pattern, all inside the
  // file, so a wrapped offset would succeed without notice.
  bytes.Str("next").U8(0).U32(0).U32(0x20).U32(0).U32(0).U32(0x20);
  bytes.U8(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  bytes.Raw(PatternBytes(64));
  QBankFile *bank = Register(bytes.bytes, prefix, "huge.pbo");
  LogCapture log;
  EXPECT_TRUE(bank->ReadFile("huge").IsNull());
  EXPECT_TRUE(bank->ReadFile("next").IsNull());
}

TEST_F(Banks, HeaderStates)
{
  QBankFile *bank = Register(ThreeMembers());
  LogCapture log;
  bank->Unlock();
  EXPECT_FALSE(bank->LoadHeader());
  EXPECT_NE(log.Text().find("Cannot open bank " + prefix + " that is not locked"), std::string::npos);
  bank->Lock();
  // The refusal while unlocked does not stick: the same bank loads once it is locked again.
  EXPECT_TRUE(bank->LoadHeader());
  EXPECT_NE(log.Text().find("Load bank " + dir.File("data.pbo")), std::string::npos);

  // Registering a file that does not exist still returns a bank. The failure appears when the
  // header is loaded, and IsError then reports it.
  QBankFile *missing = RegisterBank(dir.File("none.pbo").c_str(), "none\\");
  EXPECT_FALSE(missing->LoadHeader());
  EXPECT_TRUE(missing->IsError());
  EXPECT_NE(log.Text().find("Error opening bank " + dir.File("none.pbo")), std::string::npos);

  // A refusing acceptance callback makes the bank unusable.
  QBankFile *refused = Register(ThreeMembers().Build(), "refused\\", "r.pbo");
  // The callback must be in place before LoadHeader, which asks it. After a refusal even a name
  // that is in the file is not found.
  refused->SetAcceptCallback([](const QBankFile &, RefCount *) { return false; }, nullptr);
  EXPECT_FALSE(refused->LoadHeader());
  EXPECT_FALSE(refused->Contains("config.cpp"));
}

TEST_F(Banks, TheObserverAndTheFilterOfFileExist)
{
  struct Names : BankObserver
  {
    std::vector<std::string> seen;
    void FileRead(const char *name) override { seen.emplace_back(name); }
  };
  struct Refuse : BankFilter
  {
    bool AcceptBank(const QBankFile &) override { return false; }
  };
  QBankFile *bank = Register(ThreeMembers());
  // The observer is held by reference count and so lives on the heap, while the filter below is
  // only passed by pointer for the call and can live on the stack.
  Ref<Names> names = new Names;
  bank->SetObserver(names);
  bank->ReadFile("Config.cpp");
  ASSERT_EQ(names->seen.size(), 1u);
  // The observer gets the name as the caller wrote it, not the lower-cased form used for the
  // lookup.
  EXPECT_EQ(names->seen[0], "Config.cpp");

  Refuse refuse;
  LogCapture log;
  EXPECT_FALSE(FileExist((prefix + "config.cpp").c_str(), &refuse));
  // The log keeps growing, so this check has to come before the second call. The refused member
  // gives no message; the name that the bank lacks does.
  EXPECT_EQ(log.Text().find("access denied"), std::string::npos);
  EXPECT_FALSE(FileExist((prefix + "absent.cpp").c_str(), &refuse));
  EXPECT_NE(log.Text().find("FileExist " + prefix + "absent.cpp: access denied"), std::string::npos);
}

TEST(BankDecoders, UnknownNamesAreReported)
{
  LogCapture log;
  // A name that no one has registered gives a null reference and a log line, so callers have to
  // test the result.
  EXPECT_TRUE(CreateBankDecoder("rot13", 0).IsNull());
  EXPECT_NE(log.Text().find("Unknown encryption rot13"), std::string::npos);
}
