#include "img/Procedural/scriptQuote.h"
#include <algorithm>

namespace
{
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Moves a cut at i forward onto the start of a character: past at most the
// three continuation bytes a UTF-8 character can have, so that text which is
// no UTF-8 at all loses no more than that.
size_t CharacterStart(std::string_view text, size_t i)
{
  for (int n = 0; n < 3 && i < text.size() && IsContinuationByte(text[i]); ++n) ++i;
  return i;
}
} // namespace

std::string QuoteScript(std::string_view script, size_t position)
{
  const size_t length = script.size();
  if (length <= ScriptQuoteBytes) return std::string(script);
  position = std::min(position, length);
  // Half the window before the position, the rest after it; near an end of
  // the script the window keeps its width on the other side.
  size_t start = position > ScriptQuoteBytes / 2 ? position - ScriptQuoteBytes / 2 : 0;
  start = std::min(start, length - ScriptQuoteBytes);
  size_t end = start + ScriptQuoteBytes;
  // Both cuts move into the window: the start onto the next character, the
  // end back onto the start of the character it would split.
  if (start > 0) start = CharacterStart(script, start);
  if (end < length)
    for (int n = 0; n < 3 && end > start && IsContinuationByte(script[end]); ++n) --end;
  std::string quote;
  if (start > 0) quote = "...";
  quote += script.substr(start, end - start);
  if (end < length) quote += "...";
  return quote;
}
