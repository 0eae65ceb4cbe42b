/*
 * Reads the building blocks of a bank header from a stream: texts cut at a fixed length and
 * little-endian numbers, which ReadBankEntry combines into one record.
 */
#include "engine/QStream/bankFormat.h"
#include "essentials/Strings/charTests.h"

namespace
{
// Collects up to BankMaxName characters ending at NUL or at the end of the
// data into buffer (BankMaxName + 1 bytes).
void ReadBankText(QIStream &in, char *buffer, bool lower)
{
  int n = 0;
  while (n < BankMaxName)
  {
    int c = in.Get();
    if (c <= 0) break;
    buffer[n++] = lower ? AsciiToLower(static_cast<char>(c)) : static_cast<char>(c);
  }
  buffer[n] = 0;
}

unsigned ReadU32(QIStream &in)
{
  unsigned char b[4];
  // A short read gives 0, so reading past the end yields zeros rather than leftover bytes.
  if (in.Read(b, 4) != 4) return 0;
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<unsigned>(b[3]) << 24);
}
} // namespace

bool ReadBankEntry(QIStream &in, BankEntryRecord &entry)
{
  char name[BankMaxName + 1];
  ReadBankText(in, name, true);
  entry.name = name;
  entry.method = ReadU32(in);
  entry.unpackedSize = ReadU32(in);
  entry.offset = ReadU32(in);
  entry.timeStamp = ReadU32(in);
  entry.dataSize = ReadU32(in);
  // The name is not tested here; QBankFile::LoadHeader also requires it to be empty.
  return entry.method == BankMethodVersion && entry.timeStamp == 0 && entry.dataSize == 0;
}

RString ReadBankString(QIStream &in)
{
  char text[BankMaxName + 1];
  ReadBankText(in, text, false);
  return RString(text);
}
