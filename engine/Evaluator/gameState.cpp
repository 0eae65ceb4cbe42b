/*
 * Keeps the engine's shared state: registered types, the context stack, the bound namespaces and
 * the running machine. Type queries first make sure that the core language is registered, then
 * scan the records in registration order. Each evaluation context is pushed on a stack whose last
 * entry _e mirrors, so a push or pop must update both. Errors live in a context and move outward
 * when it ends.
 */
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/gameData.h"
#include "essentials/Strings/charTests.h"
#include "essentials/appFrame.h"
#include <cstdlib>

GameState::GameState()
{
  // Room for the first contexts is taken once; EndContext's short path depends on the capacity
  // staying within KeptContexts.
  _contextStack.Realloc(KeptContexts);
  _defaultNamespaceOn = true;
  BeginContext(nullptr);
}

GameState::~GameState()
{
  _typeList.Clear();
  // The list holds uncounted pointers, so it is walked before _globals lets go of its reference,
  // which could be the last one to a listed namespace.
  for (GameDataNamespace *ns : _namedNamespaces) ns->DetachEngine();
  _namedNamespaces.Clear();
  _globals.Free();
  _contextStack.Clear();
  _e = nullptr;
  free(_memoryReserve);
}

const GameTypeType *GameState::FindTypeByName(const char *text) const
{
  RegisterCoreOnFirstUse();
  for (const GameTypeType *type : _typeList)
    if (AsciiCompareNoCase(type->_name.Data(), text) == 0) return type;
  return nullptr;
}

RString GameState::GetTypeNameText(const GameType &t) const
{
  // Both special types are answered before registration, so naming them never starts the core.
  if (t.IsAny()) return "ANY";
  if (t == GameNothing) return "NOTHING";
  RegisterCoreOnFirstUse();
  RString text;
  for (const GameTypeType *type : _typeList)
  {
    if (!t.Contains(type)) continue;
    text = text.IsEmpty() ? type->_name : text + RString(",") + type->_name;
  }
  return text;
}

RString GameState::GetTypeName(const GameType &t) const
{
  auto localize = [](const char *key) { return LocalizeStringFunctionsHook->Localize(key); };
  if (t.IsAny()) return localize("STR_EVAL_TYPEANY");
  if (t == GameNothing) return localize("STR_EVAL_TYPENOTHING");
  RegisterCoreOnFirstUse();
  RString text;
  for (const GameTypeType *type : _typeList)
  {
    if (!t.Contains(type)) continue;
    const char *name = type->_typeName.Data();
    // A leading '@' marks a string table key: "@STR_X" is looked up as "STR_X", while other names
    // are used as they stand.
    RString part = name[0] == '@' ? localize(name + 1) : type->_typeName;
    if (part.IsEmpty()) continue;
    text = text.IsEmpty() ? part : text + RString(",") + part;
  }
  return text;
}

GameData *GameState::CreateGameData(const GameType &type, ParamArchive *ar) const
{
  if (type == GameVoid) return new GameDataNil(GameVoid);
  RegisterCoreOnFirstUse();
  for (const GameTypeType *record : _typeList)
  {
    // The type of exactly this record (compared without making one).
    if (type.Size() != 1 || type[0] != record) continue;
    if (!record->_createFunction)
    {
      ReportFailureAt("Evaluator/express", 4145, "Missing create function");
      return nullptr;
    }
    return record->_createFunction(ar);
  }
  ReportFailureAt("Evaluator/express", 4148, "Unknown data type");
  return nullptr;
}

GameValue GameState::CreateGameValue(const GameType &type) const { return GameValue(CreateGameData(type, nullptr)); }

void GameState::Log(const char *text) const { LogMessage("%s", text); }

GameEvaluator *GameState::BeginContext(GameVarSpace *local)
{
  _contextStack.Add(Ref<GameEvaluator>(new GameEvaluator(local)));
  _e = _contextStack.Last();
  return _e;
}

void GameState::EndContextAndReport()
{
  // The outermost context stays for the engine's life, whatever its error.
  if (_contextStack.Size() <= 1)
  {
    ReportWarning("GameState context stack underflow");
    return;
  }
  // Moving the reference out keeps the ended context alive after its removal, because its error is
  // still read below.
  Ref<GameEvaluator> ended = std::move(_contextStack.Last());
  _contextStack.DeleteLast();
  // The size is read after the removal. With capacity 200, 100 contexts left keep it at 200, 90
  // shrink it to 90, and 60 shrink it to 64.
  _contextStack.Realloc(ContextCapacityAfterEnd(_contextStack.MaxSize(), _contextStack.Size()));
  _e = _contextStack.Last().GetRef();
  // An error of the ended context reaches the enclosing one, unless that
  // holds one of its own already: a failure inside a code block is the
  // evaluation's failure.
  if (ended->_error != EvalOK && ended->_error != EvalHandled && _e->_error == EvalOK)
  {
    _e->_error = ended->_error;
    _e->_errorText = ended->_errorText;
    _e->_errorPosition = ended->_errorPosition;
  }
  // A frame's context is begun again when its run resumes: as a new one.
  if (ended->RefCounter() > 1 && !ended->IsClean()) ended->Clear();
}

// The local variables stay bound, so RenewContext can go on using the context over the same scope.
void GameEvaluator::Clear()
{
  _error = EvalOK;
  _errorText.Free();
  _errorPosition = SourceDocPos();
}

GameDataNamespace *GameState::SetGlobalVariables(GameDataNamespace *ns)
{
  GameDataNamespace *previous = _globals;
  if (ns != previous) _globals = ns;
  // The result is an uncounted pointer: rebinding it later needs another owner to have kept it
  // alive.
  return previous;
}

GameDataNamespace *GameState::FindNamespace(const char *name) const
{
  for (GameDataNamespace *ns : _namedNamespaces)
    if (AsciiCompareNoCase(ns->GetName().Data(), name) == 0) return ns;
  return nullptr;
}

VMContext *GameState::SetVMContext(VMContext *vm, const VMPosition &position)
{
  VMContext *previous = _vmContext;
  _vmContext = vm;
  // Unbinding counts as a change too, so a comparison of MachineSettings notices either.
  ++_machineSettings;
  _vmPosition = vm ? position.position : nullptr;
  _vmCurrent = vm ? position.current : nullptr;
  return previous;
}
