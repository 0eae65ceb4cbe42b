/*
 * Turns a list of members into the bytes of a bank file. BankBuilder::Build passes each
 * BankMemberData through StoredData, then joins property block, entry table and member data into
 * one vector. Entries carry no offsets, so the data has to follow in the same order as the
 * entries: a member's place is the sum of the stored sizes before it.
 */
#pragma once
// Builds bank files for the tests: stored, LZSS-packed and XOR-encoded
// members, an optional property block and an optional encoded header.
#include "engine/QStream/bankFormat.h"
#include "engine/QStream/lzss.h"
#include "engine/QStream/lzssDecoder.h"
#include "tests/support/testSupport.h"
#include <string>
#include <utility>
#include <vector>

struct BankMemberData
{
  std::string name;
  std::vector<unsigned char> data;
  unsigned method = BankMethodStored;
};

constexpr unsigned char BankXorKey = 0x5A;

inline std::vector<unsigned char> XorBytes(std::vector<unsigned char> b)
{
  for (unsigned char &c : b) c ^= BankXorKey;
  return b;
}

// The packed form of a bank member: LZSS with the unsigned-byte checksum.
inline std::vector<unsigned char> PackBankMember(const std::vector<unsigned char> &data)
{
  QOStrStream out;
  LzssCompress(out, data.data(), static_cast<int>(data.size()));
  std::vector<unsigned char> packed(out.str(), out.str() + out.pcount());
  if (packed.size() >= 4)
  {
    // The last four bytes hold the sum and are overwritten lowest byte first: 0x01020304 becomes
    // 04 03 02 01.
    uint32_t sum = LzssChecksum(data.data(), static_cast<int>(data.size()), true);
    for (int i = 0; i < 4; ++i) packed[packed.size() - 4 + i] = static_cast<unsigned char>(sum >> (8 * i));
  }
  return packed;
}

struct BankBuilder
{
  std::vector<BankMemberData> members;
  std::vector<std::pair<std::string, std::string>> properties;
  bool propertyBlock = false;
  bool encodeHeader = false; // needs the "encryption" property

  std::vector<unsigned char> StoredData(const BankMemberData &m) const
  {
    if (m.method == BankMethodPacked) return PackBankMember(m.data);
    if (m.method == BankMethodEncoded) return XorBytes(m.data);
    return m.data;
  }

  std::vector<unsigned char> Build() const
  {
    ByteBuilder head;
    if (propertyBlock)
    {
      head.U8(0).U32(BankMethodVersion).U32(0).U32(0).U32(0).U32(0);
      for (const auto &p : properties) head.Str(p.first).U8(0).Str(p.second).U8(0);
      head.U8(0);
    }
    ByteBuilder entries;
    ByteBuilder data;
    for (const BankMemberData &m : members)
    {
      std::vector<unsigned char> stored = StoredData(m);
      // The first size is that of the unpacked data, the last one that of the bytes in the file;
      // they differ for packed members.
      entries.Str(m.name).U8(0).U32(m.method).U32(static_cast<unsigned>(m.data.size()));
      entries.U32(0xDEADBEEF).U32(1234).U32(static_cast<unsigned>(stored.size()));
      data.Raw(stored);
    }
    // An empty name with five zero words ends the table.
    entries.U8(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    if (encodeHeader)
    {
      // The table's length precedes it twice. Only the table is XORed here; member data follows as
      // StoredData returned it.
      head.U32(static_cast<unsigned>(entries.Size())).U32(static_cast<unsigned>(entries.Size()));
      head.Raw(XorBytes(entries.bytes));
    }
    else head.Raw(entries.bytes);
    head.Raw(data.bytes);
    return head.bytes;
  }
};
