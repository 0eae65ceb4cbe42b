// Compiled code as one block of instruction words: operands, positions,
// breakpoints, sharing, and the overload an operator instruction chooses
// each time it runs.
#include "engine/Evaluator/compiledCode.h"
#include "engine/Evaluator/gameData.h"
#include "tests/evaluator/engineTest.h"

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
