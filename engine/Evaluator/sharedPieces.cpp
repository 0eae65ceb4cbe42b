#include "engine/Evaluator/sharedPieces.h"
#include <cstring>

namespace
{
// Longer texts and more distinct pieces than this are not shared: they are
// rarely repeated, and a table entry costs more than it saves.
constexpr int MaxSharedLength = 64;
constexpr size_t MaxSharedPieces = 4096;

template <class Value, class Make>
Value Shared(std::unordered_map<std::string, Value> &table, const RString &text, Make make)
{
  const int length = text.GetLength();
  if (length > MaxSharedLength) return make();
  std::string key(text.Data(), static_cast<size_t>(length));
  auto found = table.find(key);
  if (found != table.end()) return found->second;
  Value value = make();
  if (table.size() < MaxSharedPieces) table.emplace(std::move(key), value);
  return value;
}
} // namespace

RString SharedPieces::Name(const RString &name)
{
  return Shared(_names, name, [&] { return name; });
}

GameValue SharedPieces::Number(float value)
{
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  auto found = _numbers.find(bits);
  if (found != _numbers.end()) return found->second;
  GameValue constant(value);
  if (_numbers.size() < MaxSharedPieces) _numbers.emplace(bits, constant);
  return constant;
}

GameValue SharedPieces::String(const RString &text)
{
  return Shared(_strings, text, [&] { return GameValue(text); });
}
