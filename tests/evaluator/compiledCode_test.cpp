// Compiled code as one block of instruction words: operands, positions,
// breakpoints, sharing, and the overload an operator instruction chooses
// each time it runs.
#include "engine/Evaluator/compiledCode.h"
#include "engine/Evaluator/gameData.h"
#include "tests/evaluator/engineTest.h"
#include <atomic>
#include <thread>

namespace
{
using CompiledCodeTest = EngineTest;

GameValue &Text(GameValue &result, const char *text) { return result = GameValue(text); }
GameValue &PairSS(GameValue &r, GameState &, const GameValue &, const GameValue &) { return Text(r, "ss"); }
GameValue &PairSB(GameValue &r, GameState &, const GameValue &, const GameValue &) { return Text(r, "sb"); }
GameValue &PairBAny(GameValue &r, GameState &, const GameValue &, const GameValue &) { return Text(r, "b?"); }
GameValue &PairST(GameValue &r, GameState &, const GameValue &, const GameValue &) { return Text(r, "st"); }
GameValue &PairLate(GameValue &r, GameState &, const GameValue &, const GameValue &) { return Text(r, "late"); }

SourceDocPos At(const SourceDoc &doc, int offset, int line)
{
  SourceDocPos pos(doc);
  pos._pos = offset;
  pos._sourceLine = line;
  return pos;
}

// The shapes of code's instructions and the byte past the last, as 0/1
// bits of ShapeConstNumberOperand.
std::vector<int> ConstOperandShapes(const CompiledCode &code)
{
  const uint8_t *shapes = code.Shapes();
  std::vector<int> bits;
  for (int i = 0; i <= code.Size(); ++i) bits.push_back(shapes[i] & ShapeConstNumberOperand ? 1 : 0);
  return bits;
}
} // namespace

// Operands past 24 bits are kept aside and read back whole; positions come
// back per instruction with their lines.
TEST_F(CompiledCodeTest, LargeOperandsAndPositionsReadBack)
{
  const SourceDoc doc(RString("f.sqf"), RString("0123456789"));
  Ref<SourceOrigin> origin;
  CompiledCode code;
  const uint32_t operands[] = {0, 0xFFFFFE, 0xFFFFFF, 0x1000000, 0xFFFFFFFF, 7};
  for (int i = 0; i < 6; ++i) code.Append(InstructionKind::Array, 0, operands[i], At(doc, i, 1 + i / 2), origin);
  for (int i = 0; i < 6; ++i)
  {
    EXPECT_EQ(code.Operand(i), operands[i]) << i;
    const InstructionPosition at = code.Position(i);
    EXPECT_EQ(at.Offset(), i) << i;
    EXPECT_EQ(at.Line(), 1 + i / 2) << i;
    EXPECT_STREQ(at.File().Data(), "f.sqf") << i;
  }
  EXPECT_STREQ(code.DebugName(3).Data(), "array (16777216 items)");
  // Dropping instructions drops what was kept aside for them.
  code.Truncate(3);
  code.Append(InstructionKind::Array, 0, 5, At(doc, 9, 9), origin);
  EXPECT_EQ(code.Operand(3), 5u);
  EXPECT_EQ(code.Position(3).Line(), 9);
}

// A breakpoint belongs to the instruction that took it, which every holder
// of the code shares; it can be switched off and on and removed by its id,
// and a later one on the same instruction replaces it.
TEST_F(CompiledCodeTest, BreakpointsBelongToTheSharedInstructions)
{
  SourceDoc doc(RString("/cc/x.sqf"), RString("a = 1;\nb = 2"));
  SourceDocPos pos(doc);
  GameInstructionList list;
  state.CompileMultiple(doc, pos, list, false, nullptr);
  ASSERT_EQ(Listing(list), (std::vector<std::string>{"new command", "const 1", "a = ...", "new command", "const 2",
                                                      "b = ..."}));
  const GameInstructionList copy = list;
  const CompiledCode &code = *copy.Code();
  ASSERT_TRUE(list.Code()->SetBreakpoint(Breakpoint{RString("/cc/x.sqf"), 1, 5, true}));
  EXPECT_EQ(code.BreakpointAt(3), 5);
  for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(code.BreakpointAt(i), 0) << i;
  EXPECT_TRUE(code.EnableBreakpoint(5, false));
  EXPECT_EQ(code.BreakpointAt(3), 0);
  EXPECT_TRUE(code.EnableBreakpoint(5, true));
  EXPECT_EQ(code.BreakpointAt(3), 5);
  ASSERT_TRUE(code.SetBreakpoint(Breakpoint{RString("/CC/X.SQF"), 1, 6, true})); // files compare without case
  EXPECT_EQ(code.BreakpointAt(3), 6);
  EXPECT_FALSE(code.RemoveBreakpoint(5));
  EXPECT_TRUE(code.RemoveBreakpoint(6));
  EXPECT_EQ(code.BreakpointAt(3), 0);
  EXPECT_FALSE(code.EnableBreakpoint(6, true));
  EXPECT_FALSE(code.SetBreakpoint(Breakpoint{RString("/cc/y.sqf"), 1, 7, true}));
}

// Appending to a list whose code others share makes the list's code its own.
TEST_F(CompiledCodeTest, AppendingToSharedCodeLeavesTheOtherHolder)
{
  SourceDoc doc("", "1 + 2");
  SourceDocPos pos(doc);
  GameInstructionList list;
  state.Compile(doc, pos, list, nullptr);
  const GameInstructionList before = list;
  SourceDoc more("", "3");
  SourceDocPos at(more);
  state.CompileOperand(more, at, list);
  EXPECT_EQ(Listing(before), (std::vector<std::string>{"const 1", "const 2", "operator +"}));
  EXPECT_EQ(Listing(list), (std::vector<std::string>{"const 1", "const 2", "operator +", "const 3"}));
}

// One operator instruction run again and again with operands of other
// types takes, each time, the first overload in registration order whose
// types take the operands; rows registered later join the choice, and a nil
// operand of several types gets the return type of the overload chosen.
TEST_F(CompiledCodeTest, EveryRunChoosesTheOverloadByTheOperandTypes)
{
  state.NewOperator(GameOperator(GameString, "pair", 4, PairSS, GameScalar, GameScalar));
  state.NewOperator(GameOperator(GameString, "pair", 4, PairSB, GameScalar, GameBool));
  state.NewOperator(GameOperator(GameString, "pair", 4, PairBAny, GameBool, GameAny));
  Ref<GameDataCode> code = state.CompileCode("x pair y", &DefaultNamespace);
  ASSERT_TRUE(code && code->IsCompiled());
  struct Case
  {
    GameValue x, y;
    const char *result; // null: no overload takes the operands
  };
  auto run = [&](const Case &c, int round) {
    state.VarSet("x", c.x);
    state.VarSet("y", c.y);
    GameValue value = state.EvaluateCode(*code, &DefaultNamespace);
    const std::string what = std::string(c.x.GetText().Data()) + " pair " + c.y.GetText().Data();
    if (!c.result)
    {
      EXPECT_EQ(state.GetLastError(), EvalGen) << what << " round " << round;
      return;
    }
    EXPECT_EQ(state.GetLastError(), EvalOK) << what << " round " << round;
    EXPECT_STREQ(value.GetString().Data(), c.result) << what << " round " << round;
  };
  const Case cases[] = {
    {GameValue(1.0f), GameValue(2.0f), "ss"},   {GameValue(1.0f), GameValue(true), "sb"},
    {GameValue(true), GameValue(1.0f), "b?"},   {GameValue(true), GameValue("t"), "b?"},
    {GameValue(1.0f), GameValue("t"), nullptr}, {GameValue(true), GameValue(3.0f), "b?"},
    // An if value is a bool object of a class of its own, of type IF: after
    // a bool took the scalar-bool row, it is not taken for one.
    {GameValue(1.0f), GameValue(new GameDataIf(true)), nullptr},
  };
  for (int round = 0; round < 2; ++round)
    for (const Case &c : cases) run(c, round);
  // A row for the pair that had none; a later row for a pair taken already
  // comes after the one that takes it.
  state.NewOperator(GameOperator(GameString, "pair", 4, PairST, GameScalar, GameString));
  state.NewOperator(GameOperator(GameString, "pair", 4, PairLate, GameScalar, GameScalar));
  for (int round = 0; round < 2; ++round)
  {
    run({GameValue(1.0f), GameValue("t"), "st"}, round);
    run({GameValue(1.0f), GameValue(2.0f), "ss"}, round);
  }
  // A nil of two types: the first row that takes either type is chosen,
  // and no row is called.
  state.VarSet("x", GameValue(new GameDataNil(GameBool | GameScalar)));
  state.VarSet("y", GameValue(true));
  GameValue nil = state.EvaluateCode(*code, &DefaultNamespace);
  EXPECT_TRUE(nil.IsNil());
  EXPECT_TRUE(nil.GetType() == GameString);
}

// A constant is marked as the right operand of the operator after it when
// it is a plain number and no assignment follows that operator; the byte
// past the last instruction is unmarked.
TEST_F(CompiledCodeTest, ShapesMarkTheConstantNumbersThatTheNextOperatorTakes)
{
  struct Case
  {
    const char *text;
    std::vector<std::string> listing;
    std::vector<int> marked; // one per instruction and one past the last
  };
  const Case cases[] = {
    {"_a * 3 == 0",
     {"new command", "var _a", "const 3", "operator *", "const 0", "operator =="},
     {0, 0, 1, 0, 1, 0, 0}},
    {"1 + 2", {"new command", "const 1", "const 2", "operator +"}, {0, 0, 1, 0, 0}},
    {"x = y + 1", {"new command", "var y", "const 1", "operator +", "x = ..."}, {0, 0, 0, 0, 0, 0}},
    {"\"a\" + \"b\"", {"new command", "const \"a\"", "const \"b\"", "operator +"}, {0, 0, 0, 0, 0}},
    {"y - 2; 3", {"new command", "var y", "const 2", "operator -", "new command", "const 3"}, {0, 0, 1, 0, 0, 0, 0}},
  };
  for (const Case &c : cases)
  {
    SourceDoc doc("", c.text);
    SourceDocPos pos(doc);
    GameInstructionList list;
    state.CompileMultiple(doc, pos, list, false, nullptr);
    ASSERT_EQ(Listing(list), c.listing) << c.text;
    EXPECT_EQ(ConstOperandShapes(*list.Code()), c.marked) << c.text;
  }
}

// Beside the shapes, each instruction's step: its kind, a marked constant
// as a constant operand, a variable that such a constant follows as a
// variable operand, and a variable that a variable or constant, an operator
// and a non-local assignment follow as a variable update.
TEST_F(CompiledCodeTest, StepsTellTheConstantOperandsAndTheVariablesThatStartAnOperation)
{
  using S = UnwatchedStep;
  struct Case
  {
    const char *text;
    std::vector<S> steps; // one per instruction
  };
  const Case cases[] = {
    {"_a * 3 == 0", {S::NewExpression, S::VariableOperand, S::ConstOperand, S::Operator, S::ConstOperand, S::Operator}},
    {"1 + 2", {S::NewExpression, S::Const, S::ConstOperand, S::Operator}},
    {"x = y + 1", {S::NewExpression, S::VariableUpdate, S::Const, S::Operator, S::Assignment}},
    {"x = y + z", {S::NewExpression, S::VariableUpdate, S::Variable, S::Operator, S::Assignment}},
    {"local _x = _x + 1", {S::NewExpression, S::Variable, S::Const, S::Operator, S::Assignment}},
    {"x = (y + z) + 1", {S::NewExpression, S::Variable, S::Variable, S::Operator, S::Const, S::Operator, S::Assignment}},
    {"y - 2; 3", {S::NewExpression, S::VariableOperand, S::ConstOperand, S::Operator, S::NewExpression, S::Const}},
    {"[y, 2]", {S::NewExpression, S::Variable, S::Const, S::Array}},
    {"y - 1 - 2; y",
     {S::NewExpression, S::VariableOperand, S::ConstOperand, S::Operator, S::ConstOperand, S::Operator,
      S::NewExpression, S::Variable}},
  };
  for (const Case &c : cases)
  {
    SourceDoc doc("", c.text);
    SourceDocPos pos(doc);
    GameInstructionList list;
    state.CompileMultiple(doc, pos, list, false, nullptr);
    const CompiledCode &code = *list.Code();
    const UnwatchedStep *steps = code.Steps();
    ASSERT_TRUE(steps) << c.text;
    EXPECT_EQ(std::vector<S>(steps, steps + code.Size()), c.steps) << c.text;
  }
}

// The shapes follow the instructions as they are appended and dropped, and
// a copy of the code has shapes of its own.
TEST_F(CompiledCodeTest, ShapesFollowTheInstructions)
{
  const SourceDoc doc(RString("f.sqf"), RString("0123456789"));
  Ref<SourceOrigin> origin;
  CompiledCode code;
  code.Append(InstructionKind::Const, 0, code.PoolConstant(GameValue(2.0f)), At(doc, 0, 1), origin);
  EXPECT_EQ(ConstOperandShapes(code), (std::vector<int>{0, 0}));
  code.Append(InstructionKind::Operator, 0, 0, At(doc, 1, 1), origin);
  EXPECT_EQ(ConstOperandShapes(code), (std::vector<int>{1, 0, 0}));
  code.Append(InstructionKind::Assignment, 0, 0, At(doc, 2, 1), origin);
  EXPECT_EQ(ConstOperandShapes(code), (std::vector<int>{0, 0, 0, 0}));
  const CompiledCode copy(code);
  code.Truncate(2);
  EXPECT_EQ(ConstOperandShapes(code), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(ConstOperandShapes(copy), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_NE(copy.Shapes(), code.Shapes());
}

// Threads that run one shared code ask for its shapes at the same moment:
// all of them get the one table, whole.
TEST_F(CompiledCodeTest, ShapesAskedByThreadsAtOnceAreOneTable)
{
  SourceDoc doc("", "_a * 3 == 0");
  SourceDocPos pos(doc);
  GameInstructionList list;
  state.Compile(doc, pos, list, nullptr);
  const CompiledCode &code = *list.Code();
  constexpr int Threads = 4;
  std::atomic<int> starting{Threads};
  const uint8_t *seen[Threads] = {};
  std::vector<int> bits[Threads];
  auto ask = [&](int i) {
    --starting;
    while (starting.load() > 0) {}
    seen[i] = code.Shapes();
    for (int k = 0; k <= code.Size(); ++k) bits[i].push_back(seen[i][k]);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < Threads; ++i) threads.emplace_back(ask, i);
  for (std::thread &t : threads) t.join();
  for (int i = 0; i < Threads; ++i)
  {
    EXPECT_EQ(seen[i], seen[0]) << i;
    EXPECT_EQ(bits[i], (std::vector<int>{0, 1, 0, 1, 0, 0})) << i;
  }
}
