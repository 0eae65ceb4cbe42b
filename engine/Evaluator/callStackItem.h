#pragma once
#include "engine/Evaluator/evalContext.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameInstruction.h"
#include "engine/Evaluator/gameNamespace.h"
#include "engine/Evaluator/gameVariables.h"
#include "engine/Evaluator/sourceDoc.h"
#include "essentials/Containers/recycledBlocks.h"

class GameState;
class ParamArchive;
class VMContext;
class CallStackItem;
class CallStackItemData;

// Where a frame begins: the frame below it (not counted; null for the bottom
// frame), the scope under which its own scope hangs, the value-stack index at
// which its values begin (its stack base), and the engine.
struct FrameOrigin
{
  CallStackItem *parent;
  GameVarSpace *parentScope;
  int stackBottom;
  GameState &state;

  // A frame about to be pushed on the machine: the top frame and its scope
  // below it.
  static FrameOrigin OnTopOf(const VMContext &vm, int stackBottom, GameState &state);
  // The bottom frame of an evaluation: under the current local scope, with
  // its values from index 0.
  static FrameOrigin Bottom(GameState &state);
};

// One frame of the machine: a small state machine that hands out the next
// instruction of its code, pushes a sub-frame, or finishes.
class CallStackItem : public RefCountPlain, public IDebugScope
{
public:
  // Results of Execute.
  enum Result
  {
    Instruction = 0, // an instruction is given
    Pushed = 1,      // the frame pushed a sub-frame
    Finished = 2,    // the frame has finished
    Suspend = 3,     // the frame asks to suspend the run
  };

  CallStackItem *_parent; // not counted: valid while it lies below on the call stack
  GameVarSpace _vars;
  // The evaluation context over _vars that the machine begins while the
  // frame runs above the bottom one.
  FrameContext _context{&_vars};
  int _stackBottom;
  int _stackLast;
  RString _scopeName;
  RString _debugName;
  RString _debugFile;
  int _debugLine = 0;
  GameState *_engine; // for the debugger's expressions

  CallStackItem(const FrameOrigin &origin, const RString &debugName);
  CallStackItem(const CallStackItem &) = delete;
  CallStackItem &operator=(const CallStackItem &) = delete;

  virtual InstructionRef Execute(int &result, GameState &state, VMContext &vm) = 0;
  // The frame as a code frame whose Execute is CallStackItemData's, which
  // the machine then runs without the virtual call; else null.
  virtual CallStackItemData *AsCodeFrame() { return nullptr; }
  virtual bool OnException(GameState &, VMContext &) { return false; }
  virtual bool OnBreak(GameState &state, VMContext &vm);
  virtual RString GetTypeName() const = 0;
  // Saves or loads the frame (frameSerialize.cpp): the common keys, then the
  // kind's own. The machine being saved or loaded is the state's current one.
  virtual int Serialize(ParamArchive &ar);
  // The values the frame reads above its stack base when it runs next as
  // the top frame, in the phase it is in (a loaded machine is checked
  // against it).
  virtual int ValuesNeeded() const { return 0; }

  // Debugger view (debugScope.cpp).
  const char *GetName() const override { return _debugName.Data(); }
  int NVariables() const override;
  int GetVariables(const IDebugVariable **variables, int max) const override;
  IDebugValue *EvaluateExpression(const char *text) override;
  int GetSourcePosition(char *file, int length, int &line) const override;
  IDebugScope *GetParent() const override { return _parent; }
  virtual void SetBreakpoint(const Breakpoint &) {}
  virtual void RemoveBreakpoint(int) {}
  virtual void EnableBreakpoint(int, bool) {}
  // Called when the machine drops the frame from its call stack.
  virtual void OnPopped(GameState &) {}
  // The sub-frame that this frame pushed last (marked as a pass of it) has
  // run to its end. When the frame's next step would take its value and
  // push another sub-frame, and nothing else, it may take that step now and
  // restart the ended frame as the new one (Restart): true. False when it
  // has changed nothing; the machine then drops the ended frame as usual.
  virtual bool NextPassInPlace(GameState &, VMContext &, CallStackItemData &) { return false; }

  // Takes the name when the frame has none; true when it now carries it.
  bool SetScopeName(const RString &name);
  // Leaves the break value as the result of this frame's construct.
  void TakeBreakValue(GameState &state, VMContext &vm);
};

// Runs a text compiled into the frame itself, or a given instruction list;
// every evaluation makes one, so its storage is recycled.
class CallStackItemSimple : public CallStackItem, public Recycled<CallStackItemSimple>
{
public:
  using Recycled::operator new;
  using Recycled::operator delete;
  GameInstructionList _instructions;
  int _ip = 0;
  SourceDoc _content;
  bool _multiple = false;
  // The list the frame walks: its own, or the list of a code value that
  // outlives the frame.
  const GameInstructionList *_list = &_instructions;

  // Compiles the document: several statements when multiple, else one
  // expression.
  CallStackItemSimple(GameDataNamespace *globals, const FrameOrigin &origin, const RString &debugName,
                      const SourceDoc &doc, bool multiple);
  // Runs compiled instructions (shared, not compiled again).
  CallStackItemSimple(const FrameOrigin &origin, const RString &debugName, const SourceDoc &doc,
                      const GameInstructionList &code);
  // Runs a code value's instructions in place; the code must outlive the
  // frame (an evaluation of code drops its frames before it returns).
  CallStackItemSimple(const FrameOrigin &origin, const RString &debugName, const SourceDoc &doc,
                      const GameDataCode &code);
  explicit CallStackItemSimple(const FrameOrigin &origin);

  InstructionRef Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "simple"; }
  int Serialize(ParamArchive &ar) override;
  void SetBreakpoint(const Breakpoint &bp) override;
};

// Runs the instructions of a code value.
class CallStackItemData : public CallStackItem, public Recycled<CallStackItemData>
{
public:
  using Recycled::operator new;
  using Recycled::operator delete;
  Ref<GameDataCode> _code;
  int _ip = 0;
  // A pass of the loop below it, which may run its next pass in this frame
  // (not saved: a loaded frame ends as a fresh one).
  bool _loopPass = false;

  CallStackItemData(const FrameOrigin &origin, const RString &debugName, GameDataCode *code);
  explicit CallStackItemData(const FrameOrigin &origin);
  // As new CallStackItemData(origin, debugName, code), taking a frame kept
  // when an earlier one was dropped when there is one (a call, a then body:
  // frames come and go all the time). Inline: the kept frame is as its
  // constructor left it but for what is set here.
  static CallStackItemData *Make(const FrameOrigin &origin, const RString &debugName, GameDataCode *code)
  {
    CallStackItemData *frame = _kept;
    if (!frame) return MakeNew(origin, debugName, code);
    ChargeKept();
    return Reuse(frame, origin, debugName, code);
  }
  // Whether Make would take a kept frame.
  static bool HasKept() { return _kept != nullptr; }
  // What Make charges for a kept frame (a kept frame costs the budget what a
  // new one would); std::bad_alloc past the budget.
  static void ChargeKept()
  {
    if (!ChargeBlock(0, sizeof(CallStackItemData))) throw std::bad_alloc();
  }
  // Gives back what ChargeKept took, as a kept frame that goes gives it.
  static void ReleaseKept() { ChargeBlock(sizeof(CallStackItemData), 0); }
  // Make after ChargeKept, the frame charged already (a body whose frame is
  // made only once something needs it).
  static CallStackItemData *MakeCharged(const FrameOrigin &origin, const RString &debugName, GameDataCode *code)
  {
    CallStackItemData *frame = _kept;
    if (frame) return Reuse(frame, origin, debugName, code);
    // Made new, the frame charges itself.
    ReleaseKept();
    return MakeNew(origin, debugName, code);
  }
  // A frame of exactly this kind is kept for Make when nothing holds it any
  // more, as a fresh one; others are deleted.
  void OnUnused() const override;
  // Whether Make gave the frame: of exactly this kind, whose OnPopped does
  // nothing.
  bool IsKeptKind() const { return _keepable; }

  InstructionRef Execute(int &result, GameState &state, VMContext &vm) override { return Next(result, state, vm); }
  CallStackItemData *AsCodeFrame() override { return this; }
  // What Execute gives, inline for the machine's run loop.
  InstructionRef Next(int &result, GameState &state, VMContext &vm)
  {
    if (_code && _ip >= 0 && _ip < _code->GetCode().Size())
    {
      result = Instruction;
      return _code->GetCode()[_ip++];
    }
    return AfterCode(result, state, vm);
  }
  RString GetTypeName() const override { return "data"; }
  int Serialize(ParamArchive &ar) override;
  void SetBreakpoint(const Breakpoint &bp) override;
  // The frame has run its code to the end: a loop's pass starts the next
  // pass here, with its code from the first instruction, when nothing can
  // tell this from a fresh frame in a fresh context (true); else the frame
  // finishes.
  [[gnu::noinline]] bool NextPass(GameState &state, VMContext &vm);
  // Makes the frame what PushCodeFrame would push over the same parent
  // frame and scope: code from its first instruction, no variables, no
  // scope name (inline: a loop does it at every pass).
  void Restart(GameDataCode *code, int stackBottom, const RString &debugName)
  {
    if (_code.GetRef() != code) _code = code;
    _ip = 0;
    if (_vars._vars.Count() > 0) _vars.Reset();
    _stackBottom = stackBottom;
    _stackLast = stackBottom + 1;
    if (_scopeName.GetBody()) _scopeName.Free();
    AssignText(_debugName, debugName);
    AssignText(_debugFile, _parent->_debugFile);
    _debugLine = 0;
  }

private:
  // Frames kept by OnUnused, linked through _parent.
  static inline CallStackItemData *_kept = nullptr;
  static inline int _keptCount = 0;
  // Made by Make: exactly this kind, which OnUnused may keep.
  bool _keepable = false;

  // Make when no frame is kept.
  static CallStackItemData *MakeNew(const FrameOrigin &origin, const RString &debugName, GameDataCode *code);
  // Make with the kept frame, the first of the list, charged: the kept frame
  // is as its constructor left it but for what is set here.
  static CallStackItemData *Reuse(CallStackItemData *frame, const FrameOrigin &origin, const RString &debugName,
                                  GameDataCode *code)
  {
    _kept = static_cast<CallStackItemData *>(frame->_parent);
    --_keptCount;
    frame->_parent = origin.parent;
    frame->_vars._parent = origin.parentScope;
    frame->_stackBottom = origin.stackBottom;
    frame->_stackLast = origin.stackBottom + 1;
    // The debug names are the flow built-ins' constants: a kept frame mostly
    // has its name already. Its file is no text; only a debugger gives one.
    AssignText(frame->_debugName, debugName);
    if (origin.parent && origin.parent->_debugFile.GetBody()) frame->_debugFile = origin.parent->_debugFile;
    frame->_engine = &origin.state;
    frame->_code = code;
    return frame;
  }

  // Assigns the text unless the string holds it already (a pass of a loop
  // mostly finds its own).
  static void AssignText(RString &to, const RString &from)
  {
    if (to.GetBody() != from.GetBody()) to = from;
  }
  // Execute past the last instruction (or at a position outside the code).
  InstructionRef AfterCode(int &result, GameState &state, VMContext &vm)
  {
    if (NextPass(state, vm) && _code->GetCode().Size() > 0)
    {
      result = Instruction;
      return _code->GetCode()[_ip++];
    }
    // An empty code restarted finishes at once, as a fresh frame would.
    result = Finished;
    return nullptr;
  }
};

// Runs a code value with a namespace bound as the global one; the previous
// binding comes back when the frame leaves the call stack.
class CallStackItemWith : public CallStackItemData
{
public:
  GameState *_state;
  Ref<GameDataNamespace> _namespace;
  Ref<GameDataNamespace> _previousNamespace;
  bool _bound = false;

  CallStackItemWith(const FrameOrigin &origin, const RString &debugName, GameDataCode *code,
                    GameDataNamespace *ns);
  explicit CallStackItemWith(const FrameOrigin &origin);
  ~CallStackItemWith() override;

  RString GetTypeName() const override { return "with"; }
  int Serialize(ParamArchive &ar) override;
  void OnPopped(GameState &state) override { Unbind(state); }

private:
  void Unbind(GameState &state);
};

// The variable of a switch frame's own scope that holds its switch value,
// which the case built-ins read.
extern const Ref<VarName> SwitchVariableName;

class CallStackItemSwitch : public CallStackItem
{
public:
  // The sub-frame pushed last, whose end the next Execute takes up.
  enum Phase : int
  {
    Start = 0,   // nothing yet: the block runs next
    InBlock = 1, // the block, which chooses the case
    InCase = 2,  // the chosen case's code
  };

  GameValue _switch;
  Ref<GameDataCode> _code;
  Phase _phase = Start;

  CallStackItemSwitch(const FrameOrigin &origin, const GameValue &switchData, GameDataCode *block);
  explicit CallStackItemSwitch(const FrameOrigin &origin);

  InstructionRef Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "switch"; }
  int Serialize(ParamArchive &ar) override;
};

class CallStackItemTry : public CallStackItem
{
public:
  // The sub-frame pushed last, whose end the next Execute takes up.
  enum Phase : int
  {
    Start = 0,   // nothing yet: the try code runs next
    InTry = 1,   // the try code
    InCatch = 2, // the catch code, after an exception
  };

  Ref<GameDataCode> _tryCode;
  Ref<GameDataCode> _catchCode;
  Phase _phase = Start;

  CallStackItemTry(const FrameOrigin &origin, GameDataCode *tryCode, GameDataCode *catchCode);
  explicit CallStackItemTry(const FrameOrigin &origin);

  InstructionRef Execute(int &result, GameState &state, VMContext &vm) override;
  bool OnException(GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "try"; }
  int Serialize(ParamArchive &ar) override;
  int ValuesNeeded() const override { return _phase == Start ? 1 : 0; }
};

class CallStackItemExitWith : public CallStackItem
{
public:
  // The sub-frame pushed last, whose end the next Execute takes up.
  enum Phase : int
  {
    Start = 0,  // nothing yet: the body runs next
    InBody = 1, // the body, whose value leaves the enclosing frame
  };

  Ref<GameDataCode> _code;
  Phase _phase = Start;

  CallStackItemExitWith(const FrameOrigin &origin, GameDataCode *code);
  explicit CallStackItemExitWith(const FrameOrigin &origin);

  InstructionRef Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "exitWith"; }
  int Serialize(ParamArchive &ar) override;
  int ValuesNeeded() const override { return _phase == Start ? 1 : 0; }
};

class CallStackItemWaitUntil : public CallStackItem
{
public:
  // The sub-frame pushed last, whose end the next Execute takes up.
  enum Phase : int
  {
    Start = 0,       // nothing yet, or resumed after a suspension: the condition runs next
    InCondition = 1, // the condition
  };

  Ref<GameDataCode> _condition;
  Phase _phase = Start;

  CallStackItemWaitUntil(const FrameOrigin &origin, GameDataCode *condition);
  explicit CallStackItemWaitUntil(const FrameOrigin &origin);

  InstructionRef Execute(int &result, GameState &state, VMContext &vm) override;
  RString GetTypeName() const override { return "waitUntil"; }
  int Serialize(ParamArchive &ar) override;
  int ValuesNeeded() const override { return 1; }
};

// Pushes a "data" sub-frame running code on top of the machine's call
// stack, with the given stack base; returns it (null when refused). A base
// below the pushing frame's own or above the stack records GEN and is
// refused.
CallStackItemData *PushCodeFrame(GameState &state, VMContext &vm, GameDataCode *code, int stackBottom,
                                 const RString &debugName);
// Checks a finished sub-frame's values against base B: none pushes the
// empty value, one is normal, more records GEN. False after GEN.
bool CheckSubFrameStack(GameState &state, VMContext &vm, int base);
// Gives the breakpoint to the first instruction of the list that takes it.
void OfferBreakpoint(const GameInstructionList &list, const Breakpoint &bp);

// A record of the frame factory table: makes a frame kind for loading.
struct CallStackItemFactory
{
  using Create = CallStackItem *(*)(CallStackItem *parent, GameVarSpace *parentScope, GameState &state);
  Create _create;
  RString _kindName;
};

// The frame factory table, in its fixed order.
const AutoArray<CallStackItemFactory> &CallStackItemFactories();
