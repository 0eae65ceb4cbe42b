#pragma once
#include "essentials/Memory/budgetedAllocator.h"
#include "essentials/Strings/rString.h"
#include <vector>

// The code blocks of one block of a source text and of the blocks within it,
// found by one scan (SourceDocPos::ScanCodeBlock): where each ends, and its
// text as a run of one string that all of them share. The text of a block
// leaves out the `#line` directives in it; without any, the shared string is
// the source text itself. Compiling a block nested in others then neither
// scans nor copies the text around it again. The map counts against the
// memory budget in force.
class CodeBlockMap
{
public:
  struct Block
  {
    int open = 0; // offset in the source just after the opening brace
    int textBegin = 0; // the block's text in Text()
    int textEnd = 0;
    // The cursor just after the closing brace.
    int after = 0;
    int lineAfter = 0;
    RString fileAfter;
  };

  // Forgets the blocks (and with them the shared text).
  void Clear();
  // The block whose text starts just after the opening brace at open in
  // source; null when the last scan did not record it.
  const Block *Find(const RString &source, int open) const;
  const RString &Text() const { return _text; }

private:
  friend class SourceDocPos;

  RString _source; // the text scanned
  RString _text; // the blocks' texts
  std::vector<Block, BudgetedAllocator<Block>> _blocks; // by opening offset, the scanned block first
};
