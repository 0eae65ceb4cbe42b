#include "engine/Evaluator/debugEngine.h"
#include "tests/evaluator/engineTest.h"
#include "tests/support/testSupport.h"
#include <cstdint>
#include <functional>

namespace
{
const char *const ScriptFile = "/dbg/script.sqf";

// Records what the machine reports; the test decides what each report does.
struct FakeHost : DebugEngineFunctions
{
  VMContext *vm = nullptr;
  std::vector<int> breakpoints;
  std::vector<int> stepTops; // top frame index at each step stop
  std::function<void(int)> onBreakpoint;
  std::function<bool()> pump;
  int pumps = 0;

  void OnBreakpoint(IDebugScript *, int id) override
  {
    breakpoints.push_back(id);
    if (onBreakpoint) onBreakpoint(id);
  }
  void OnStepDone(IDebugScript *) override { stepTops.push_back(vm->_callStack.Size() - 1); }
  bool PumpMessages(IDebugScript *) override
  {
    ++pumps;
    return pump ? pump() : false;
  }
};

class DebuggerTest : public EngineTest
{
protected:
  FakeHost host;
  IDebugScript handle;
  DebugEngineFunctions *previousHook = nullptr;

  void SetUp() override { previousHook = std::exchange(DebugEngineFunctionsHook, &host); }
  void TearDown() override
  {
    DebugEngineFunctionsHook = previousHook;
    EngineTest::TearDown();
  }

  // Runs text from ScriptFile under the debug handle, with the breakpoints
  // given as {0-based line, id}.
  void RunDebugged(VMContext &vm, const char *text, std::initializer_list<std::pair<int, int>> breakpoints)
  {
    host.vm = &vm;
    for (auto [line, id] : breakpoints)
    {
      Breakpoint bp;
      bp._file = ScriptFile;
      bp._line = line;
      bp._id = id;
      vm._breakpoints.Add(bp);
    }
    vm._doc = SourceDoc(RString(ScriptFile), RString(text));
    GameDataNamespace *previousGlobals = state.SetGlobalVariables(&DefaultNamespace);
    VMContext *previous = state.SetVMContext(&vm, &vm._lastInstruction);
    vm.PushFrame(state, new CallStackItemSimple(&DefaultNamespace, nullptr, state.GetLocalVariables(), 0, state,
                                                "Expression evaluation", vm._doc, true));
    EvalDoNotInterrupt never;
    vm.Run(state, 0, &handle, never);
    vm.ClearFrames(state);
    state.SetVMContext(previous, nullptr);
    state.SetGlobalVariables(previousGlobals);
  }
};
} // namespace

TEST_F(DebuggerTest, BreakpointsFireOnceEachAndLinesOutsideTakeNone)
{
  LogCapture log;
  VMContext vm;
  // A line holding only an array is taken by its statement boundary; lines
  // far past the end, the largest int among them, take none.
  RunDebugged(vm, "y = 0;\nx = 1;\n[1,2];\nz = 3", {{1, 7}, {2, 8}, {INT32_MAX, 9}, {-1, 10}});
  EXPECT_EQ(host.breakpoints, (std::vector<int>{7, 8}));
  EXPECT_NE(log.Text().find("Breakpoint 7 set."), std::string::npos);
  EXPECT_NE(log.Text().find("Breakpoint 8 set."), std::string::npos);
  EXPECT_EQ(log.Text().find("Breakpoint 9 set."), std::string::npos);
  EXPECT_EQ(log.Text().find("Breakpoint 10 set."), std::string::npos);
  EXPECT_EQ(Global("z").GetScalar(), 3.0f);
}

// The first instruction of the line that is neither a constant nor an array
// takes the breakpoint: for a statement after the first, its boundary.
TEST_F(DebuggerTest, BreakpointStopsAtTheFirstInstructionOfTheLineThatTakesOne)
{
  const struct
  {
    const char *text;
    int line;
    const char *stopAt; // debug name of the instruction stopped at; null: no stop
  } rows[] = {
    {"y = 0;\n[1, 2, 3];\nz = 3", 1, "new command"},
    {"_p = 1;\n_q = _p + 1;\nq = _q", 1, "new command"},
    // The first statement begins with a boundary too.
    {"_p = 1;\n_q = _p + 1", 0, "new command"},
    // A statement running on over lines: the line of its operator.
    {"x = 1\n+ 2", 1, "operator +"},
    // Only constants and an array on the line: none takes it.
    {"x = [\n1, 2]", 1, nullptr},
  };
  for (const auto &row : rows)
  {
    VMContext vm;
    std::string stoppedAt;
    host.breakpoints.clear();
    host.onBreakpoint = [&](int) { stoppedAt = vm._current->GetDebugName().Data(); };
    RunDebugged(vm, row.text, {{row.line, 3}});
    if (!row.stopAt)
    {
      EXPECT_TRUE(host.breakpoints.empty()) << row.text;
      continue;
    }
    EXPECT_EQ(host.breakpoints, std::vector<int>{3}) << row.text;
    EXPECT_EQ(stoppedAt, row.stopAt) << row.text;
  }
}

TEST_F(DebuggerTest, StepOverFromFrameThreeStopsOnlyAtFramesUpToThree)
{
  VMContext vm;
  // Frames: 0 the evaluation, 1..3 the call bodies, 4 the innermost call.
  const char *text = "call {\n"
                     "call {\n"
                     "call {\n"
                     "a = 1;\n"
                     "call {d = 4; e = 5};\n"
                     "b = 2\n"
                     "}\n"
                     "};\n"
                     "c = 3\n"
                     "}";
  int breakTop = -1;
  host.onBreakpoint = [&](int) {
    breakTop = vm._callStack.Size() - 1;
    vm._debugState = DebugStepRequested;
    vm._stepMode = DebugStepOver;
  };
  RunDebugged(vm, text, {{3, 1}});
  EXPECT_EQ(breakTop, 3);
  ASSERT_FALSE(host.stepTops.empty());
  for (int top : host.stepTops) EXPECT_LE(top, 3);
  EXPECT_EQ(Global("d").GetScalar(), 4.0f);
  EXPECT_EQ(Global("c").GetScalar(), 3.0f);
}

TEST_F(DebuggerTest, StepIntoStopsInsideTheInnerFrame)
{
  VMContext vm;
  const char *text = "call {\na = 1;\ncall {d = 4};\nb = 2\n}";
  host.onBreakpoint = [&](int) {
    vm._debugState = DebugStepRequested;
    vm._stepMode = DebugStepInto;
  };
  RunDebugged(vm, text, {{1, 1}});
  ASSERT_FALSE(host.stepTops.empty());
  EXPECT_NE(std::find(host.stepTops.begin(), host.stepTops.end(), 2), host.stepTops.end());
}

TEST_F(DebuggerTest, PauseWaitsOnTheHostAndEndsWhenItDetaches)
{
  struct Case
  {
    int pumpsBeforeResume; // -1: the host detaches after two pumps
    bool zSet;
  };
  for (Case c : {Case{3, true}, Case{-1, false}})
  {
    host.pumps = 0;
    VMContext vm;
    host.onBreakpoint = [&](int) { vm._debugState = DebugPaused; };
    host.pump = [&]() {
      if (c.pumpsBeforeResume < 0) return host.pumps <= 2;
      if (host.pumps >= c.pumpsBeforeResume) vm._debugState = DebugRunning;
      return true;
    };
    LogCapture log;
    RunDebugged(vm, "x = 1;\nz = 3", {{1, 1}});
    EXPECT_EQ(Global("z").IsNil(), !c.zSet) << c.pumpsBeforeResume;
    EXPECT_EQ(host.pumps, c.zSet ? c.pumpsBeforeResume : 3) << c.pumpsBeforeResume;
    if (!c.zSet)
    {
      EXPECT_NE(log.Text().find("Debugger detached"), std::string::npos);
    }
    state.VarResetGlobals();
  }
}

TEST_F(DebuggerTest, DefaultHookLetsTheRunGoOn)
{
  DebugEngineFunctionsHook = previousHook;
  VMContext vm;
  RunDebugged(vm, "x = 1;\nz = 3", {{0, 1}});
  EXPECT_EQ(Global("z").GetScalar(), 3.0f);
}

TEST_F(DebuggerTest, ScopeShowsVariablesOfEveryParentScope)
{
  GameVarSpace outer, middle(&outer);
  outer.VarSet("_a", GameValue(1.0f), false);
  middle.VarSet("_b", GameValue(2.0f), false);
  middle.VarSet("_c", GameValue(3.0f), false);
  CallStackItemData frame(nullptr, &middle, 0, state);
  frame._vars.VarSet("_d", GameValue(4.0f), false);
  ASSERT_EQ(frame.NVariables(), 4);
  const IDebugVariable *vars[4] = {};
  ASSERT_EQ(frame.GetVariables(vars, 4), 4);
  char name[16];
  vars[0]->GetName(name, sizeof(name));
  EXPECT_STREQ(name, "_d"); // innermost first
  vars[3]->GetName(name, sizeof(name));
  EXPECT_STREQ(name, "_a");
  EXPECT_EQ(frame.GetVariables(vars, 2), 2);

  // Never run under a debug handle: the parent's file and line -1.
  CallStackItemData parent(nullptr, nullptr, 0, state);
  parent._debugFile = "/dbg/p.sqf";
  CallStackItemData child(&parent, &parent._vars, 0, state);
  char file[8];
  int line = 5;
  EXPECT_EQ(child.GetSourcePosition(file, sizeof(file), line), -1);
  EXPECT_EQ(line, -1);
  EXPECT_STREQ(file, "/dbg/p."); // cut to the buffer
  EXPECT_EQ(child.GetParent(), &parent);
}

TEST_F(DebuggerTest, ExpressionSeesLocalsButNoGlobals)
{
  state.VarSet("g", GameValue(5.0f));
  CallStackItemData frame(nullptr, nullptr, 0, state);
  frame._vars.VarSet("_l", GameValue(2.0f), false);
  IDebugValue *value = frame.EvaluateExpression("_l * 10");
  ASSERT_NE(value, nullptr);
  char text[16];
  value->GetDebugValueText(text, sizeof(text));
  EXPECT_STREQ(text, "20");
  value->DebugRelease();
  // The program's global is not visible: nil, not 5.
  IDebugValue *global = frame.EvaluateExpression("g");
  if (global)
  {
    global->GetDebugValueText(text, sizeof(text));
    EXPECT_STRNE(text, "5");
    global->DebugRelease();
  }
  EXPECT_EQ(state.GetContextDepth(), 1);
}
