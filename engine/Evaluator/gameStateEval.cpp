// The engine's evaluation entry points: text and compiled code run on a
// machine of their own, with the namespace and machine bindings restored
// afterwards, so that evaluations nest.
#include "engine/Evaluator/evalLimits.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/vmContext.h"
#include "engine/Evaluator/withinMemory.h"
#include "essentials/appFrame.h"
#include <cstdlib>

namespace
{
EvalDoNotInterrupt NeverInterrupt;

// Heap kept aside for the report after memory ran out: enough for the heap
// to grow again by its smallest step when its top cannot.
constexpr size_t MemoryReserveBytes = 4u << 20;

GameDataNamespace *NamespaceOrDefault(const GameState &state, GameDataNamespace *ns, const char *source, int line)
{
  if (ns) return ns;
  if (state.IsDefaultNamespaceOn()) return &DefaultNamespace;
  ReportFailureAt(source, line, "Global namespace not passed");
  return nullptr;
}
} // namespace

// Counts one evaluation started while others run.
class GameState::NestedEvaluation
{
  GameState &_state;

public:
  explicit NestedEvaluation(GameState &state) : _state(state) { ++_state._evaluationDepth; }
  ~NestedEvaluation() { --_state._evaluationDepth; }
};

GameState::EvaluationMemory::EvaluationMemory(GameState &state)
{
  if (!state._memoryReserve) state._memoryReserve = malloc(MemoryReserveBytes);
  if (!MemoryBudget::Current()) _budget.emplace(state._memoryBudget);
}

void GameState::ReportOutOfMemory(const SourceDocPos *position)
{
  free(_memoryReserve);
  _memoryReserve = nullptr;
  ReportError(position, EvalValueSize);
}

bool GameState::BeginEvaluation()
{
  // A top-level call starts clean; a call from inside a failed run does
  // nothing. Top level means no machine is running: a script's outermost
  // statements also run without a local scope, and an evaluation they start
  // must not clear their error.
  if (!GetLocalVariables() && !GetVMContext())
    SetError(EvalOK);
  if (GetLastError() != EvalOK) return false;
  if (_evaluationDepth >= MaxNestedEvaluations)
  {
    SetError(EvalEvaluationDepth);
    return false;
  }
  return true;
}

bool GameState::LoopPassAllowed(long long passes)
{
  if (passes <= _maxLoopPasses) return true;
  SetError(EvalLoopIterations);
  return false;
}

GameValue GameState::RunMachine(VMContext &vm, GameDataNamespace *globals)
{
  NestedEvaluation nested(*this);
  GameValue result;
  Ref<GameDataNamespace> previousGlobals = SetGlobalVariables(globals);
  const VMPosition previousPosition = GetVMPosition();
  VMContext *previousVM = SetVMContext(&vm, &vm._lastInstruction);
  bool finished = vm.Run(*this, 0, nullptr, NeverInterrupt);
  if (GetLastError() == EvalOK && finished)
  {
    int n = vm._stack.Size();
    if (n == 1) result = vm._stack[0];
    else if (n > 1) SetErrorAt(vm.LastPosition(), EvalGen);
  }
  ShowError();
  // Frames go before the bindings come back: a frame that binds a
  // namespace restores its own binding first.
  vm.ClearFrames(*this);
  SetVMContext(previousVM, previousPosition);
  SetGlobalVariables(previousGlobals);
  return result;
}

void GameState::CompileTextHere(CompiledText &compiled, const char *text, GameDataNamespace *ns, bool multiple)
{
  compiled.doc = SourceDoc(RString(), RString(text));
  SourceDocPos pos(compiled.doc);
  if (multiple) CompileMultiple(compiled.doc, pos, compiled.code, false, ns);
  else Compile(compiled.doc, pos, compiled.code, ns);
}

GameValue GameState::RunCompiled(VMContext &vm, const SourceDoc &doc, const GameInstructionList &code,
                                 GameDataNamespace *ns, const EvalOptions &options, bool multiple)
{
  vm._doc = doc;
  vm._localOnly = options.localOnly;
  vm._undefinedIsNil = options.undefinedIsNil;
  auto *frame = new CallStackItemSimple(FrameOrigin::Bottom(*this), ExpressionEvaluationName, vm._doc, code);
  frame->_multiple = multiple;
  vm.PushFrame(*this, frame);
  return RunMachine(vm, ns);
}

// A text is compiled, and then the frame that runs it is made: the same
// steps as a text compiled once and run later, in the same order, so that
// the two hold the same memory at every step.
GameValue GameState::EvaluateText(const char *text, const EvalOptions &options, GameDataNamespace *ns,
                                  bool multiple)
{
  ns = NamespaceOrDefault(*this, ns, "Evaluator/express", multiple ? 3764 : 3638);
  if (!BeginEvaluation()) return GameValue();
  EvaluationMemory memory(*this);
  VMContext vm;
  GameValue result;
  WithinMemory(&vm, nullptr, true, [&] {
    CompiledText compiled;
    CompileTextHere(compiled, text, ns, multiple);
    if (GetLastError() != EvalOK) return; // the compiler has shown its error
    result = RunCompiled(vm, compiled.doc, compiled.code, ns, options, multiple);
  });
  return result;
}

CompiledText GameState::CompileText(const char *text, GameDataNamespace *ns)
{
  ns = NamespaceOrDefault(*this, ns, "Evaluator/express", 3764);
  CompiledText compiled;
  if (!BeginEvaluation()) return compiled;
  EvaluationMemory memory(*this);
  const MemoryBudget *budget = MemoryBudget::Current();
  const long long before = budget ? budget->Held() : 0;
  if (!WithinMemory(nullptr, nullptr, true, [&] { CompileTextHere(compiled, text, ns, true); }) ||
      GetLastError() != EvalOK)
    compiled = CompiledText();
  else if (budget) compiled.held = budget->Held() - before;
  return compiled;
}

GameValue GameState::EvaluateCompiled(const CompiledText &compiled, GameDataNamespace *ns, const EvalOptions &options)
{
  ns = NamespaceOrDefault(*this, ns, "Evaluator/express", 3764);
  if (!BeginEvaluation()) return GameValue();
  EvaluationMemory memory(*this);
  VMContext vm;
  GameValue result;
  WithinMemory(&vm, nullptr, true, [&] { result = RunCompiled(vm, compiled.doc, compiled.code, ns, options, true); });
  return result;
}

GameValue GameState::Evaluate(const char *text, const EvalOptions &options, GameDataNamespace *ns)
{
  return EvaluateText(text, options, ns, false);
}

GameValue GameState::EvaluateMultiple(const char *text, const EvalOptions &options, GameDataNamespace *ns)
{
  return EvaluateText(text, options, ns, true);
}

void GameState::Execute(const char *text, const EvalOptions &options, GameDataNamespace *ns)
{
  EvaluateMultiple(text, options, ns);
}

GameValue GameState::EvaluateCode(const GameDataCode &code, GameDataNamespace *ns, const EvalOptions &options,
                                  const char *name)
{
  ns = NamespaceOrDefault(*this, ns, "Evaluator/expressCompiler", 3229);
  if (!BeginEvaluation()) return GameValue();
  EvaluationMemory memory(*this);
  VMContext vm;
  GameValue result;
  WithinMemory(&vm, nullptr, true, [&] {
    result = RunCompiled(vm, SourceDoc(RString(name), code.GetSource()), code.GetCode(), ns, options, true);
  });
  return result;
}
