/*
 * Walks the bytes of a written texture once, front to back, and gathers what it finds in a
 * ParsedPaa: an optional type word, the tags, the palette, then level headers up to a zero size.
 * ParsePaa gives up at the first part the bytes are too short for, leaving ok false, a reason in
 * error and whatever was gathered before. Level data is stepped over, not unpacked, so a test that
 * wants it goes through dataPos and length.
 */
#pragma once
// A structural reading of written PAA/PAC bytes, independent of the reader
// under test: type word, tags, palette, level headers and the end marker.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ParsedPaaLevel
{
  int headerPos = 0;
  int widthField = 0; // bit 15: LZO
  int width = 0;
  int height = 0;
  int length = 0;
  int dataPos = 0;
  bool p8Form = false;
  bool Lzo() const { return (widthField & 0x8000) != 0; }
};

struct ParsedPaa
{
  bool ok = false;
  std::string error;
  int typeWord = -1; // -1: none (P8)
  std::map<std::string, std::vector<uint8_t>> tags;
  std::vector<std::string> tagOrder;
  int offsPos = -1;
  uint32_t offsets[16] = {};
  int paletteCount = 0;
  std::vector<uint32_t> palette;
  std::vector<ParsedPaaLevel> levels;
  bool endMarker = false;
  int endPos = 0;
  int size = 0;

  // Gives 0 both for an absent tag and for one shorter than four bytes, so HasTag is needed to
  // tell those from a stored zero.
  uint32_t TagWord(const std::string &name) const
  {
    auto it = tags.find(name);
    if (it == tags.end() || it->second.size() < 4) return 0;
    const std::vector<uint8_t> &d = it->second;
    return d[0] | (d[1] << 8) | (d[2] << 16) | (uint32_t(d[3]) << 24);
  }
  bool HasTag(const std::string &name) const { return tags.count(name) != 0; }
};

inline ParsedPaa ParsePaa(const std::vector<uint8_t> &b)
{
  ParsedPaa p;
  p.size = static_cast<int>(b.size());
  size_t pos = 0;
  // The read lambdas below do no bounds check of their own; each read has to follow a need() that
  // covers it.
  auto need = [&](size_t n) { return pos + n <= b.size(); };
  auto u16 = [&]() { uint32_t v = b[pos] | (b[pos + 1] << 8); pos += 2; return v; };
  auto u24 = [&]() { uint32_t v = b[pos] | (b[pos + 1] << 8) | (b[pos + 2] << 16); pos += 3; return v; };
  auto u32 = [&]() { uint32_t v = u24(); v |= uint32_t(b[pos++]) << 24; return v; };
  if (!need(2)) { p.error = "short"; return p; }
  uint32_t first = b[0] | (b[1] << 8);
  if (first == 0x1555 || first == 0x4444 || first == 0x8080 || (first >= 0xFF01 && first <= 0xFF05))
  {
    p.typeWord = static_cast<int>(first);
    pos = 2;
  }
  while (need(4) && (b[pos] | (b[pos + 1] << 8) | (b[pos + 2] << 16) | (uint32_t(b[pos + 3]) << 24)) == 0x54414747u)
  {
    int tagPos = static_cast<int>(pos);
    pos += 4;
    if (!need(8)) { p.error = "short tag"; return p; }
    uint32_t name = u32();
    uint32_t len = u32();
    if (!need(len)) { p.error = "short tag data"; return p; }
    // Names lie reversed in the file: the bytes "CGVA" make a little-endian word with 'A' on top,
    // which comes out here as "AVGC".
    std::string n = {char(name >> 24), char(name >> 16), char(name >> 8), char(name)};
    p.tags[n] = std::vector<uint8_t>(b.begin() + pos, b.begin() + pos + len);
    p.tagOrder.push_back(n);
    if (n == "OFFS")
    {
      p.offsPos = tagPos;
      // A tag shorter than 64 bytes leaves the remaining offsets at zero.
      for (int i = 0; i < 16 && i * 4 + 4 <= int(len); ++i)
      {
        const uint8_t *d = &b[pos + i * 4];
        p.offsets[i] = d[0] | (d[1] << 8) | (d[2] << 16) | (uint32_t(d[3]) << 24);
      }
    }
    pos += len;
  }
  if (!need(2)) { p.error = "no palette"; return p; }
  p.paletteCount = static_cast<int>(u16());
  if (!need(size_t(p.paletteCount) * 3)) { p.error = "short palette"; return p; }
  for (int i = 0; i < p.paletteCount; ++i) p.palette.push_back(u24());
  for (;;)
  {
    ParsedPaaLevel l;
    l.headerPos = static_cast<int>(pos);
    if (!need(4)) { p.error = "no end"; return p; }
    uint32_t w = u16(), h = u16();
    // This pair stands before the real size in one P8 level form, so it is honoured only when no
    // type word was found.
    if (p.typeWord < 0 && w == 1234 && h == 8765)
    {
      l.p8Form = true;
      if (!need(4)) { p.error = "short p8"; return p; }
      w = u16();
      h = u16();
    }
    // Compares the whole width field, bit 15 included, with zero.
    if (w == 0 && h == 0)
    {
      if (!need(2)) { p.error = "short end"; return p; }
      p.endMarker = b[pos] == 0 && b[pos + 1] == 0 && !l.p8Form;
      pos += 2;
      p.endPos = static_cast<int>(pos);
      break;
    }
    if (!need(3)) { p.error = "short level"; return p; }
    l.widthField = static_cast<int>(w);
    l.width = static_cast<int>(w & 0x7FFF);
    l.height = static_cast<int>(h);
    l.length = static_cast<int>(u24());
    l.dataPos = static_cast<int>(pos);
    if (!need(l.length)) { p.error = "short level data"; return p; }
    pos += l.length;
    p.levels.push_back(l);
  }
  p.ok = true;
  return p;
}
