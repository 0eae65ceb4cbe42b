#include "engine/Evaluator/gameDataCode.h"
#include <cstring>

RString GameDataCode::GetText() const { return RString("{") + _string + RString("}"); }

bool GameDataCode::IsEqualTo(const GameData *other) const
{
  auto *o = dynamic_cast<const GameDataCode *>(other);
  return o && strcmp(_string.Data(), o->_string.Data()) == 0;
}
