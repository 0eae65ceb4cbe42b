#include "engine/Evaluator/numberForm.h"
#include "engine/Evaluator/callStackItem.h"
#include "engine/Evaluator/coreBuiltins.h"
#include "engine/Evaluator/coreFlowCallbacks.h"
#include "engine/Evaluator/coreFlowFrames.h"
#include "engine/Evaluator/gameData.h"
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
        if (steps[i] == UnwatchedStep::ConstOperand)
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
    case NumberOpKind::Arith:
    case NumberOpKind::Compare:
    case NumberOpKind::Call: return -1;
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
    if (!Body(thenCode, nesting, base + h - 1, opener, thenFrame)) return false;
    const size_t thenEnd = _form.ops.size() - 1;
    const int elseAt = static_cast<int>(_form.ops.size());
    if (elseCode && !Body(elseCode, nesting, base + h - 1, opener, elseFrame)) return false;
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
  // opener, and its end.
  bool Body(const GameDataCode *body, int nesting, int base, InstructionRef opener, int &frame)
  {
    NumberOp end;
    end.kind = NumberOpKind::EndBody;
    size_t last;
    if (!Frame(body->GetCode().Code(), nesting + 1, base, frame, last)) return false;
    end.frame = frame;
    end.code = opener.code;
    end.index = opener.index;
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

public:
  static constexpr size_t NoOp = SIZE_MAX;
  // Whether the running instruction after an op is what the op ran last
  // (a callee's, a body's).
  static bool LeavesTheRunningInstruction(NumberOpKind kind)
  {
    return kind == NumberOpKind::Call || kind == NumberOpKind::If;
  }

  explicit FormBuilder(NumberForm &form) : _form(form) {}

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
      NumberOp op;
      if (code->Kind(i) == InstructionKind::NewExpression)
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
