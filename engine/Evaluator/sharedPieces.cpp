#include "engine/Evaluator/sharedPieces.h"
#include <cstring>

namespace
{
// Longer texts and more distinct pieces than this are not shared: they are
// rarely repeated, and a table entry costs more than it saves.
constexpr int MaxSharedLength = 64;
constexpr size_t MaxSharedPieces = 4096;

// The value shared under key, made (and kept while the table has room) when
// there is none yet.
template <class Table, class Key, class Make>
auto Shared(Table &table, const Key &key, Make make)
{
  auto found = table.find(key);
  if (found != table.end()) return found->second;
  auto value = make();
  if (table.size() < MaxSharedPieces) table.emplace(key, value);
  return value;
}
} // namespace

GameValue SharedPieces::Number(float value)
{
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return Shared(_numbers, bits, [&] { return GameValue(value); });
}

GameValue SharedPieces::String(const RString &text)
{
  if (text.GetLength() > MaxSharedLength) return GameValue(text);
  return Shared(_strings, text, [&] { return GameValue(text); });
}
