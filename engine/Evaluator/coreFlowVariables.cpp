// The built-ins that work on variables, scopes and namespaces, compile text,
// or talk to the host: private, with, setVariable, getVariable, isNil,
// compile, echo, assert, comment, scriptName, halt.
#include "engine/Evaluator/coreFlowCallbacks.h"
#include "engine/Evaluator/coreFlowFrames.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "essentials/appFrame.h"

namespace
{
// The record of a name given as a string, in lower case.
Ref<VarName> Interned(const RString &name) { return InternIdentifier(name.Data(), name.GetLength()); }

// Declares one name of "private" in the innermost local scope; a name
// without the leading "_" reports NAMESPACE. False after an error.
bool DeclarePrivate(GameState &state, const RString &name)
{
  if (name.Data()[0] != '_')
  {
    state.SetError(EvalNamespace);
    return false;
  }
  state.VarLocal(*Interned(name));
  return true;
}
} // namespace

GameValue &IntroPrivate(GameValue &result, GameState &state, const GameValue &names)
{
  result = GameValue();
  if (names.GetType() == GameString)
  {
    DeclarePrivate(state, names.GetString());
    return result;
  }
  // Names declared before a failing item stay declared.
  for (const GameValue &item : names.GetArray())
  {
    if (!(item.GetType() == GameString))
    {
      state.TypeError(GameString, item.GetType());
      break;
    }
    if (!DeclarePrivate(state, item.GetString())) break;
  }
  return result;
}

GameValue &IntroWith(GameValue &result, GameState &, const GameValue &ns)
{
  return result = GameValue(new GameDataWith(GetNamespaceArg(ns)));
}

GameValue &IntroWithDo(GameValue &result, GameState &state, const GameValue &withValue, const GameValue &code)
{
  auto *with = withValue.GetType() == GameWith ? static_cast<GameDataWith *>(withValue.GetData()) : nullptr;
  if (with)
    PushFlowFrame<CallStackItemWith>(state, OperatorOperands, RString("With body"), CodeArg(code),
                                     with->GetNamespace());
  return result = GameValue();
}

GameValue &IntroSetVariable(GameValue &result, GameState &state, const GameValue &ns, const GameValue &nameValue)
{
  result = GameValue();
  GameDataNamespace *space = GetNamespaceArg(ns);
  if (!space) return result;
  const GameArrayType &items = nameValue.GetArray();
  if (items.Size() != 2)
  {
    state.SetError(EvalDim, items.Size(), 2);
    return result;
  }
  if (!(items[0].GetType() == GameString))
  {
    state.TypeError(GameString, items[0].GetType());
    return result;
  }
  space->VarSet(Interned(items[0].GetString())->Key(), items[1], false);
  return result;
}

GameValue &IntroGetVariable(GameValue &result, GameState &, const GameValue &ns, const GameValue &name)
{
  result = GameValue();
  GameDataNamespace *space = GetNamespaceArg(ns);
  GameValue value;
  if (space && space->VarGet(Interned(name.GetString())->Key(), value)) result = value;
  return result;
}

GameValue &IntroIsNil(GameValue &result, GameState &state, const GameValue &variable)
{
  GameDataNamespace *globals = state.GetGlobalVariables();
  if (!globals) ReportAssertionFailed("Evaluator/express", 1563, "globals");
  GameValue value;
  if (const GameDataCode *code = CodeArg(variable))
  {
    // The code runs in a context of its own under the current local scope.
    GameVarSpace scope(state.GetLocalVariables());
    state.BeginContext(&scope);
    value = state.EvaluateCode(*code, globals);
    bool failed = state.GetLastError() != EvalOK;
    // The error reaches the caller's context as the context ends; a failed
    // run has no value, which must not read as nil.
    state.EndContext();
    if (failed) return result = GameValue(false);
  }
  else value = state.VarGet(*Interned(variable.GetString()), globals, false);
  return result = GameValue(value.IsEmpty() || value.IsNil());
}

GameValue &IntroCompile(GameValue &result, GameState &state, const GameValue &text)
{
  // Compile errors are the compiler's to record; the code value comes back
  // in any case.
  return result = GameValue(state.CompileCode(text.GetString(), state.GetGlobalVariables()).GetRef());
}

GameValue &IntroEcho(GameValue &result, GameState &state, const GameValue &text)
{
  state.Log(text.GetString()); // the text is the line, never a format
  return result = GameValue();
}

GameValue &IntroAssert(GameValue &result, GameState &state, const GameValue &condition)
{
  if (!condition.GetBool()) state.SetError(EvalAssertionFailed);
  return result = condition;
}

GameValue &IntroComment(GameValue &result, GameState &, const GameValue &) { return result = GameValue(); }

GameValue &IntroScriptName(GameValue &result, GameState &state, const GameValue &name)
{
  if (VMContext *vm = state.GetVMContext()) vm->_scriptName = name.GetString();
  return result = GameValue();
}

GameValue &IntroHalt(GameValue &result, GameState &state)
{
  state.SetError(EvalHaltFunction);
  return result = GameValue(false);
}
