#include "engine/Evaluator/sharedPieces.h"
#include <cstring>

namespace
{
// Longer texts and more distinct pieces than this are not shared: they are
// rarely repeated, and a table entry costs more than it saves.
constexpr int MaxSharedLength = 64;
constexpr size_t MaxSharedPieces = 4096;

// The entry shared under key, made (and kept while the table has room) when
// there is none yet; null when the table is full.
template <class Table, class Key, class Make>
auto *Shared(Table &table, const Key &key, Make make)
{
  auto found = table.find(key);
  if (found != table.end()) return &found->second;
  if (table.size() >= MaxSharedPieces) return static_cast<decltype(&found->second)>(nullptr);
  return &table.emplace(key, make()).first->second;
}
} // namespace

uint32_t SharedPieces::PoolName(CompiledCode &code, const Ref<VarName> &name)
{
  return code.PoolName(name, Shared(_slots, name.GetRef(), [] { return PoolSlot(); }));
}

uint32_t SharedPieces::PoolNumber(CompiledCode &code, float value)
{
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  auto *shared = Shared(_numbers, bits, [&] { return SharedValue{GameValue(value), PoolSlot()}; });
  return shared ? code.PoolConstant(shared->value, &shared->slot) : code.PoolConstant(GameValue(value));
}

uint32_t SharedPieces::PoolString(CompiledCode &code, const RString &text)
{
  if (text.GetLength() > MaxSharedLength) return code.PoolConstant(GameValue(text));
  auto *shared = Shared(_strings, text, [&] { return SharedValue{GameValue(text), PoolSlot()}; });
  return shared ? code.PoolConstant(shared->value, &shared->slot) : code.PoolConstant(GameValue(text));
}

uint32_t SharedPieces::PoolOperator(CompiledCode &code, const GameOperatorGroup *group)
{
  return code.PoolOperator(group, Shared(_slots, group, [] { return PoolSlot(); }));
}

uint32_t SharedPieces::PoolFunction(CompiledCode &code, const GameFunctionGroup *group)
{
  return code.PoolFunction(group, Shared(_slots, group, [] { return PoolSlot(); }));
}
