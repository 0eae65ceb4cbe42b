// supportInfo: the registered types and built-ins whose names match a mask
// "k:name" (k one of t, b, u, n or * for all four; a name ending in "*"
// lists whole names, else whole entries are compared).
#include "engine/Evaluator/coreBuiltins.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameState.h"
#include "essentials/Strings/charTests.h"
#include <cstdio>

namespace
{
struct Mask
{
  char kind;
  RString name;    // the name part
  bool nameMode;   // the mask ended in "*": only the name itself is compared
  bool allTypes;   // the third character is "*"
  RString typeText; // everything after the colon

  bool Kind(char k) const { return kind == k || kind == '*'; }
};

bool SameNoCase(const char *a, const char *b) { return AsciiCompareNoCase(a, b) == 0; }

// "<prefix>" and three parts joined by blanks (the last may be null), cut to
// 511 characters as the 512-byte buffer of the listing holds.
RString Entry(const char *prefix, const char *a, const char *b, const char *c)
{
  char buffer[512];
  if (c) snprintf(buffer, sizeof buffer, "%s%s %s %s", prefix, a, b, c);
  else snprintf(buffer, sizeof buffer, "%s%s %s", prefix, a, b);
  return buffer;
}

// Adds the entry when the mask asks for it.
void AddEntry(GameArrayType &list, const Mask &mask, const RString &entry)
{
  if (mask.nameMode || mask.name.IsEmpty() || SameNoCase(mask.name.Data(), entry.Data() + 2)) list.Add(entry);
}

// Whether the overloads of a group with this name are visited.
bool Visits(const Mask &mask, const RString &name)
{
  return !mask.nameMode || SameNoCase(mask.name.Data(), name.Data());
}
} // namespace

GameValue &SupportInfo(GameValue &result, GameState &state, const GameValue &maskValue)
{
  RString m = maskValue.GetString();
  Mask mask;
  if (m.IsEmpty())
  {
    mask.kind = '*';
    mask.nameMode = false;
    mask.allTypes = true;
  }
  else
  {
    int length = m.GetLength();
    if (length <= 2 || m.Data()[1] != ':')
    {
      state.SetError(EvalForeign, "Bad mask format");
      return result = GameValue();
    }
    mask.kind = m.Data()[0];
    mask.nameMode = m.Data()[length - 1] == '*';
    mask.name = RString(m.Data() + 2, length - 2 - (mask.nameMode ? 1 : 0));
    mask.allTypes = m.Data()[2] == '*';
    mask.typeText = RString(m.Data() + 2);
  }

  GameArrayType list;
  if (mask.Kind('t'))
    for (const GameTypeType *type : state.GetTypeList())
      if (mask.allTypes || SameNoCase(type->_typeName.Data(), mask.typeText.Data()))
        list.Add(RString("t:") + type->_name);
  if (mask.Kind('b'))
    state.GetOperatorTable().ForEach([&](const Ref<GameOperatorGroup> &group) {
      if (!Visits(mask, group->_name)) return;
      for (const GameOperator &op : group->_overloads)
        AddEntry(list, mask,
                 Entry("b:", state.GetTypeNameText(op._callback->GetLeftType()), group->_lowerName,
                       state.GetTypeNameText(op._callback->GetRightType())));
    });
  if (mask.Kind('u'))
    state.GetFunctionTable().ForEach([&](const Ref<GameFunctionGroup> &group) {
      if (!Visits(mask, group->_name)) return;
      for (const GameFunction &f : group->_overloads)
        AddEntry(list, mask, Entry("u:", group->_lowerName, state.GetTypeNameText(f._callback->GetArgType()), nullptr));
    });
  if (mask.Kind('n'))
    state.GetNularTable().ForEach([&](const GameNular &nular) {
      if (mask.name.IsEmpty() || SameNoCase(nular._lowerName.Data(), mask.name.Data()))
        list.Add(RString("n:") + nular._lowerName);
    });
  return result = GameValue(new GameDataArray(list));
}
