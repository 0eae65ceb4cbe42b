#include "engine/Evaluator/numberForm.h"
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/callStackItemLoops.h"
#include "engine/Evaluator/coreBuiltins.h"
#include "engine/Evaluator/coreFlowCallbacks.h"
#include "engine/Evaluator/coreFlowFrames.h"
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameFunctions.h"
#include <algorithm>
#include <cstdint>
#include <new>

namespace
{
// Bodies nested in bodies at most.
constexpr int MaxBodyNesting = 32;

// What the machine charges the budget for a frame of the form, as an upper
// bound: the frame, a number object for each of its values and for its
// argument, and room for what a frame's begin and a fused if take for a
// while (the pair of an "else", a few hundred bytes at most).
constexpr long long FrameCharge(int height)
{
  return BlockCost(sizeof(CallStackItemData)) + BlockCost(sizeof(GameDataScalar)) * (height + 1) + 512;
}

// The number kernels the engine runs: those that never record an error,
// and those that record one only for a zero right operand.
bool TakesArith(const ScalarPairKernel &kernel, bool &zeroFails)
{
  zeroFails = kernel.number == ScalarDivideKernel.number || kernel.number == ScalarRemainderKernel.number;
  return zeroFails || kernel.number == ScalarPlusKernel.number || kernel.number == ScalarMinusKernel.number ||
         kernel.number == ScalarTimesKernel.number || kernel.number == ScalarPowerKernel.number ||
         kernel.number == ScalarMinKernel.number || kernel.number == ScalarMaxKernel.number;
}

// The function kernels the engine runs: all that work on a number alone
// (not the random numbers, which move the engine's random sequence).
bool TakesUnary(const ScalarKernel &kernel)
{
  const ScalarKernel *const taken[] = {
    &ScalarSinKernel,  &ScalarCosKernel,   &ScalarTanKernel,  &ScalarAsinKernel,  &ScalarAcosKernel,
    &ScalarAtanKernel, &ScalarDegKernel,   &ScalarRadKernel,  &ScalarLogKernel,   &ScalarLnKernel,
    &ScalarExpKernel,  &ScalarSqrtKernel,  &ScalarAbsKernel,  &ScalarFloorKernel, &ScalarCeilKernel,
    &ScalarRoundKernel, &ScalarFiniteKernel, &ScalarNegateKernel,
  };
  for (const ScalarKernel *k : taken)
    if (kernel.number == k->number && kernel.truth == k->truth) return true;
  return false;
}

// Whether instruction i is "for" on a string.
bool IsForName(const CompiledCode &code, int i)
{
  if (i >= code.Size() || code.Kind(i) != InstructionKind::Function) return false;
  const GameFunction *row = code.Function(i)->Choose(GameString);
  return row && row->_callback->Function() == FlowForString;
}

// 0, 1, 2 where instruction i is "from", "to", "step" on a loop's header and
// a number; -1 otherwise.
int ForField(const CompiledCode &code, int i)
{
  if (i >= code.Size() || code.Kind(i) != InstructionKind::Operator) return -1;
  const GameOperator *row = code.Operator(i)->Choose(GameFor, GameScalar);
  const GameOperatorCallback f = row ? row->_callback->Function() : nullptr;
  return f == FlowFrom ? 0 : f == FlowTo ? 1 : f == FlowStep ? 2 : -1;
}

// Whether instruction i is "do" on a loop's header and a code.
bool IsForDo(const CompiledCode &code, int i)
{
  if (code.Kind(i) != InstructionKind::Operator) return false;
  const GameOperator *row = code.Operator(i)->Choose(GameFor, GameCode);
  return row && row->_callback->Function() == FlowForDo;
}

// What the machine charges for a counted loop, as an upper bound: its header
// (made by "for", its name copied in lower case), and its frame with the
// variable's number (a second one where a pass's value holds the first).
constexpr long long LoopCharge =
  BlockCost(sizeof(CallStackItemForBASIC)) + 2 * BlockCost(sizeof(GameDataScalar)) + 512;

bool IsOperatorRun(const CompiledCode &code, int i, CodeOperandRuns::Run CodeOperandRuns::*runs,
                   const InPlaceKernel &kernel)
{
  return i < code.Size() && code.Kind(i) == InstructionKind::Operator &&
         code.Operator(i)->CodeRuns().*runs == kernel.run;
}

bool IsIf(const GameFunctionGroup &group)
{
  const BoolKernel *kernel = group.BoolArg();
  return kernel && kernel->value == FlowIfKernel.value;
}

// The fused if at instruction i, as RunIfThen takes it: its bodies and the
// index of its "then"; false when the instructions are no such if.
bool FusedIf(const CompiledCode &code, int i, GameDataCode *&thenCode, GameDataCode *&elseCode, int &then)
{
  if (!IsIf(*code.Function(i)) || i + 2 >= code.Size() ||
      code.Kind(i + 1) != InstructionKind::Const || !(thenCode = CodeArg(code.Constant(i + 1))))
    return false;
  then = i + 2;
  elseCode = nullptr;
  if (code.Kind(then) == InstructionKind::Operator) return IsOperatorRun(code, then, &CodeOperandRuns::ifCode, FlowThenCodeKernel);
  if (code.Kind(then) != InstructionKind::Const || !(elseCode = CodeArg(code.Constant(then)))) return false;
  const int pairs = then + 1;
  then = pairs + 1;
  return IsOperatorRun(code, pairs, &CodeOperandRuns::codeCode, FlowElseKernel) &&
         IsOperatorRun(code, then, &CodeOperandRuns::ifArray, FlowThenArrayKernel);
}

class FormBuilder
{
  NumberForm &_form;
  int _peak = 1; // the most values of the call
  bool _openFor = false; // a loop's header is being made: no other may begin

  // The op of an operator on two numbers; false for other operators.
  static bool NumberOperator(const GameOperatorGroup &group, NumberOp &op, bool constOperand)
  {
    const ScalarPairKernel *kernel = group.ScalarPair();
    if (!kernel) return false;
    if (kernel->truth)
    {
      op.kind = constOperand ? NumberOpKind::CompareConst : NumberOpKind::Compare;
      op.compare = kernel->truth;
      return true;
    }
    if (!TakesArith(*kernel, op.zeroFails)) return false;
    op.kind = constOperand ? NumberOpKind::ArithConst : NumberOpKind::Arith;
    op.arith = kernel->number;
    return true;
  }

  // The op of instruction i of code, whose frame has h values; false for
  // an instruction outside the subset. A constant operand takes its
  // operator too (i moves on to it).
  static bool Op(const CompiledCode &code, const UnwatchedStep *steps, int &i, int h, NumberOp &op)
  {
    op.index = i;
    op.code = &code;
    switch (code.Kind(i))
    {
    case InstructionKind::Const:
    {
      const GameValue &value = code.Constant(i);
      if (GameDataScalar *number = PlainScalar(value))
      {
        op.number = number->Value();
        // A constant operand goes with its operator, the next instruction.
        if (steps[i] == UnwatchedStep::ConstOperand && ForField(code, i + 1) < 0)
        {
          op.index = ++i;
          return h >= 1 && NumberOperator(*code.Operator(i), op, true);
        }
        op.kind = NumberOpKind::Number;
        op.object = number;
      }
      else if (GameDataBool *truth = PlainBool(value))
      {
        op.kind = NumberOpKind::Bool;
        op.truth = truth->GameDataBool::GetBool();
        op.object = truth;
      }
      else if (GameDataCode *body = CodeArg(value))
      {
        op.kind = NumberOpKind::Code;
        op.object = body;
      }
      else return false;
      return true;
    }
    case InstructionKind::Function:
    {
      const ScalarKernel *kernel = code.Function(i)->ScalarArg();
      if (h < 1 || !kernel || !TakesUnary(*kernel)) return false;
      op.kind = kernel->truth ? NumberOpKind::UnaryCompare : NumberOpKind::Unary;
      if (kernel->truth) op.unaryCompare = kernel->truth;
      else op.unary = kernel->number;
      return true;
    }
    case InstructionKind::Variable:
      op.name = &code.Name(i);
      op.kind = op.name == ArgumentsName.GetRef() ? NumberOpKind::This : NumberOpKind::Name;
      return true;
    case InstructionKind::Operator:
    {
      const GameOperatorGroup &group = *code.Operator(i);
      if (h < 2) return false;
      if (group.CodeRuns().numberCode != FlowCallWithArgsKernel.run) return NumberOperator(group, op, false);
      op.kind = NumberOpKind::Call;
      return true;
    }
    case InstructionKind::Assignment:
      // A global name, assigned as the statement's one value.
      op.name = &code.Name(i);
      op.kind = NumberOpKind::Assign;
      op.ofConstant = code.Flags(i) & AssignOfConstant;
      return h == 1 && !(code.Flags(i) & AssignLocal) && !op.name->IsLocal();
    default: return false;
    }
  }

  // The change an op makes to the values.
  static int Change(NumberOpKind kind)
  {
    switch (kind)
    {
    case NumberOpKind::Number:
    case NumberOpKind::Bool:
    case NumberOpKind::Code:
    case NumberOpKind::This:
    case NumberOpKind::Name: return 1;
    case NumberOpKind::ForName: return 1;
    case NumberOpKind::Arith:
    case NumberOpKind::Compare:
    case NumberOpKind::Call:
    case NumberOpKind::Assign:
    case NumberOpKind::ForField:
    case NumberOpKind::Loop: return -1;
    default: return 0;
    }
  }

  // Appends the if at instruction i of code, whose condition is the h-th
  // value of a frame whose values begin at base, with its bodies.
  bool If(const CompiledCode &code, int &i, int nesting, int base, int h)
  {
    GameDataCode *thenCode, *elseCode;
    int then;
    if (h < 1 || nesting >= MaxBodyNesting || !FusedIf(code, i, thenCode, elseCode, then)) return false;
    const size_t at = _form.ops.size();
    NumberOp op;
    op.kind = NumberOpKind::If;
    op.index = then;
    op.code = &code;
    _form.ops.push_back(op);
    // The bodies' values begin at the condition's place.
    const InstructionRef opener(&code, then);
    int thenFrame, elseFrame = -1;
    if (!Body(thenCode->GetCode().Code(), nesting, base + h - 1, opener, thenFrame)) return false;
    const size_t thenEnd = _form.ops.size() - 1;
    const int elseAt = static_cast<int>(_form.ops.size());
    if (elseCode && !Body(elseCode->GetCode().Code(), nesting, base + h - 1, opener, elseFrame)) return false;
    const int after = static_cast<int>(_form.ops.size());
    NumberOp &made = _form.ops[at];
    made.frame = thenFrame;
    made.elseFrame = elseFrame;
    made.elseAt = elseAt;
    made.after = after;
    _form.ops[thenEnd].after = after;
    if (elseCode) _form.ops.back().after = after;
    i = then;
    return true;
  }

  // Appends a body whose values begin at base, begun by the instruction
  // opener, and its end (of kind endKind).
  bool Body(const CompiledCode *body, int nesting, int base, InstructionRef opener, int &frame,
            NumberOpKind endKind = NumberOpKind::EndBody)
  {
    NumberOp end;
    end.kind = endKind;
    size_t last;
    if (!Frame(body, nesting + 1, base, frame, last)) return false;
    end.frame = frame;
    end.code = opener.code;
    end.index = opener.index;
    // An empty pass leaves the running instruction as "do" left it.
    end.keepLast = endKind == NumberOpKind::EndPass;
    if (last != NoOp)
    {
      const NumberOp &op = _form.ops[last];
      end.keepLast = LeavesTheRunningInstruction(op.kind);
      end.code = op.code;
      end.index = op.index;
    }
    _form.ops.push_back(end);
    return true;
  }

  // Appends the op 'for "name"' of instructions i (the name) and i + 1.
  bool ForName(const CompiledCode &code, int i)
  {
    const GameData *text = code.Constant(i).GetData();
    if (_openFor || !text || &typeid(*text) != &typeid(GameDataString)) return false;
    std::string name;
    if (!LoopVariableName(static_cast<const GameDataString *>(text)->GetString().Data(), name)) return false;
    NumberOp op;
    op.kind = NumberOpKind::ForName;
    op.code = &code;
    op.index = i + 1;
    op.field = static_cast<int>(_form.loopNames.size());
    _form.loopNames.push_back(std::move(name));
    _form.ops.push_back(op);
    _openFor = true;
    return true;
  }

  // Appends the loop that "do" at instruction i of code (null: the code
  // run as a loop's body, whose "do" the machine ran) begins, with body,
  // on the header and the body's code, the top two of a frame's h values
  // that begin at base; and its body.
  bool Loop(const CompiledCode *code, int i, const CompiledCode *body, int nesting, int base, int h)
  {
    if (h < 2 || nesting >= MaxBodyNesting) return false;
    _openFor = false;
    const size_t at = _form.ops.size();
    NumberOp op;
    op.kind = NumberOpKind::Loop;
    op.code = code;
    op.index = i;
    _form.ops.push_back(op);
    // The loop's frame and its passes' begin at the header's place.
    const int slot = base + h - 2;
    const int loopFrame = static_cast<int>(_form.frames.size());
    _form.frames.push_back(NumberFrame{1, LoopCharge});
    int bodyFrame;
    if (!Body(body, nesting, slot, InstructionRef(code, i), bodyFrame, NumberOpKind::EndPass)) return false;
    const int after = static_cast<int>(_form.ops.size());
    NumberOp &made = _form.ops[at];
    made.frame = bodyFrame;
    made.loopFrame = loopFrame;
    made.after = after;
    NumberOp &end = _form.ops.back();
    end.loopFrame = loopFrame;
    end.elseAt = static_cast<int>(at) + 1;
    end.after = after;
    return true;
  }

public:
  static constexpr size_t NoOp = SIZE_MAX;
  // Whether the running instruction after an op is what the op ran last
  // (a callee's, a body's).
  static bool LeavesTheRunningInstruction(NumberOpKind kind)
  {
    return kind == NumberOpKind::Call || kind == NumberOpKind::If || kind == NumberOpKind::Loop;
  }

  explicit FormBuilder(NumberForm &form) : _form(form) {}

  // Appends the ops of code run as the body of a loop that the machine
  // began: the loop on the header and the body's code, the first two values.
  bool LoopEntry(const CompiledCode &code)
  {
    _peak = 2;
    if (!Loop(nullptr, 0, &code, 0, 0, 2)) return false;
    NumberOp end;
    end.kind = NumberOpKind::End;
    _form.ops.push_back(end);
    return true;
  }

  // Appends the ops of a frame of code (null: empty) whose values begin at
  // base in its call's: its index in frame, and its own last op in last
  // (NoOp: none). False when an instruction lies outside the subset. The
  // values are counted as the unwatched run loop holds them (a constant
  // operand is never pushed), from the code's steps.
  bool Frame(const CompiledCode *code, int nesting, int base, int &frame, size_t &last)
  {
    const UnwatchedStep *steps = code ? code->Steps() : nullptr;
    if (code && !steps) return false;
    int h = 1; // the place the frame's result takes, empty at first
    int height = 1;
    last = NoOp;
    const int size = code ? code->Size() : 0;
    for (int i = 0; i < size; ++i)
    {
      if (code->Kind(i) == InstructionKind::Function && IsIf(*code->Function(i)))
      {
        last = _form.ops.size();
        if (!If(*code, i, nesting, base, h)) return false;
        continue;
      }
      if (code->Kind(i) == InstructionKind::Const && IsForName(*code, i + 1))
      {
        last = _form.ops.size();
        if (!ForName(*code, i)) return false;
        ++i;
        height = std::max(height, ++h);
        if ((_peak = std::max(_peak, base + h)) > NumberFrameValues) return false;
        continue;
      }
      if (code->Kind(i) == InstructionKind::Operator && IsForDo(*code, i))
      {
        // The body is the code constant just before.
        const GameDataCode *body = code->Kind(i - 1) == InstructionKind::Const ? CodeArg(code->Constant(i - 1)) : nullptr;
        last = _form.ops.size();
        if (!body || _form.ops.empty() || _form.ops.back().kind != NumberOpKind::Code ||
            !Loop(code, i, body->GetCode().Code(), nesting, base, h))
          return false;
        --h;
        continue;
      }
      NumberOp op;
      if (const int field = ForField(*code, i); field >= 0)
      {
        if (h < 2) return false;
        op.kind = NumberOpKind::ForField;
        op.field = field;
        op.index = i;
        op.code = code;
        h += Change(op.kind);
      }
      else if (code->Kind(i) == InstructionKind::NewExpression)
      {
        if (h > 1) return false;
        op.kind = NumberOpKind::Boundary;
        op.index = i;
        op.code = code;
        op.base = base;
        h = 0;
      }
      else
      {
        if (!Op(*code, steps, i, h, op)) return false;
        h += Change(op.kind);
        height = std::max(height, h);
        _peak = std::max(_peak, base + h);
        if (_peak > NumberFrameValues) return false;
      }
      last = _form.ops.size();
      _form.ops.push_back(op);
    }
    // A frame whose last statement left no value gives nothing, as the
    // machine pushes nothing for it.
    if (h == 0)
    {
      NumberOp nothing;
      nothing.kind = NumberOpKind::Nothing;
      _form.ops.push_back(nothing);
      h = 1;
    }
    // The frame leaves exactly its result in its place.
    if (h != 1) return false;
    frame = static_cast<int>(_form.frames.size());
    _form.frames.push_back(NumberFrame{height, FrameCharge(height)});
    return true;
  }
};

// The form of code outside the subset, shared by all such codes.
NumberForm *MakeNotPlain()
{
  static NumberForm notPlain;
  notPlain.plain = false;
  return &notPlain;
}
const NumberForm *const NotPlain = MakeNotPlain();
} // namespace

const long long ForSpecCharge = BlockCost(sizeof(GameDataForClass)) + 256;

bool LoopVariableName(const char *text, std::string &name)
{
  name = text;
  for (char &c : name)
  {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name.size() >= 2 && name[0] == '_' && name != ArgumentsName->Text().Data();
}

const NumberForm *NumberFormOf(const CompiledCode &code)
{
  if (const NumberForm *kept = code.KeptNumberForm()) return kept->plain ? kept : nullptr;
  // The form is kept beside the steps: without them there is none.
  if (!code.Steps()) return nullptr;
  NumberForm *made = nullptr;
  try
  {
    made = new NumberForm();
    size_t last;
    if (FormBuilder(*made).Frame(&code, 0, 0, made->top, last))
    {
      NumberOp end;
      end.kind = NumberOpKind::End;
      made->ops.push_back(end);
      made->empty = last == FormBuilder::NoOp;
      if (!made->empty)
      {
        const NumberOp &op = made->ops[last];
        made->keepLast = FormBuilder::LeavesTheRunningInstruction(op.kind);
        made->last = InstructionRef(op.code, op.index);
      }
      // The same code run as a loop's body, where a loop begins it.
      const size_t loopAt = made->ops.size(), frames = made->frames.size();
      if (FormBuilder(*made).LoopEntry(code)) made->loopAt = static_cast<int>(loopAt);
      else
      {
        made->ops.resize(loopAt);
        made->frames.resize(frames);
      }
    }
    else
    {
      delete made;
      made = nullptr;
    }
  }
  catch (const std::bad_alloc &)
  {
    // Tried again the next time.
    delete made;
    return nullptr;
  }
  const NumberForm *kept = code.KeepNumberForm(made ? made : NotPlain);
  return kept && kept->plain ? kept : nullptr;
}

void DropNumberForm(const NumberForm *form)
{
  if (form != NotPlain) delete form;
}
