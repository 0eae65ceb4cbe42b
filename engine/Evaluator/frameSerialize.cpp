/*
 * Saves and loads a script machine: its frames, its value stack and its break and exception state.
 * The same Serialize methods serve both directions and return 0 or an error code.
 * VMContext::Serialize makes its machine the current one, handles the frames, then the values, and
 * last checks the frames' stack indices against those values. A frame class serializes its base
 * class first and then its own members. Loading takes two passes: the first creates and fills the
 * frames, the second walks the same frames again and binds namespaces.
 */
#include "engine/Evaluator/frameSerialize.h"
#include "engine/Evaluator/callStackItemLoops.h"
#include "engine/Evaluator/gameSerialize.h"
#include "engine/Evaluator/gameState.h"
#include "engine/Evaluator/vmContext.h"
#include "essentials/appFrame.h"

namespace
{
// Phases and instruction pointers are range-checked as they are loaded. A
// phase is saved as its number.
template <class Phase>
int SerializePhase(ParamArchive &ar, Phase &member, Phase last)
{
  // The saved number is the enumerator's value, so renumbering the phases changes what existing
  // saves mean.
  int phase = member;
  ARCHIVE_CALL(ar.Serialize("phase", phase, 1));
  member = static_cast<Phase>(phase);
  // The argument last is the highest phase of the frame's class and is itself allowed. A phase
  // added after it has to replace it in the caller, or saves in that phase fail to load.
  return CheckLoadedRange(ar, "phase", phase, 0, last);
}

// A missing code block counts as zero instructions, which leaves 0 as the one valid instruction
// pointer.
int InstructionCount(const GameDataCode *code) { return code ? code->GetCode().Size() : 0; }

// The machine a frame belongs to while it is saved or loaded.
VMContext *ArchiveMachine(ParamArchive &ar)
{
  // Frames find their machine through the state, so this works only while CurrentMachine has made
  // that machine the current one.
  GameState *state = ArchiveState(ar, 3393);
  return state ? state->GetVMContext() : nullptr;
}
} // namespace

// Reads just what is needed to construct the frame; its members are filled afterwards by its own
// Serialize. A parent of -1 stands for no frame below.
CallStackItem *CreateCallStackItemFromArchive(ParamArchive &ar)
{
  GameState *state = ArchiveState(ar, 3393);
  if (!state) return nullptr;
  RString typeName;
  int parent = -1;
  if (ar.Serialize("typeName", typeName, 1) != 0 || ar.Serialize("parent", parent, 1) != 0) return nullptr;
  return state->CreateCallStackItem(typeName, parent);
}

int CallStackItem::Serialize(ParamArchive &ar)
{
  VMContext *vm = ArchiveMachine(ar);
  if (!vm) return ParamArchive::StructureCode();
  if (ar.IsSaving())
  {
    RString typeName = GetTypeName();
    int parent = -1;
    // The parent is the index of the frame directly below: the frame at index 3 saves 2, and the
    // bottom frame saves -1.
    for (int i = 0; i < vm->_callStack.Size(); ++i)
      if (vm->_callStack[i] == this) parent = i - 1;
    ARCHIVE_CALL(ar.Serialize("typeName", typeName, 1));
    ARCHIVE_CALL(ar.Serialize("parent", parent, 1));
  }
  ARCHIVE_CALL(SerializeVarSpace(ar, _vars));
  ARCHIVE_CALL(ar.Serialize("debugName", _debugName, 1, "Frame"));
  ARCHIVE_CALL(ar.Serialize("stackBottom", _stackBottom, 1));
  ARCHIVE_CALL(ar.Serialize("stackLast", _stackLast, 1));
  ARCHIVE_CALL(ar.Serialize("scopeName", _scopeName, 1));
  // The value stack is loaded after the frames; the machine checks both
  // stack indices against it then.
  ARCHIVE_CALL(CheckLoadedRange(ar, "stackBottom", _stackBottom, 0, 0x7fffffff));
  ARCHIVE_CALL(CheckLoadedRange(ar, "stackLast", _stackLast, 0, 0x7fffffff));
  return 0;
}

int CallStackItemSimple::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CallStackItem::Serialize(ar));
  ARCHIVE_CALL(ar.Serialize("ip", _ip, 1));
  ARCHIVE_CALL(ar.Serialize("content", _content, 1));
  ARCHIVE_CALL(ar.Serialize("multiple", _multiple, 1));
  // Saving ends here with the source text written, and pass 2 has nothing to add, since pass 1 has
  // already compiled the text.
  if (ar.IsSaving() || ar.GetPass() != 1) return 0;
  // The instructions come from the source text again.
  GameState *state = ArchiveState(ar, 3393);
  if (!state) return ParamArchive::StructureCode();
  _instructions.Clear();
  _list = &_instructions;
  SourceDocPos pos(_content);
  if (_multiple) state->CompileMultiple(_content, pos, _instructions, false, state->GetGlobalVariables());
  else state->Compile(_content, pos, _instructions, state->GetGlobalVariables());
  // The check has to wait for the compile, which gives the instruction count. With 5 instructions,
  // 0 to 5 are accepted, 5 being the position after the last one.
  return CheckLoadedRange(ar, "ip", _ip, 0, _instructions.Size());
}

int CallStackItemData::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CallStackItem::Serialize(ar));
  ARCHIVE_CALL(SerializeGameCode(ar, "code", _code));
  ARCHIVE_CALL(ar.Serialize("ip", _ip, 1));
  return CheckLoadedRange(ar, "ip", _ip, 0, InstructionCount(_code));
}

int CallStackItemWith::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CallStackItemData::Serialize(ar));
  ARCHIVE_CALL(SerializeGameNamespace(ar, "namespace", _namespace));
  // Binding waits for pass 2, which visits the frames from the bottom up. With nested frames for A
  // and then B, A's frame remembers the namespace current before it and B's frame remembers A. The
  // _bound flag keeps a frame from binding twice and so losing the namespace it has to restore.
  if (!ar.IsSaving() && ar.GetPass() == 2 && !_bound)
  {
    // Bound as the frame's constructor binds it.
    _previousNamespace = _state->SetGlobalVariables(_namespace);
    _bound = true;
  }
  return 0;
}

int CallStackItemSwitch::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CallStackItem::Serialize(ar));
  ARCHIVE_CALL(SerializeGameValue(ar, "switch", _switch, 1));
  ARCHIVE_CALL(SerializeGameCode(ar, "code", _code));
  return SerializePhase(ar, _phase, InCase);
}

int CallStackItemTry::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CallStackItem::Serialize(ar));
  ARCHIVE_CALL(SerializeGameCode(ar, "tryCode", _tryCode));
  ARCHIVE_CALL(SerializeGameCode(ar, "catchCode", _catchCode));
  return SerializePhase(ar, _phase, InCatch);
}

int CallStackItemExitWith::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CallStackItem::Serialize(ar));
  ARCHIVE_CALL(SerializeGameCode(ar, "code", _code));
  return SerializePhase(ar, _phase, InBody);
}

int CallStackItemWaitUntil::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CallStackItem::Serialize(ar));
  ARCHIVE_CALL(SerializeGameCode(ar, "condition", _condition));
  return SerializePhase(ar, _phase, InCondition);
}

namespace
{
// The frames: "items" and one "Item%d" per frame, bottom frame first. A
// loaded frame is created on the machine at once, so that the next frame
// finds its parent by index.
int SerializeCallStack(ParamArchive &ar, VMContext &vm)
{
  ParamArchive arCls;
  int n = vm._callStack.Size();
  if (ar.IsSaving())
  {
    // An empty call stack writes no section at all, so a missing section loads as an empty stack
    // in pass 1.
    if (n == 0) return 0;
    ar.OpenSubArchive("callStack", arCls);
    ARCHIVE_CALL(arCls.Serialize("items", n, 1));
  }
  else
  {
    if (!ar.OpenSubArchive("callStack", arCls))
    {
      // In pass 2 a missing section is an error only if pass 1 made frames, because both passes
      // must see the same tree.
      if (ar.GetPass() != 2 || n == 0)
      {
        if (ar.GetPass() != 2) vm._callStack.Clear();
        return 0;
      }
      ar.OnError(ParamArchive::NotFoundCode(), "callStack");
      return ParamArchive::NotFoundCode();
    }
    // Pass 2 walks the frames that pass 1 made.
    if (ar.GetPass() != 2)
    {
      ARCHIVE_CALL(arCls.Serialize("items", n, 1));
      // The "items" entry is itself one of the entries, hence the minus one: a section of 4
      // entries can hold at most 3 frames. This bounds the count before the loop relies on it.
      ARCHIVE_CALL(CheckLoadedRange(arCls, "items", n, 0, arCls.GetEntryCount() - 1));
      vm._callStack.Clear();
    }
  }
  for (int i = 0; i < n; ++i)
  {
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "Item%d", i);
    ParamArchive arItem;
    if (!arCls.OpenSubArchive(buffer, arItem, true))
    {
      arCls.OnError(ParamArchive::NotFoundCode(), buffer);
      return ParamArchive::NotFoundCode();
    }
    if (!ar.IsSaving() && ar.GetPass() != 2)
    {
      // Only pass 1 creates frames. Since the stack was cleared and each turn adds one frame, Item
      // number i always lands at index i, where the call below and pass 2 look for it.
      Ref<CallStackItem> frame(CreateCallStackItemFromArchive(arItem));
      if (!frame)
      {
        // A frame that cannot be made fails the load instead of leaving a gap.
        arItem.OnError(ParamArchive::StructureCode(), "typeName");
        return ParamArchive::StructureCode();
      }
      vm._callStack.Add(frame);
    }
    if (int err = vm._callStack[i]->Serialize(arItem))
    {
      ParamArchive::ReportStatementError("value->Serialize(arRef)");
      return err;
    }
    arCls.CloseSubArchive(arItem);
  }
  ar.CloseSubArchive(arCls);
  return 0;
}

int SerializeStack(ParamArchive &ar, VMContext &vm)
{
  // The value stack travels as an ordinary array of values. Pass 1 replaces the machine's stack
  // with the loaded items; pass 2 walks the items again but leaves the stack as it is.
  GameArrayType items;
  for (const GameValue &value : vm._stack) items.Add(value);
  ARCHIVE_CALL(SerializeGameArrayItems(ar, "stack", items, 1));
  if (ar.IsSaving() || ar.GetPass() == 2) return 0;
  vm._stack.Clear();
  for (const GameValue &value : items) vm._stack.Add(value);
  return 0;
}

// The loaded frames can run on the loaded value stack: each frame's values
// lie above those of the frame below it and within the stack, its mark
// (where a break leaves its value) lies at or above its base, and the top
// frame finds the values its phase reads.
int CheckFrameIndices(ParamArchive &ar, VMContext &vm)
{
  int size = vm._stack.Size();
  int below = 0;
  for (int i = 0; i < vm._callStack.Size(); ++i)
  {
    const CallStackItem &frame = *vm._callStack[i];
    int base = frame._stackBottom;
    // Only the top frame must find its values at once. With 5 values on the stack and a top frame
    // that needs 2, its base may be at most 3, while a lower frame's may be up to 5. If the stack
    // holds fewer values than needed, the limit turns negative and no base passes.
    long long last = i + 1 == vm._callStack.Size() ? size - frame.ValuesNeeded() : size;
    ARCHIVE_CALL(CheckLoadedRange(ar, "stackBottom", base, below, last));
    ARCHIVE_CALL(CheckLoadedRange(ar, "stackLast", frame._stackLast, base, size + 1LL));
    // The next frame may start at this base but not below it, which keeps the bases in ascending
    // order.
    below = base;
  }
  return 0;
}

// Makes the machine the state's current one while its frames are handled.
struct CurrentMachine
{
  GameState &state;
  VMContext *previous;
  CurrentMachine(GameState &s, VMContext &vm) : state(s), previous(s.SetVMContext(&vm, &vm._lastInstruction)) {}
  // Restoring in the destructor covers the early returns on errors too. Without a previous machine
  // the instruction position is set to null as well.
  ~CurrentMachine() { state.SetVMContext(previous, previous ? &previous->_lastInstruction : nullptr); }
};
} // namespace

int VMContext::Serialize(ParamArchive &ar)
{
  GameState *state = ArchiveState(ar, 3393);
  if (!state) return ParamArchive::StructureCode();
  // This comes before any frame is handled, because creating and serializing frames asks the state
  // for its current machine.
  CurrentMachine current(*state, *this);
  if (!ar.IsSaving()) HoldCurrent(); // the load replaces the frames
  ARCHIVE_CALL(ar.Serialize("doc", _doc, 1));
  SourceDocPos last = _lastInstruction;
  ARCHIVE_CALL(ar.Serialize("lastInstruction", last, 1));
  if (!ar.IsSaving()) _lastInstruction = InstructionPosition(last);
  ARCHIVE_CALL(SerializeCallStack(ar, *this));
  ARCHIVE_CALL(SerializeStack(ar, *this));
  // Needs both the frames and the value stack in place, so it cannot move above either of them.
  ARCHIVE_CALL(CheckFrameIndices(ar, *this));
  ARCHIVE_CALL(ar.Serialize("canSuspend", _canSuspend, 1));
  ARCHIVE_CALL(ar.Serialize("localOnly", _localOnly, 1));
  ARCHIVE_CALL(ar.Serialize("exceptionThrown", _exceptionThrown, 1));
  ARCHIVE_CALL(ar.Serialize("break", _break, 1));
  ARCHIVE_CALL(ar.Serialize("breakOut", _breakOut, 1));
  ARCHIVE_CALL(ar.Serialize("breakScope", _breakScope, 1));
  ARCHIVE_CALL(SerializeGameValue(ar, "exceptionValue", _exceptionValue, 1));
  ARCHIVE_CALL(SerializeGameValue(ar, "breakValue", _breakValue, 1));
  if (!ar.IsSaving())
  {
    // The frames were replaced, so the pointer to the frame that ran before the load is dropped,
    // and with it the hold taken at the start.
    _current = nullptr;
    _currentHeld.Free();
  }
  return 0;
}

int LoadVMContext(GameState &state, VMContext &vm, ClassEntry *pass1Root, ClassEntry *pass2Root)
{
  {
    ParamArchiveLoadEntry ar(pass1Root, &state);
    if (int err = vm.Serialize(ar))
    {
      // No archive has taken over the second tree yet at this point, so it is deleted by hand when
      // pass 1 fails.
      delete pass2Root;
      return err;
    }
  }
  ParamArchiveLoadEntry ar(pass2Root, &state);
  ar.SetPass(2);
  return vm.Serialize(ar);
}

// --- loop frames

namespace
{
// An array member held as a value: anything but an array loads as empty.
int SerializeArrayValue(ParamArchive &ar, const char *key, GameValue &array)
{
  if (ar.IsSaving() && array.IsEmpty()) return 0;
  ParamArchive probe;
  // Looks for the key first, so that an array left out while saving loads as an empty value and
  // not as an error.
  if (!ar.IsSaving() && ar.GetPass() == 1 && !ar.OpenSubArchive(key, probe))
  {
    array = GameValue();
    return 0;
  }
  ARCHIVE_CALL(SerializeGameValue(ar, key, array, 1));
  // ItemCount calls GetArray on whatever is not empty, so a value of another type must not stay
  // here.
  if (!ar.IsSaving() && !(array.GetType() == GameArray)) array = GameValue();
  return 0;
}

int ItemCount(const GameValue &array) { return array.IsEmpty() ? 0 : array.GetArray().Size(); }
} // namespace

int CallStackItemRepeat::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CallStackItem::Serialize(ar));
  ARCHIVE_CALL(SerializeGameCode(ar, "condition", _condition));
  ARCHIVE_CALL(SerializeGameCode(ar, "statement", _statement));
  ARCHIVE_CALL(SerializePhase(ar, _phase, AfterBreak));
  ARCHIVE_CALL(ar.Serialize("iter", _iter, 1));
  // The upper bound is the largest int, so in effect this rejects negative counts.
  ARCHIVE_CALL(CheckLoadedRange(ar, "iter", _iter, 0, 0x7fffffff));
  ARCHIVE_CALL(ar.Serialize("maxIters", _maxIters, 1));
  return CheckLoadedRange(ar, "maxIters", _maxIters, 0, 0x7fffffff);
}

int CallStackItemArrayCount::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CallStackItem::Serialize(ar));
  ARCHIVE_CALL(SerializeGameCode(ar, "code", _code));
  ARCHIVE_CALL(SerializeArrayValue(ar, "array", _array));
  ARCHIVE_CALL(ar.Serialize("i", _i, 1));
  // The array is loaded before the index because its size is the limit. With 3 items, 0 to 3 pass,
  // 3 meaning that all items are done.
  ARCHIVE_CALL(CheckLoadedRange(ar, "i", _i, 0, ItemCount(_array)));
  ARCHIVE_CALL(ar.Serialize("result", _result, 1));
  ARCHIVE_CALL(ar.Serialize("breaked", _breaked, 1));
  return 0;
}

int CallStackItemArrayForEach::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CallStackItem::Serialize(ar));
  ARCHIVE_CALL(SerializeGameCode(ar, "code", _code));
  ARCHIVE_CALL(SerializeArrayValue(ar, "array", _array));
  ARCHIVE_CALL(ar.Serialize("i", _i, 1));
  ARCHIVE_CALL(CheckLoadedRange(ar, "i", _i, 0, ItemCount(_array)));
  ARCHIVE_CALL(ar.Serialize("breaked", _breaked, 1));
  return 0;
}

int CallStackItemForBASIC::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CallStackItem::Serialize(ar));
  ARCHIVE_CALL(ar.Serialize("varName", _varName, 1));
  ARCHIVE_CALL(ar.Serialize("varValue", _varValue, 1));
  ARCHIVE_CALL(ar.Serialize("to", _to, 1));
  ARCHIVE_CALL(ar.Serialize("step", _step, 1));
  ARCHIVE_CALL(SerializeGameCode(ar, "code", _code));
  ARCHIVE_CALL(ar.Serialize("passed", _passed, 1));
  ARCHIVE_CALL(ar.Serialize("breaked", _breaked, 1));
  return 0;
}

int CallStackItemForC::Serialize(ParamArchive &ar)
{
  ARCHIVE_CALL(CallStackItem::Serialize(ar));
  ARCHIVE_CALL(SerializeGameCode(ar, "init", _init));
  ARCHIVE_CALL(SerializeGameCode(ar, "condition", _condition));
  ARCHIVE_CALL(SerializeGameCode(ar, "update", _update));
  ARCHIVE_CALL(SerializeGameCode(ar, "code", _code));
  ARCHIVE_CALL(SerializePhase(ar, _phase, AfterBreak));
  ARCHIVE_CALL(ar.Serialize("ip", _ip, 1));
  // The instruction pointer belongs to the init code alone, so it is checked against that block
  // and not against the condition, update or body.
  return CheckLoadedRange(ar, "ip", _ip, 0, InstructionCount(_init));
}
