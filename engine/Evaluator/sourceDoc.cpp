/*
 * Moves a cursor through script text to skip blanks and read identifiers, numbers, quoted strings
 * and brace-enclosed blocks, keeping the file name and line used in messages in step. Blanks,
 * strings and blocks count their newlines through NextLine, while ParseLineDirective replaces both
 * line and file. Strings and blocks come out with complete directives cut from them. ReadCodeBlock
 * is a one-level ScanCodeBlock, which records blocks as offsets into one text.
 */
#include "engine/Evaluator/sourceDoc.h"
#include "engine/Evaluator/codeBlockMap.h"
#include "essentials/Strings/charTests.h"
#include "essentials/Strings/numberScan.h"
#include <cstdint>
#include <cstring>
#include <vector>

// Bytes above 127 are negative where char is signed, so the character tests get them as unsigned.
static unsigned char At(const char *text, int pos) { return static_cast<unsigned char>(text[pos]); }

int SourceDocPos::PeekSymbol(char *buffer, int n) const
{
  const char *text = Text();
  int i = 0;
  while (i < n && text[_pos + i] && !IsAsciiSpace(At(text, _pos + i)))
  {
    buffer[i] = text[_pos + i];
    ++i;
  }
  buffer[i] = 0;
  return i;
}

void SourceDocPos::SkipBlanks()
{
  for (;;)
  {
    unsigned char c = At(Text(), _pos);
    if (c == 0) return;
    if (c == '\n')
    {
      NextLine();
      ++_pos;
    }
    else if (c == '#')
    {
      if (!ParseLineDirective()) return;
    }
    else if (IsAsciiSpace(c)) ++_pos;
    else return;
  }
}

bool SourceDocPos::ParseLineDirective()
{
  const char *text = Text();
  int p = _pos;
  if (strncmp(text + p, "#line", 5) != 0) return false;
  p += 5;
  if (!IsAsciiSpace(At(text, p))) return false;
  while (IsAsciiSpace(At(text, p))) ++p;
  if (!IsAsciiDigit(At(text, p))) return false;
  int64_t line = 0;
  while (IsAsciiDigit(At(text, p)))
  {
    // The line number is outside input: it saturates instead of overflowing.
    line = line * 10 + (text[p] - '0');
    // Capping after each digit keeps the next line * 10 far inside 64 bits, however many digits
    // follow.
    if (line > INT32_MAX) line = INT32_MAX;
    ++p;
  }
  if (!IsAsciiSpace(At(text, p))) return false;
  while (IsAsciiSpace(At(text, p))) ++p;
  if (text[p] != '"') return false;
  int nameStart = ++p;
  while (text[p] && text[p] != '"') ++p;
  if (text[p] != '"') return false;
  int nameEnd = p++;
  while (text[p] && text[p] != '\n') ++p;
  if (text[p] != '\n') return false;
  _sourceFile = RString(text + nameStart, nameEnd - nameStart);
  _sourceLine = static_cast<int>(line);
  _pos = p + 1;
  return true;
}

int SourceDocPos::IdentifierLength() const
{
  const char *text = Text();
  int n = 0;
  while (IsAsciiAlnum(At(text, _pos + n)) || text[_pos + n] == '_') ++n;
  return n;
}

RString SourceDocPos::ReadIdentifier() const { return RString(Text() + _pos, IdentifierLength()); }

bool SourceDocPos::ReadNumber(float &value)
{
  const char *text = Text() + _pos;
  int digitsAt = 0;
  if (text[0] == '0' && text[1] == 'x') digitsAt = 2;
  else if (text[0] == '$') digitsAt = 1;
  if (digitsAt > 0)
  {
    if (!IsAsciiXDigit(At(text, digitsAt))) return false;
    uint32_t acc = 0;
    int i = digitsAt;
    for (; IsAsciiXDigit(At(text, i)); ++i)
    {
      unsigned char c = At(text, i);
      // Setting bit 0x20 folds upper case to lower: 'F' (0x46) becomes 0x66, and 0x66 - 0x61 + 10
      // is 15.
      unsigned digit = IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
      acc = acc * 16 + digit; // wraps at 32 bits
    }
    value = static_cast<float>(acc);
    _pos += i;
    return true;
  }
  int consumed;
  double number = ScanDoublePrefix(text, consumed);
  if (consumed == 0) return false;
  value = DoubleToFloat(number);
  _pos += consumed;
  return true;
}

void SourceDocPos::AppendSpan(RString &result, const char *text, int from, int to)
{
  if (to > from) result = result + RString(text + from, to - from);
}

bool SourceDocPos::SkipLineDirectiveIn(RString &result, int &from)
{
  int hash = _pos;
  if (!ParseLineDirective())
  {
    ++_pos; // an ordinary '#' belongs to the text
    return false;
  }
  AppendSpan(result, Text(), from, hash); // the directive itself is left out
  from = _pos;
  return true;
}

bool SourceDocPos::ReadString(RString &result)
{
  const char quote = Current();
  ++_pos;
  int from = _pos;
  for (;;)
  {
    char c = Current();
    if (c == 0) return false;
    if (c == quote)
    {
      // For 'a''b' the first span is a; the next starts on the second quote and gives 'b, so the
      // result is a'b.
      AppendSpan(result, Text(), from, _pos);
      ++_pos;
      if (Current() != quote) return true;
      from = _pos; // the second quote of a pair is kept
      ++_pos;
    }
    else if (c == '#') SkipLineDirectiveIn(result, from);
    else
    {
      if (c == '\n') NextLine();
      ++_pos;
    }
  }
}

bool SourceDocPos::ReadCodeBlock(RString &result)
{
  const int start = _pos;
  CodeBlockMap blocks;
  if (!ScanCodeBlock(blocks, 1)) return false;
  const CodeBlockMap::Block *block = blocks.Find(_content, start);
  AppendSpan(result, blocks.Text().Data(), block->textBegin, block->textEnd);
  return true;
}

bool SourceDocPos::ScanCodeBlock(CodeBlockMap &blocks, int maxDepth)
{
  blocks.Clear();
  blocks._source = _content;
  const int start = _pos;
  // Offsets into the block's text count the characters of the directives
  // left out before them.
  int removed = 0;
  std::vector<std::pair<int, int>, BudgetedAllocator<std::pair<int, int>>> directives; // [from, to) in the source
  std::vector<size_t, BudgetedAllocator<size_t>> unclosed; // recorded blocks whose brace is still open
  auto open = [&](int offset)
  {
    unclosed.push_back(blocks._blocks.size());
    CodeBlockMap::Block &block = blocks._blocks.emplace_back();
    block.open = offset;
    block.textBegin = offset - removed;
  };
  open(start);
  int depth = 1;
  char quote = 0; // the quote of a string being skipped
  for (;;)
  {
    char c = Current();
    if (c == 0)
    {
      blocks.Clear();
      return false;
    }
    // Tested before the quote state, so a directive inside a string is cut out too.
    if (c == '#')
    {
      const int hash = _pos;
      if (ParseLineDirective())
      {
        directives.emplace_back(hash, _pos);
        removed += _pos - hash;
      }
      else ++_pos; // an ordinary '#' belongs to the text
      continue;
    }
    if (c == '\n') NextLine();
    else if (quote)
    {
      // A doubled quote needs no case of its own: the first closes the string and the second
      // reopens it at once.
      if (c == quote) quote = 0;
    }
    else if (c == '"' || c == '\'') quote = c;
    else if (c == '{')
    {
      // Deeper braces still count in depth, so that closing braces match, but they leave no
      // record.
      if (++depth <= maxDepth) open(_pos + 1);
    }
    else if (c == '}')
    {
      // The same limit as for opening, so pushes and pops stay paired and the last unclosed index
      // is the block this brace ends.
      if (depth <= maxDepth)
      {
        CodeBlockMap::Block &block = blocks._blocks[unclosed.back()];
        unclosed.pop_back();
        block.textEnd = _pos - removed;
        block.after = _pos + 1;
        block.lineAfter = _sourceLine;
        block.fileAfter = _sourceFile;
      }
      if (--depth == 0) break;
    }
    ++_pos;
  }
  const int end = _pos++;
  if (directives.empty())
  {
    // With nothing cut out, removed is still 0 and the offsets already index the whole source.
    blocks._text = _content;
    return true;
  }
  // The block's text without its directives, which the blocks within share.
  RString text(nullptr, end - start - removed);
  char *out = text.MutableData();
  int from = start;
  // An empty directive at the end makes the loop copy the last stretch too.
  directives.emplace_back(end, end);
  for (const auto &[hash, next] : directives)
  {
    if (hash > from) memcpy(out, Text() + from, static_cast<size_t>(hash - from));
    out += hash - from;
    from = next;
  }
  blocks._text = text;
  // Until now the offsets were source offsets less the directive characters before them; the new
  // text begins at start, so that comes off as well. With start 10 and a 12-character directive
  // earlier in the block, a nested text beginning at 30 goes from 18 to 8.
  for (CodeBlockMap::Block &block : blocks._blocks)
  {
    block.textBegin -= start;
    block.textEnd -= start;
  }
  return true;
}
