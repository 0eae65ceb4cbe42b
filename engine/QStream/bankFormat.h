#pragma once
#include "engine/QStream/qistream.h"
#include "essentials/Strings/rStringBank.h"

// The bank file format: header entries of a NUL-terminated name and five
// 32-bit little-endian integers (method, unpacked size, offset, time stamp,
// data size), an optional property block, the members' data behind them.

// Packing methods, as the four bytes read as a little-endian integer.
constexpr unsigned BankMethodStored = 0;
constexpr unsigned BankMethodVersion = 0x56657273; // "sreV": opens the property block
constexpr unsigned BankMethodPacked = 0x43707273;  // "srpC": LZSS
constexpr unsigned BankMethodEncoded = 0x456E6372; // "rcnE": the "encryption" decoder

// Longest name or property text kept; the rest is read as what follows.
constexpr int BankMaxName = 1023;

// One header entry as stored in the file.
struct BankEntryRecord
{
  RStringB name; // lower-case, as read ('/' not yet turned)
  unsigned method = 0;
  unsigned unpackedSize = 0;
  unsigned offset = 0; // not used: the reader computes offsets
  unsigned timeStamp = 0;
  unsigned dataSize = 0;
};

// Reads one entry; true exactly when it is the property-block marker. At
// the end of the data the name is empty and the numbers are 0.
bool ReadBankEntry(QIStream &in, BankEntryRecord &entry);
// A NUL-terminated text of at most BankMaxName characters (property names
// and values), as read.
RString ReadBankString(QIStream &in);
