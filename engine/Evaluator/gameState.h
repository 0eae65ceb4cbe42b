#pragma once
#include <cstdarg>
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/evalContext.h"
#include "engine/Evaluator/evalError.h"
#include "engine/Evaluator/evalLimits.h"
#include "engine/Evaluator/gameFunctions.h"
#include "essentials/Containers/nameHashMap.h"
#include "engine/Evaluator/gameNamespace.h"
#include "engine/Evaluator/gameType.h"
#include "engine/Evaluator/gameValue.h"
#include "engine/Evaluator/gameVariables.h"
#include "engine/Evaluator/sourceDoc.h"
#include "essentials/Containers/array.h"
#include "essentials/Containers/recycledBlocks.h"
#include "essentials/Containers/refCount.h"
#include "engine/Evaluator/vmContext.h"

class ParamArchive;

struct GameFunctionGroupTraits : ReplaceByAssignment
{
  static const char *GetKey(const Ref<GameFunctionGroup> &g) { return g->_lowerName.Data(); }
  static const Ref<GameFunctionGroup> &NotFound();
};
struct GameOperatorGroupTraits : ReplaceByAssignment
{
  static const char *GetKey(const Ref<GameOperatorGroup> &g) { return g->_lowerName.Data(); }
  static const Ref<GameOperatorGroup> &NotFound();
};
struct GameNularTraits : ReplaceByAssignment
{
  static const char *GetKey(const GameNular &n) { return n._lowerName.Data(); }
  static const GameNular &NotFound();
};
using GameFunctionTable = NameHashMap<Ref<GameFunctionGroup>, GameFunctionGroupTraits>;
using GameOperatorTable = NameHashMap<Ref<GameOperatorGroup>, GameOperatorGroupTraits>;
using GameNularTable = NameHashMap<GameNular, GameNularTraits>;

// A text compiled for a run: the document with the evaluation's own copy of
// the text, and its instructions (none when the compile failed).
struct CompiledText
{
  SourceDoc doc;
  GameInstructionList code;
  long long held = 0; // the bytes the compile left held in the budget in force
};

// The expression-language engine: registered types, evaluation contexts,
// the global namespace binding, variables and error reporting.
class GameState
{
protected:
  AutoArray<const GameTypeType *> _typeList;

  AutoArray<Ref<GameEvaluator>> _contextStack;
  GameEvaluator *_e = nullptr; // the current context: the last of the stack
  // The first contexts are kept without growing the stack again.
  static constexpr int KeptContexts = 64;

  Ref<GameDataNamespace> _globals;
  AutoArray<GameDataNamespace *> _namedNamespaces; // not counted
  bool _defaultNamespaceOn = false;
  bool _timingOn = false;
  // Instructions that the running evaluations may still execute; negative
  // means no limit.
  long long _instructionBudget = -1;
  // Counts the changes of what a running machine checks at every
  // instruction (the budget, the bound machine).
  unsigned _machineSettings = 0;

  // The running machine and where errors reported without a position go:
  // the instruction it executes (*_vmCurrent, once it runs one), else
  // *_vmPosition.
  VMContext *_vmContext = nullptr;
  const InstructionPosition *_vmPosition = nullptr;
  const InstructionRef *_vmCurrent = nullptr;

  // position null: the running machine's position.
  void VSetError(const SourceDocPos *position, EvalError code, va_list args);
  // The code is an int: va_start needs a last parameter that is not promoted.
  void ReportError(const SourceDocPos *position, int code, ...);
  void ReportTypeError(const SourceDocPos *position, const GameType &expected, const GameType &found,
                       const char *context);
  void ShowErrorText();

  // Tables of built-ins: function and operator groups by lower-case name
  // (held through pointers, so compiled instructions keep theirs while more
  // rows are registered), nular rows by lower-case name.
  GameFunctionTable _functions;
  GameOperatorTable _operators;
  GameNularTable _nulars;
  // The frame kinds that can be re-created when a saved run is loaded.
  AutoArray<CallStackItemFactory> _callStackFactories;
  // Nesting of the running evaluations.
  int _evaluationDepth = 0;
  // Passes one loop that may run without end may make (evalLimits.h).
  long long _maxLoopPasses = DefaultMaxLoopPasses;
  // Bytes one top-level evaluation may hold (evalLimits.h).
  long long _memoryBudget = DefaultMemoryBudget;
  // Heap kept aside from the first evaluation on and let go when memory runs
  // out, so that the error can still be recorded and shown; taken again by
  // the next top-level evaluation.
  void *_memoryReserve = nullptr;

  // The core language is registered on the first use of the types or of the
  // tables of built-ins, not when the engine is made: a program that never
  // evaluates (a conversion) never pays for it. The registrations asked for
  // before that run right after the core's, in their order. It is charged to
  // no budget, and it completes or leaves nothing registered (see Init).
  bool _coreRegistered = false;
  AutoArray<void (*)(GameState &)> _afterCore;
  void RegisterCoreOnFirstUse() const
  {
    if (!_coreRegistered) const_cast<GameState *>(this)->Init();
  }

  class NestedEvaluation;
  class EvaluationMemory;
  class RestorePoint;
  // Runs work, one entry into the engine from outside (an evaluation or a
  // compile; withinMemory.h). When memory runs out in it: drops vm's frames
  // (when given), puts the contexts and bindings back as they were at the
  // entry, records EvalValueSize at the position vm reached (without vm: at
  // pos, or null for the running machine's), shows it when asked, and
  // answers false.
  template <class Work> bool WithinMemory(VMContext *vm, const SourceDocPos *pos, bool show, Work work);
  // Empties the tables and takes the frame factory table.
  void ResetTables();
  // Clears a top-level call's error; false when the evaluation must not run.
  bool BeginEvaluation();
  GameValue RunMachine(VMContext &vm, GameDataNamespace *globals);
  // EndContext in every other case: an error to hand on, a stack to
  // shrink, or none to end (reported).
  void EndContextAndReport();
  // Compiles a text as an evaluation of it does (its copy of the text, then
  // the instructions), in the current context.
  void CompileTextHere(CompiledText &compiled, const char *text, GameDataNamespace *ns, bool multiple);
  // Runs compiled instructions on vm as the bottom frame (its statements:
  // multiple, else one expression).
  GameValue RunCompiled(VMContext &vm, const SourceDoc &doc, const GameInstructionList &code, GameDataNamespace *ns,
                        const EvalOptions &options, bool multiple);
  GameValue EvaluateText(const char *text, const EvalOptions &options, GameDataNamespace *ns, bool multiple);
  // VarGet past the local scopes: the namespace's variable of the lower-case name.
  GameValue GlobalGet(const NameKey &lower, const GameVarSpace *local, GameDataNamespace *ns, bool localOnly);

public:
  GameState();
  ~GameState();
  GameState(const GameState &) = delete;
  GameState &operator=(const GameState &) = delete;

  // Registers the core language (again: what was registered before goes),
  // outside any memory budget. When memory runs out part-way it throws
  // std::bad_alloc and leaves nothing registered, the core's first use still
  // to come.
  void Init();
  // Runs registration once the core language is registered: now when it is.
  void RegisterAfterCore(void (*registration)(GameState &));

  // Types.
  void NewType(const GameTypeType *type)
  {
    RegisterCoreOnFirstUse();
    _typeList.Add(type);
  }
  const AutoArray<const GameTypeType *> &GetTypeList() const
  {
    RegisterCoreOnFirstUse();
    return _typeList;
  }
  // The first registered record whose name equals text ignoring case, or null.
  const GameTypeType *FindTypeByName(const char *text) const;
  // Registered names of the records in t, in registration order, joined by ",".
  RString GetTypeNameText(const GameType &t) const;

  virtual GameData *CreateGameData(const GameType &type, ParamArchive *ar) const;
  virtual GameValue CreateGameValue(const GameType &type) const;
  // Localised names of the records in t, in registration order, joined by ",".
  virtual RString GetTypeName(const GameType &t) const;
  virtual int GetMaxLoopIterations() const { return 10000; }
  // The pass limit of the loops that may run without end, each loop on its
  // own (a while loop keeps its own quiet cap instead).
  void SetMaxLoopPasses(long long passes) { _maxLoopPasses = passes; }
  long long GetMaxLoopPasses() const { return _maxLoopPasses; }
  // Whether a loop may make its pass number passes: false, after recording
  // EvalLoopIterations, past the limit.
  bool LoopPassAllowed(long long passes);
  // The bytes that each top-level evaluation or compile may hold in its
  // values, frames and compiled code; past them it ends with EvalValueSize.
  // A budget already in force on the thread (an enclosing evaluation's, or
  // the host's own, memoryBudget.h) bounds an evaluation instead.
  void SetMemoryBudget(long long bytes) { _memoryBudget = bytes; }
  long long GetMemoryBudget() const { return _memoryBudget; }
  // Records EvalValueSize at position (null: the running machine's) after
  // memory ran out, first letting go of the reserve so that the report
  // itself finds memory.
  void ReportOutOfMemory(const SourceDocPos *position);
  virtual void Log(const char *text) const;

  // Contexts.
  GameEvaluator *BeginContext(GameVarSpace *local);
  // Begins a frame's own context (clean, as a new one).
  void BeginContext(FrameContext &context)
  {
    _contextStack.Add(Ref<GameEvaluator>(&context));
    _e = &context;
  }
  void EndContext()
  {
    // Most contexts (every frame's) end clean inside the first contexts:
    // nothing reaches the enclosing one and the stack keeps its room.
    if (_e->IsClean() && _contextStack.Size() > 1 && _contextStack.MaxSize() <= KeptContexts)
    {
      _contextStack.DeleteLast();
      _e = _contextStack.Last().GetRef();
    }
    else EndContextAndReport();
  }
  // Makes the current context, begun over local, what ending it and
  // beginning a new one over local would leave: true when it holds no error
  // (an error must reach the enclosing context), else false and no change.
  bool RenewContext(const GameVarSpace *local)
  {
    if (_contextStack.Size() <= 1 || _e->_localVariables != local || _e->_error != EvalOK) return false;
    // An error that was cleared leaves its text or position behind.
    if (!_e->IsClean()) _e->Clear();
    return true;
  }
  GameEvaluator *GetContext() const { return _e; }
  int GetContextDepth() const { return _contextStack.Size(); }
  // The contexts the context stack holds without growing; what that
  // capacity becomes once a context ends and size are left (the first
  // contexts are kept, a stack grown past them shrinks when half empty);
  // and a capacity given to it, as the contexts of frames that came and
  // went would have left it (no context is held above size then).
  int GetContextCapacity() const { return _contextStack.MaxSize(); }
  static int ContextCapacityAfterEnd(int capacity, int size)
  {
    if (capacity <= KeptContexts || capacity <= 2 * size) return capacity;
    return size > KeptContexts ? size : KeptContexts;
  }
  void SetContextCapacity(int capacity) { _contextStack.Realloc(capacity); }
  // Whether a context begun now and ended again leaves the stack's storage
  // as it is: there is room for it, and ending one never shrinks the stack.
  bool ContextFitsKept() const
  {
    return _contextStack.Size() < _contextStack.MaxSize() && _contextStack.MaxSize() <= KeptContexts;
  }

  // The global namespace that compiled code reads and writes.
  GameDataNamespace *GetGlobalVariables() const { return _globals; }
  // Binds ns and returns the namespace bound before.
  GameDataNamespace *SetGlobalVariables(GameDataNamespace *ns);
  void AddNamedNamespace(GameDataNamespace *ns) { _namedNamespaces.Add(ns); }
  void RemoveNamedNamespace(GameDataNamespace *ns) { _namedNamespaces.DeleteKey(ns); }
  const AutoArray<GameDataNamespace *> &GetNamedNamespaces() const { return _namedNamespaces; }
  // The first named namespace whose name equals name ignoring case, or null.
  GameDataNamespace *FindNamespace(const char *name) const;
  bool IsDefaultNamespaceOn() const { return _defaultNamespaceOn; }
  void SetDefaultNamespaceOn(bool on) { _defaultNamespaceOn = on; }
  // Limits the instructions of the evaluations that follow (negative: no
  // limit); running out ends the run with EvalInstructionBudget.
  void SetInstructionBudget(long long count)
  {
    _instructionBudget = count;
    ++_machineSettings;
  }
  long long GetInstructionBudget() const { return _instructionBudget; }
  // Takes one instruction from the budget; false when it is spent.
  bool SpendInstruction()
  {
    if (_instructionBudget < 0) return true;
    if (_instructionBudget == 0) return false;
    --_instructionBudget;
    return true;
  }
  bool IsTimingOn() const { return _timingOn; }
  void SetTimingOn(bool on) { _timingOn = on; }

  // Where errors reported without a position go while a machine is bound.
  struct VMPosition
  {
    const InstructionPosition *position;
    const InstructionRef *current;
  };
  // The running machine; errors reported without a position take *position,
  // which stays valid while the machine is bound. Returns the machine bound before.
  VMContext *SetVMContext(VMContext *vm, const InstructionPosition *position)
  {
    return SetVMContext(vm, VMPosition{position, nullptr});
  }
  VMContext *SetVMContext(VMContext *vm, const VMPosition &position);
  VMContext *GetVMContext() const { return _vmContext; }
  // Changes whenever the budget is set or a machine is bound.
  unsigned MachineSettings() const { return _machineSettings; }
  // Errors reported without a position now take the instruction *current
  // refers to whenever it refers to one (the bound machine's own, which
  // stays valid while it is bound).
  void SetVMCurrent(const InstructionRef *current) { _vmCurrent = current; }
  VMPosition GetVMPosition() const { return VMPosition{_vmPosition, _vmCurrent}; }

  // Variables. Names are looked up in lower case.
  GameVarSpace *GetLocalVariables() const { return _e ? _e->_localVariables : nullptr; }
  // Compiled code passes interned names (lower case already): nothing is
  // hashed or lowered.
  GameValue VarGet(const NameKey &name, GameDataNamespace *ns = nullptr, bool localOnly = false);
  GameValue VarGet(const VarName &name, GameDataNamespace *ns = nullptr, bool localOnly = false);
  void VarSet(const NameKey &name, const GameValue &value, bool readOnly = false, bool forceLocal = false,
              GameDataNamespace *ns = nullptr);
  void VarSet(const VarName &name, const GameValue &value, bool readOnly = false, bool forceLocal = false,
              GameDataNamespace *ns = nullptr);
  void VarLocal(const NameKey &name);
  void VarLocal(const VarName &name);
  void VarSetLocal(const NameKey &name, const GameValue &value, bool readOnly = false, bool force = false);
  void VarSetLocal(const VarName &name, const GameValue &value, bool readOnly = false, bool force = false);
  void VarResetGlobals();

  // Errors. The first error of a context wins until OK or HANDLED is reported;
  // the arguments fill the localised text of the code.
  // The code (an EvalError) is taken as an int for va_start's sake.
  void SetError(int code, ...);
  void SetErrorAt(const SourceDocPos &position, int code, ...);
  void TypeError(const GameType &expected, const GameType &found, const char *context = nullptr);
  void TypeErrorAt(const SourceDocPos &position, const GameType &expected, const GameType &found,
                   const char *context = nullptr);
  // After no overload of a binary operator took the operands: TYPE for the
  // first operand that no overload accepts (accepted: the union of that
  // side's parameter types), else GEN.
  void OperandTypeError(const SourceDocPos &position, const char *name, const GameType &leftAccepted,
                        const GameType &left, const GameType &rightAccepted, const GameType &right);
  // The same for a function and its one argument.
  void ArgumentTypeError(const SourceDocPos &position, const char *name, const GameType &accepted,
                         const GameType &found);
  EvalError GetLastError() const { return _e ? _e->_error : EvalOK; }
  RString GetLastErrorText() const { return _e ? _e->_errorText : RString(); }
  // Shows and logs the current context's error; the error stays.
  void ShowError();

  // Registration of built-ins. A function or operator row joins the group of
  // its name after the rows registered before (an operator group keeps the
  // priority of its first row); a nular row is ignored when its name exists.
  void NewFunction(const GameFunction &row);
  void NewOperator(const GameOperator &row);
  void NewNularOperator(const GameNular &row);
  // Lookups by lower-case name; the function and operator lookups answer an
  // empty group (no overloads) for a name that is not there, the nular
  // lookup null.
  const GameFunctionGroup *FindFunction(const NameKey &lowerName) const;
  const GameOperatorGroup *FindOperator(const NameKey &lowerName) const;
  const GameNular *FindNular(const NameKey &lowerName) const;
  // The tables themselves, visited in their own order (supportInfo).
  const GameFunctionTable &GetFunctionTable() const
  {
    RegisterCoreOnFirstUse();
    return _functions;
  }
  const GameOperatorTable &GetOperatorTable() const
  {
    RegisterCoreOnFirstUse();
    return _operators;
  }
  const GameNularTable &GetNularTable() const
  {
    RegisterCoreOnFirstUse();
    return _nulars;
  }
  // After no overload took the operands: TYPE for the side that no overload
  // of the name accepts, else GEN.
  void OperatorTypeError(const SourceDocPos &position, const char *name, const GameType &left,
                         const GameType &right);
  void FunctionTypeError(const SourceDocPos &position, const char *name, const GameType &arg);

  // Frame kinds: gives a kind of the factory table its create function
  // (false for a kind the table does not name), and makes a frame of a kind
  // by its exact name under the frame at parentIndex of the running
  // machine's call stack (none for a negative index).
  bool RegisterCallStackItemFactory(const char *kindName, CallStackItemFactory::Create create);
  CallStackItem *CreateCallStackItem(const char *kindName, int parentIndex);

  // Entry points of the compiler (class Compiler, compiler.h), each a compile
  // of its own; the cursor reads the document. Success is read from the
  // current context's error.
  void Compile(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &list, GameDataNamespace *globals);
  void CompileMultiple(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &list, bool braced,
                       GameDataNamespace *globals);
  bool CompileStatement(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &list);
  void CompileBinary(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &list, int level,
                     const GameOperatorGroup *&entry);
  void CompileOperand(const SourceDoc &doc, SourceDocPos &pos, GameInstructionList &list);
  // A code constant: with pos just after an opening brace, compiles the block
  // and moves pos past its closing brace. Null when the block failed; its
  // error is then the current context's.
  Ref<GameDataCode> CompileCodeBlock(const SourceDoc &doc, SourceDocPos &pos, GameDataNamespace *globals);
  // A whole text compiled as statements (the "compile" built-in); the code
  // is not compiled (IsCompiled false, no instructions) when it failed, and
  // null when memory ran out.
  Ref<GameDataCode> CompileCode(const RString &text, GameDataNamespace *globals);

  // Evaluation. No namespace means DefaultNamespace. Errors are left in the
  // current context; a failed evaluation gives the empty value.
  GameValue Evaluate(const char *text, const EvalOptions &options = DefaultEvalOptions,
                     GameDataNamespace *ns = nullptr);
  // The value of the last statement: the empty value when it leaves none.
  GameValue EvaluateMultiple(const char *text, const EvalOptions &options = DefaultEvalOptions,
                             GameDataNamespace *ns = nullptr);
  void Execute(const char *text, const EvalOptions &options = DefaultEvalOptions, GameDataNamespace *ns = nullptr);
  // A text compiled as EvaluateMultiple compiles it, to be run later by
  // EvaluateCompiled as EvaluateMultiple runs it: the two hold the same
  // memory as one EvaluateMultiple. The compiler's error, if any, is left
  // in the current context and shown.
  CompiledText CompileText(const char *text, GameDataNamespace *ns = nullptr);
  GameValue EvaluateCompiled(const CompiledText &compiled, GameDataNamespace *ns = nullptr,
                             const EvalOptions &options = DefaultEvalOptions);
  // Runs compiled code without compiling it again; name names the run.
  GameValue EvaluateCode(const GameDataCode &code, GameDataNamespace *ns = nullptr,
                         const EvalOptions &options = DefaultEvalOptions, const char *name = "");
};

// The one engine of the program.
extern GameState GlobalGameState;
// The debug name of the frame that runs a text.
extern const RString ExpressionEvaluationName;

// Registers the thirteen core type records in their order.
void RegisterCoreTypes(GameState &state);
