/*
 * Cleans raw input into characters, classifies words and single characters, and stores token text.
 * GetChar counts each removed line continuation twice: in pendingNewlines, and in _uncountedLines,
 * which the next GetChar reports to lineOwner. Characters pushed back are returned before new
 * input is read.
 */
#include "engine/PreprocC/preprocTokens.h"
#include "engine/PreprocC/preprocC.h"
#include <cstring>
#include <string_view>

void PreprocToken::Set(int k, const char *t, int len)
{
  kind = k;
  // Cutting at 127 leaves room for the closing zero.
  if (len > PreprocMaxToken) len = PreprocMaxToken;
  memcpy(text, t, static_cast<size_t>(len));
  text[len] = 0;
  length = len;
}

int PreprocReader::GetChar()
{
  for (; _uncountedLines > 0; --_uncountedLines)
    if (lineOwner) lineOwner->OnNewLine();
  if (_pushedCount > 0) return _pushed[--_pushedCount];
  for (;;)
  {
    int c = _in.Get();
    if (c == '\r') continue;
    if (c != '\\') return c;
    int next;
    do next = _in.Get();
    while (next == '\r');
    // A backslash before anything but a newline is ordinary text, so the character read ahead goes
    // back and the backslash is returned.
    if (next != '\n')
    {
      PushBack(next);
      return c;
    }
    ++pendingNewlines;
    ++_uncountedLines;
  }
}

void PreprocReader::PushBack(int c)
{
  // Every reader pushes back at most two characters in a row; the bound only
  // guards the array.
  if (c < 0 || _pushedCount >= static_cast<int>(sizeof _pushed / sizeof _pushed[0])) return;
  // The last character pushed is the first returned, so two must be pushed back in reverse order.
  _pushed[_pushedCount++] = c;
}

int PreprocWordKind(const char *word, int length)
{
  static constexpr struct
  {
    std::string_view text;
    int kind;
  } words[] = {{"include", PTInclude}, {"define", PTDefine}, {"ifdef", PTIfdef}, {"ifndef", PTIfndef},
               {"else", PTElse},       {"endif", PTEndif},   {"undef", PTUndef}};
  for (const auto &w : words)
    if (w.text == std::string_view(word, static_cast<size_t>(length))) return w.kind;
  return PTIdentifier;
}

int PreprocCharKind(int c)
{
  switch (c)
  {
  case '(': return PTLeftParen;
  case ')': return PTRightParen;
  case ',': return PTComma;
  case '\n': return PTNewLine;
  case '"': return PTQuote;
  case '<': return PTLess;
  case '>': return PTGreater;
  default: return PTOther;
  }
}
