#pragma once
#include "engine/QStream/qstream.h"

class Preproc;

// Token kinds of the preprocessor; the codes are those of its lookup table.
enum PreprocTokenKind
{
  PTInclude = 0,
  PTDefine = 1,
  PTIfdef = 2,
  PTIfndef = 3,
  PTElse = 4,
  PTEndif = 5,
  PTLeftParen = 6,
  PTRightParen = 7,
  PTComma = 8,
  PTHash = 9,
  PTStartOfFile = 10,
  PTNewLine = 11,
  PTLineComment = 13,
  PTBlockComment = 14,
  PTIdentifier = 15,
  PTOther = 16,
  PTEndOfInput = 17,
  PTQuote = 18,
  PTLess = 20,
  PTGreater = 21,
  PTPaste = 22,
  PTUndef = 23,
};

// The longest token text; a longer word continues as a second token.
const int PreprocMaxToken = 127;

struct PreprocToken
{
  int kind = PTStartOfFile;
  int length = 0;
  char text[PreprocMaxToken + 1] = {};

  void Set(int k, const char *t, int len);
};

// Characters of one input: carriage returns dropped, line continuations
// (backslash, newline) removed and counted in pendingNewlines.
class PreprocReader
{
  QIStream &_in;
  int _pushed[10];
  int _pushedCount = 0;
  // Continuations removed while looking one character ahead; their lines
  // count from the next read, so a word just before one keeps its line.
  int _uncountedLines = 0;

public:
  // The preprocessor whose current line this input advances; null for the
  // readers of macro bodies, which have no lines of their own.
  Preproc *const lineOwner;
  int pendingNewlines = 0;

  PreprocReader(QIStream &in, Preproc *owner) : _in(in), lineOwner(owner) {}
  PreprocReader(const PreprocReader &) = delete;
  PreprocReader &operator=(const PreprocReader &) = delete;

  // The next character 0..255, or -1 at the end of input.
  int GetChar();
  // Pushes back a character read (the end of input is never pushed).
  void PushBack(int c);
};

// Word lookup: the directive words, else PTIdentifier.
int PreprocWordKind(const char *word, int length);
// One-character lookup: ( ) , newline " < >, else PTOther.
int PreprocCharKind(int c);
