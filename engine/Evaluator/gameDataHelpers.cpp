#include "engine/Evaluator/gameDataHelpers.h"

namespace
{
// Of while and with: the same held object, else equal held objects of the
// same type; false when either is missing.
bool HeldDataEqual(const GameData *a, const GameData *b)
{
  if (a == b) return true;
  if (!a || !b) return false;
  if (!(a->GetType() == b->GetType())) return false;
  return a->IsEqualTo(b);
}
} // namespace

RString GameDataWhile::GetString() const { return _condition ? _condition->GetString() : RString(); }
RString GameDataWhile::GetText() const { return _condition ? _condition->GetText() : RString(); }

bool GameDataWhile::IsEqualTo(const GameData *other) const
{
  auto *o = dynamic_cast<const GameDataWhile *>(other);
  return o && HeldDataEqual(_condition, o->_condition);
}

bool GameDataWith::IsEqualTo(const GameData *other) const
{
  auto *o = dynamic_cast<const GameDataWith *>(other);
  return o && HeldDataEqual(_namespace, o->_namespace);
}
