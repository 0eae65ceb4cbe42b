#pragma once
// The compact form of code that works on plain numbers and bools only, run
// by the number engine (numberRun.h) apart from the machine. A code's form
// is worked out the first time the engine meets the code and kept beside
// its steps (CompiledCode::KeepNumberForm); the then and else bodies of its
// fused ifs are part of it. Code with any other instruction has no form.
#include "engine/Evaluator/compiledCode.h"
#include <atomic>
#include <string>
#include <vector>

class GameData;
class GameDataCode;
class GameState;

enum class NumberOpKind : uint8_t
{
  Boundary, // a statement boundary: the statement's one value goes
  Number,   // a constant number
  Bool,     // a constant bool
  Code,     // a constant code
  This,     // the call's argument, "_this"
  Name,     // any other name, read from the machine
  Arith,    // a number kernel on two numbers
  Compare,  // a comparison kernel on two numbers
  // The same on the top value and a constant number that the machine
  // never pushes (a constant operand: UnwatchedStep::ConstOperand).
  ArithConst,
  CompareConst,
  Unary,        // a function's kernel on a number
  UnaryCompare, // a function's test of a number
  Call,    // "x call f": the callee runs in a frame of its own
  If,      // "if c then {…} [else {…}]": the then body follows, then the else body
  Assign,  // "name = value" of a global name: held by the engine until the run ends
  Nothing, // the value of a frame whose last statement left none
  // A counted loop: 'for "_name"' makes its header (the name in loopName),
  // "from", "to" and "step" set its fields (field 0, 1, 2) from a number,
  // "do" on the header and the body's code runs it: its own frame, then the
  // body's passes in a frame of their own (the ops after it up to its
  // EndPass).
  ForName,
  ForField,
  Loop,
  EndPass,
  EndBody, // the end of a body, whose frame goes
  End,     // the end of the code's ops: the call ends
};

// One op. Its values lie in its call's array of values: a body's begin at
// its if's condition, as the machine's body frame begins there.
struct NumberOp
{
  NumberOpKind kind;
  // Arith: the kernel records an error for a zero right operand (the engine
  // then gives up).
  bool zeroFails = false;
  // EndBody: the running instruction stays as the body's last op left it
  // (a call's or an if's).
  bool keepLast = false;
  // Assign: the value is the constant just before, which the variable
  // then shares.
  bool ofConstant = false;
  // The instruction that the machine leaves as the running one once the op
  // has run (its own, the operator of a fused chain, the "then" of an if),
  // in code.
  int index = 0;
  const CompiledCode *code = nullptr;
  int base = 0;      // Boundary: where its frame's values begin
  int frame = -1;    // If: the then body's frame; EndBody: the body's
  int elseFrame = -1; // If: the else body's frame, -1 for none
  int elseAt = 0;    // If: the else body's first op
  int after = 0;     // If, EndBody: the op after the if
  float number = 0.0f; // Number, ArithConst, CompareConst: the constant
  int field = 0;       // ForField: from, to or step; ForName: the name's index in loopNames
  int loopFrame = -1;  // Loop: the loop's own frame
  union
  {
    bool truth;
    const VarName *name;
    float (*arith)(GameState &, float, float);
    bool (*compare)(float, float);
    float (*unary)(GameState &, float);
    bool (*unaryCompare)(float);
  };
  GameData *object = nullptr; // Number, Bool, Code: the constant's data

  NumberOp() : name(nullptr) {}
};

// One frame that the machine would push, a call's or a body's.
struct NumberFrame
{
  int height;       // the most values above its base (its bodies' apart), as the machine holds them
  long long charge; // an upper bound of what the machine would charge the budget for the frame
};

// The values of a call at most, its bodies' included: the engine keeps a
// call's values in an array of its own.
constexpr int NumberFrameValues = 16;

struct NumberForm
{
  std::vector<NumberOp> ops; // the code's own, its bodies' inside
  std::vector<NumberFrame> frames;
  int top = 0; // the code's own frame
  // The running instruction once the code has run: its last op's, else
  // (keepLast) as that op left it; empty: the call's.
  bool keepLast = false;
  // Assign: the value is the constant just before, which the variable
  // then shares.
  bool ofConstant = false;
  bool empty = false;
  InstructionRef last;
  // Runs that gave up: past a few, the engine leaves the code to the
  // machine.
  mutable std::atomic<int> giveUps{0};
  // The form of code outside the subset.
  bool plain = true;
  // The names of the counted loops, in lower case.
  std::vector<std::string> loopNames;
  // The code run as the body of a counted loop that the machine began
  // (RunNumberLoop): the loop's ops begin here (-1: the code has no
  // such form), the header and the body's code the first two values.
  int loopAt = -1;
};

// What the machine charges for a counted loop's header, as an upper bound:
// the header that "for" makes, its name copied in lower case.
extern const long long ForSpecCharge;

// The name of a counted loop's variable as the loop binds it (lowered) in
// name: false for a name that the engine leaves to the machine (not local,
// "_this", or other than ASCII).
bool LoopVariableName(const char *text, std::string &name);

// The form of code, worked out and kept the first time it is asked for;
// null when the code has none (outside the subset, or no memory for it).
const NumberForm *NumberFormOf(const CompiledCode &code);
// Frees a form that CompiledCode kept.
void DropNumberForm(const NumberForm *form);
