#include "tests/evaluator/engineTest.h"
#include "tests/support/testSupport.h"
#include <string>
#include <vector>

using FramesTest = EngineTest;

TEST_F(FramesTest, Switch)
{
  struct Case
  {
    const char *text;
    const char *result;
  };
  const Case cases[] = {
    {"switch (2) do { case 1: {10}; case 2: {20}; case 3: {30} }", "20"},
    // No matching case and no default: the empty value.
    {"switch (3) do { case 1: {10}; case 2: {20} }", "<null>"},
    {"switch (3) do { case 1: {10}; default {30} }", "30"},
    {"switch (1) do { default {30}; case 1: {10} }", "10"},
    // A matching case without a colon leaves the match to the next colon.
    {"switch (1) do { case 1; case 2: {20} }", "20"},
    // Strings match exactly.
    {"switch (\"a\") do { case \"A\": {1}; case \"a\": {2} }", "2"},
  };
  for (const Case &c : cases)
  {
    EXPECT_EQ(Run(c.text), c.result) << c.text;
    EXPECT_EQ(state.GetLastError(), EvalOK) << c.text;
  }
}

TEST_F(FramesTest, SwitchLeavesTheBlockAtTheFirstMatch)
{
  EXPECT_EQ(Run("switch (2) do { case 2: {20}; x = 1; case 2: {y = 1} }"), "20");
  EXPECT_TRUE(Global("x").IsNil());
  EXPECT_TRUE(Global("y").IsNil());
}

TEST_F(FramesTest, TryCatch)
{
  EXPECT_EQ(Run("try { throw 5; x = 1 } catch { _exception + 1 }"), "6");
  EXPECT_TRUE(Global("x").IsNil());
  EXPECT_EQ(Run("try { 7 } catch { 8 }"), "7");
  // Thrown from a frame nested in the try code.
  EXPECT_EQ(Run("try { call { call { throw 3 } } } catch { _exception * 10 }"), "30");
  EXPECT_EQ(state.GetLastError(), EvalOK);
  EXPECT_EQ(state.GetContextDepth(), 1);
}

TEST_F(FramesTest, ExceptionInsideCatchIsNotCaughtThere)
{
  LocalizeStringFunctions *old = LocalizeStringFunctionsHook;
  struct Texts : LocalizeStringFunctions
  {
    RString Localize(const char *) override { return RString("%s"); }
  } texts;
  LocalizeStringFunctionsHook = &texts;
  state.EvaluateMultiple("try { throw 1 } catch { throw 2 }");
  LocalizeStringFunctionsHook = old;
  EXPECT_EQ(state.GetLastError(), EvalUnhandledException);
  EXPECT_STREQ(state.GetLastErrorText(), "2");
}

TEST_F(FramesTest, ExitWithLeavesTheFrameItRunsIn)
{
  EXPECT_EQ(Run("call { if true exitWith {7}; x = 8 }"), "7");
  EXPECT_TRUE(Global("x").IsNil());
  EXPECT_EQ(Run("call { if false exitWith {7}; 8 }"), "8");
  EXPECT_EQ(Run("r = call { if true exitWith {}; 8 }; r"), "<null>");
  EXPECT_EQ(state.GetLastError(), EvalOK);
}

TEST_F(FramesTest, BreaksByScopeName)
{
  // breakTo continues in the named frame with the empty value as the result
  // of the construct that was running.
  EXPECT_EQ(Run("call { scopeName \"a\"; r = call { breakTo \"a\"; 1 }; x = 2; r }"), "<null>");
  EXPECT_EQ(Global("x").GetScalar(), 2.0f);
  // breakOut also leaves the named frame.
  EXPECT_EQ(Run("call { scopeName \"a\"; call { breakOut \"a\"; 1 }; y = 2 }; 5"), "5");
  EXPECT_TRUE(Global("y").IsNil());
  // A scope that no frame carries unwinds every frame without an error.
  EXPECT_EQ(Run("call { breakOut \"nowhere\"; z = 1 }; z = 2"), "<null>");
  EXPECT_EQ(state.GetLastError(), EvalOK);
  EXPECT_TRUE(Global("z").IsNil());
}

TEST_F(FramesTest, ScopeNames)
{
  Run("call { scopeName \"a\"; scopeName \"A\" }");
  EXPECT_EQ(state.GetLastError(), EvalOK);
  Run("call { scopeName \"a\"; scopeName \"b\" }");
  EXPECT_EQ(state.GetLastError(), EvalScopeNameDefinedTwice);
}

TEST_F(FramesTest, WithBindsItsNamespaceWhileOnTheCallStack)
{
  GameDataNamespace other(&state, "other");
  state.VarSet("ns", GameValue(&other));
  Run("with ns do { x = 5 }; y = 1");
  GameValue x;
  EXPECT_TRUE(other.VarGet("x", x));
  EXPECT_EQ(x.GetScalar(), 5.0f);
  EXPECT_TRUE(Global("x").IsNil());
  EXPECT_EQ(Global("y").GetScalar(), 1.0f);

  // The binding comes back when an exception unwinds the frame.
  Run("try { with ns do { throw 1 } } catch { z = 2 }");
  EXPECT_EQ(Global("z").GetScalar(), 2.0f);
  GameValue z;
  EXPECT_FALSE(other.VarGet("z", z));

  // And when a failure leaves the frame on the call stack.
  state.EvaluateMultiple("with ns do { sin \"a\" }");
  EXPECT_EQ(state.GetLastError(), EvalType);
  state.VarSet("ns", GameValue());
}

TEST_F(FramesTest, FactoryTable)
{
  const char *kinds[] = {"simple", "data", "with", "switch", "try", "exitWith", "waitUntil"};
  for (const char *kind : kinds)
  {
    Ref<CallStackItem> frame = state.CreateCallStackItem(kind, -1);
    ASSERT_NE(frame.GetRef(), nullptr) << kind;
    EXPECT_STREQ(frame->GetTypeName(), kind);
    EXPECT_EQ(frame->_stackBottom, 0);
    EXPECT_EQ(frame->_parent, nullptr);
  }
  LogCapture log;
  EXPECT_EQ(state.CreateCallStackItem("Simple", -1), nullptr);
  EXPECT_NE(log.Text().find("Unknown call stack item type: Simple"), std::string::npos);
  // A parent index outside the running machine's call stack makes nothing.
  EXPECT_EQ(state.CreateCallStackItem("simple", 0), nullptr);
  // The loop kinds are named in the table in their place.
  const char *order[] = {"simple", "data", "with", "repeat", "arrayCount", "arrayForEach",
                         "forBASIC", "forC", "switch", "try", "exitWith", "waitUntil"};
  ASSERT_EQ(CallStackItemFactories().Size(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_STREQ(CallStackItemFactories()[i]._kindName, order[i]);

  // A registered create function replaces the table's one for its kind.
  Ref<CallStackItem> loop = state.CreateCallStackItem("repeat", -1);
  ASSERT_NE(loop.GetRef(), nullptr);
  EXPECT_STREQ(loop->GetTypeName(), "repeat");
  auto create = [](CallStackItem *parent, GameVarSpace *scope, GameState &s) -> CallStackItem * {
    return new CallStackItemData(FrameOrigin{parent, scope, 0, s});
  };
  EXPECT_TRUE(state.RegisterCallStackItemFactory("repeat", create));
  EXPECT_FALSE(state.RegisterCallStackItemFactory("Repeat", create));
  Ref<CallStackItem> made = state.CreateCallStackItem("repeat", -1);
  ASSERT_NE(made.GetRef(), nullptr);
  EXPECT_STREQ(made->GetTypeName(), "data");
}

TEST_F(FramesTest, FramePositionsOutsideTheirCodeFinish)
{
  Ref<GameDataCode> code = state.CompileCode("1", nullptr);
  VMContext vm;
  CallStackItemData frame(FrameOrigin{nullptr, nullptr, 0, state}, "test", code);
  for (int ip : {-5, 2, 1 << 30})
  {
    frame._ip = ip;
    int result = -1;
    EXPECT_EQ(frame.Execute(result, state, vm), nullptr);
    EXPECT_EQ(result, CallStackItem::Finished);
  }
  frame._ip = 0;
  int result = -1;
  EXPECT_NE(frame.Execute(result, state, vm), nullptr);
  EXPECT_EQ(result, CallStackItem::Instruction);
}

TEST_F(FramesTest, AFrameMadeAgainIsAsANewOne)
{
  Ref<GameDataCode> code = state.CompileCode("1", nullptr);
  CallStackItemData filed(FrameOrigin{nullptr, nullptr, 0, state}, "filed", code);
  filed._debugFile = "/dbg/p.sqf";
  CallStackItemData bare(FrameOrigin{nullptr, nullptr, 0, state}, "bare", code);
  const Ref<VarName> x = InternName("_x");
  const Ref<VarName> y = InternName("_y");
  bare._vars.VarSet(*y, GameValue(2.0f), false);

  // Frames made while none is kept, so that the one let go first is the
  // one made next.
  std::vector<Ref<CallStackItemData>> held;
  for (int i = 0; i < 100; ++i)
    held.push_back(CallStackItemData::Make(FrameOrigin{nullptr, nullptr, 0, state}, "", code));
  CallStackItemData *used = CallStackItemData::Make(FrameOrigin{&filed, &filed._vars, 3, state}, "first", code);
  Ref<CallStackItemData> usedRef(used);
  EXPECT_STREQ(used->_debugFile, "/dbg/p.sqf"); // the parent's file
  // Used as a run uses a call's frame: a variable bound in the active chain,
  // a scope name, a position.
  used->_vars.VarSetHere(*x, GameValue(1.0f), true);
  ASSERT_NE(used->_vars.Find(*x), nullptr);
  EXPECT_TRUE(used->SetScopeName("named"));
  used->_ip = 1;
  used->_debugLine = 7;
  usedRef.Free();

  Ref<CallStackItemData> again(CallStackItemData::Make(FrameOrigin{&bare, &bare._vars, 1, state}, "second", code));
  EXPECT_EQ(again.GetRef(), used);
  EXPECT_EQ(again->_parent, &bare);
  EXPECT_EQ(again->_vars._parent, &bare._vars);
  EXPECT_EQ(again->_stackBottom, 1);
  EXPECT_EQ(again->_stackLast, 2);
  EXPECT_EQ(again->_ip, 0);
  EXPECT_EQ(again->_code.GetRef(), code.GetRef());
  EXPECT_STREQ(again->_debugName, "second");
  EXPECT_TRUE(again->_debugFile.IsEmpty()); // its parent has no file
  EXPECT_TRUE(again->_scopeName.IsEmpty());
  char file[16];
  int line = 5;
  again->GetSourcePosition(file, sizeof(file), line);
  EXPECT_EQ(line, -1);
  EXPECT_EQ(again->_vars._vars.Count(), 0);
  // The old frame's variable is gone from every chain; the new parent's
  // variables show through.
  EXPECT_EQ(again->_vars.Find(*x), nullptr);
  GameValue value;
  EXPECT_TRUE(again->_vars.VarGet(*y, value));
  EXPECT_EQ(value.GetScalar(), 2.0f);
  EXPECT_EQ(filed._vars.Find(*x), nullptr);
}

// A kept frame's scope lets go of every variable it held, however many (none,
// a call's one argument, several in the table itself, more than fit there):
// the frame made again holds none, and the names its variables hid in the
// parent's scope are found there again.
TEST_F(FramesTest, AFrameMadeAgainAfterAnyNumberOfVariablesHoldsNone)
{
  Ref<GameDataCode> code = state.CompileCode("1", nullptr);
  const char *names[] = {"_v0", "_v1", "_v2", "_v3", "_v4", "_v5"};
  CallStackItemData parent(FrameOrigin{nullptr, nullptr, 0, state}, "parent", code);
  // The parent holds the even names, so that the frame's own hide them.
  for (int i = 0; i < 6; i += 2) parent._vars.VarSet(*InternName(names[i]), GameValue(100.0f + i), false);
  std::vector<Ref<CallStackItemData>> held;
  for (int i = 0; i < 100; ++i)
    held.push_back(CallStackItemData::Make(FrameOrigin{nullptr, nullptr, 0, state}, "", code));
  for (int count : {0, 1, 2, 4, 5, 6})
  {
    CallStackItemData *used = CallStackItemData::Make(FrameOrigin{&parent, &parent._vars, 0, state}, "used", code);
    Ref<CallStackItemData> usedRef(used);
    for (int i = 0; i < count; ++i) used->_vars.VarSetHere(*InternName(names[i]), GameValue(float(i)), false);
    for (int i = 0; i < count; ++i)
    {
      const GameVariable *v = used->_vars.Find(*InternName(names[i]));
      ASSERT_NE(v, nullptr) << count << " " << i;
      EXPECT_EQ(v->_value.GetScalar(), float(i)) << count << " " << i;
    }
    usedRef.Free();

    Ref<CallStackItemData> again(CallStackItemData::Make(FrameOrigin{&parent, &parent._vars, 0, state}, "again", code));
    EXPECT_EQ(again.GetRef(), used) << count;
    EXPECT_EQ(again->_vars._vars.Count(), 0) << count;
    for (int i = 0; i < 6; ++i)
    {
      const GameVariable *v = again->_vars.Find(*InternName(names[i]));
      if (i % 2 == 0)
      {
        ASSERT_NE(v, nullptr) << count << " " << i;
        EXPECT_EQ(v->_value.GetScalar(), 100.0f + i) << count << " " << i;
      }
      else EXPECT_EQ(v, nullptr) << count << " " << i;
    }
  }
}
