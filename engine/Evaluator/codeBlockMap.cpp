/*
 * Empties the map and looks up blocks by opening offset; the lookup needs them sorted and accepts
 * only a source sharing the scanned string's body.
 */
#include "engine/Evaluator/codeBlockMap.h"
#include <algorithm>

void CodeBlockMap::Clear()
{
  _blocks.clear();
  _source.Free();
  _text.Free();
}

const CodeBlockMap::Block *CodeBlockMap::Find(const RString &source, int open) const
{
  if (source.GetBody() != _source.GetBody()) return nullptr;
  auto at = std::lower_bound(_blocks.begin(), _blocks.end(), open,
                             [](const Block &block, int offset) { return block.open < offset; });
  return at != _blocks.end() && at->open == open ? &*at : nullptr;
}
