/*
 * Gives a code value its braced text, and equality by source alone, compiled or not.
 */
#include "engine/Evaluator/gameDataCode.h"

RString GameDataCode::GetText() const { return _source.Braced(); }

bool GameDataCode::IsEqualTo(const GameData *other) const
{
  auto *o = dynamic_cast<const GameDataCode *>(other);
  return o && _source == o->_source;
}
