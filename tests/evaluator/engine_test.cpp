#include "tests/evaluator/engineTest.h"
#include "tests/support/testSupport.h"
#include <cstdio>
#include <string>
#include <sys/wait.h>

using EngineStateTest = EngineTest;

namespace
{
GameValue &FirstPi(GameValue &r, GameState &) { return r = 3.0f; }
GameValue &SecondPi(GameValue &r, GameState &) { return r = 4.0f; }
GameValue &SinOfString(GameValue &r, GameState &, const GameValue &) { return r = GameValue("s"); }
GameValue &WeakPlus(GameValue &r, GameState &, const GameValue &, const GameValue &) { return r = GameValue(true); }
} // namespace

TEST(EngineRegistration, OverloadsAndPriorities)
{
  BareGameState state;
  state.NewNularOperator(GameNular(GameScalar, "Pi", FirstPi));
  state.NewNularOperator(GameNular(GameScalar, "pi", SecondPi));
  RegisterTestRows(state); // its pi comes third and is ignored too
  EXPECT_STREQ(state.EvaluateMultiple("PI").GetText(), "3");

  // A second sin row for another type joins the group after the first.
  state.NewFunction(GameFunction(GameString, "SIN", SinOfString, GameString));
  const GameFunctionGroup *sin = state.FindFunction("sin");
  ASSERT_EQ(sin->_overloads.Size(), 2);
  EXPECT_TRUE(sin->_overloads[1]._callback->GetArgType() == GameString);
  EXPECT_STREQ(sin->_name, "sin");
  EXPECT_STREQ(state.EvaluateMultiple("sin \"x\"").GetText(), "\"s\"");
  EXPECT_STREQ(state.EvaluateMultiple("sin 90").GetText(), "1");

  // A later "+" row of another priority keeps the group's first priority.
  state.NewOperator(GameOperator(GameBool, "+", 1, WeakPlus, GameBool, GameBool));
  const GameOperatorGroup *plus = state.FindOperator("+");
  EXPECT_EQ(plus->_priority, 6);
  EXPECT_EQ(plus->_overloads.Size(), 3);
  EXPECT_STREQ(state.EvaluateMultiple("1 + 2 * 3").GetText(), "7");

  EXPECT_TRUE(state.FindFunction("nothing")->IsEmpty());
  EXPECT_TRUE(state.FindOperator("nothing")->IsEmpty());
  EXPECT_EQ(state.FindNular("nothing"), nullptr);
  EXPECT_EQ(state.GetMaxLoopIterations(), 10000);
  // The pass limit of loops that could run without end: a minute or more of
  // running for a plain evaluation.
  EXPECT_GE(state.GetMaxLoopPasses(), 1000000000LL);
}

TEST(EngineRegistration, CompiledGroupsStayWhileTablesGrow)
{
  BareGameState state;
  RegisterTestRows(state);
  Ref<GameDataCode> code = state.CompileCode("sin 90 + 1", nullptr);
  // Hundreds of names later the tables have been rehashed.
  static GameValue &(*const noop)(GameValue &, GameState &, const GameValue &) =
    [](GameValue &r, GameState &, const GameValue &) -> GameValue & { return r; };
  for (int i = 0; i < 600; ++i) state.NewFunction(GameFunction(GameScalar, Format("f%d", i), noop, GameScalar));
  EXPECT_GT(state.FindFunction("f1")->_overloads.Size(), 0);
  EXPECT_STREQ(state.EvaluateCode(*code).GetText(), "2");
}

TEST(EngineContexts, InnerErrorReachesTheEnclosingContext)
{
  GameState state;
  GameVarSpace scope;
  SourceDocPos where(SourceDoc("f", "abc"));
  where._pos = 2;

  state.BeginContext(&scope);
  state.SetErrorAt(where, EvalDivZero);
  state.EndContext();
  EXPECT_EQ(state.GetLastError(), EvalDivZero);
  EXPECT_EQ(state.GetContext()->_errorPosition._pos, 2);

  // The enclosing context's own first error wins.
  state.BeginContext(&scope);
  state.SetErrorAt(where, EvalType);
  state.EndContext();
  EXPECT_EQ(state.GetLastError(), EvalDivZero);
  state.SetError(EvalOK);

  // HANDLED stays inside.
  state.BeginContext(&scope);
  state.SetError(EvalHandled);
  state.EndContext();
  EXPECT_EQ(state.GetLastError(), EvalOK);
}

TEST_F(EngineStateTest, EvaluationWithoutNamespaceUsesTheDefault)
{
  EXPECT_STREQ(state.EvaluateMultiple("1 + 2").GetText(), "3");
  EXPECT_EQ(Run("a = 1; a + 1"), "2");
  GameValue a;
  EXPECT_TRUE(DefaultNamespace.VarGet("a", a));
  EXPECT_EQ(a.GetScalar(), 1.0f);

  GameDataNamespace other(&state, "other");
  EXPECT_STREQ(state.EvaluateMultiple("b = 5; b", DefaultEvalOptions, &other).GetText(), "5");
  EXPECT_TRUE(Global("b").IsNil());
}

TEST_F(EngineStateTest, LastErrorStaysUntilTheNextTopLevelEvaluation)
{
  state.Execute("x = 1 +");
  EXPECT_EQ(state.GetLastError(), EvalNum);
  EXPECT_EQ(state.GetLastError(), EvalNum);
  state.Execute("x = 1");
  EXPECT_EQ(state.GetLastError(), EvalOK);
}

TEST(GlobalEngine, IsBuiltAndEvaluates)
{
  EXPECT_EQ(GlobalGameState.GetContextDepth(), 1);
  EXPECT_EQ(GlobalGameState.GetTypeList().Size(), 13);
  EXPECT_STREQ(GlobalGameState.EvaluateMultiple("x = [1, 'a']; x").GetText(), "[1,\"a\"]");
  EXPECT_EQ(GlobalGameState.GetGlobalVariables(), nullptr);
  GlobalGameState.VarResetGlobals();
}

namespace
{
struct DriverRun
{
  int status;
  std::string out, err;
};

// environment: assignments put before the command, such as "NAME=value ".
DriverRun RunDriver(const std::string &args, const std::string &environment = "")
{
  TempDir dir;
  std::string out = dir.File("out"), err = dir.File("err");
  std::string command = environment + MORWICK_EVAL_PATH + " " + args + " >" + out + " 2>" + err;
  int status = system(command.c_str());
  auto text = [](const std::string &path) {
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(out), text(err)};
}

// A script and what the driver gives for it.
struct DriverCase
{
  const char *script;
  int status;
  const char *out;
  const char *err;
};
} // namespace

TEST(Driver, PrintsResultOrError)
{
  TempDir dir;
  const DriverCase cases[] = {
    {"x = 1, y = 'b'; [x, y, {x}]", 0, "[1,\"b\",{x}]\n", ""},
    {"a = 1", 0, "", ""},
    {"", 0, "", ""},
    {"2\r\n;3", 0, "3\n", ""},
    {"x = (1", 1, "", "error 9 CLOSEB at 6: STR_EVAL_CLOSEB\n"},
    {"a = {1 2}", 1, "", "error 15 SEMICOLON at 7: STR_EVAL_SEMICOLON\n"},
    {"_y = 1", 1, "", "error 21 NAMESPACE at 3: STR_EVAL_NAMESPACE\n"},
  };
  for (const DriverCase &c : cases)
  {
    std::string file = dir.File("script.txt");
    ASSERT_TRUE(WriteFileText(file, c.script));
    for (const std::string &args : {file, "- < " + file})
    {
      DriverRun run = RunDriver(args);
      EXPECT_EQ(run.status, c.status) << c.script;
      EXPECT_EQ(run.out, c.out) << c.script;
      EXPECT_EQ(run.err, c.err) << c.script;
    }
  }
  EXPECT_EQ(RunDriver(dir.File("missing.txt")).status, 1);
  EXPECT_EQ(RunDriver(dir.Path()).status, 1); // a folder is no file
}

// Memory that runs out in the compile or at run time, under an address-space
// limit: the error line and exit 1, no abort.
TEST(Driver, MemoryThatRunsOutPrintsTheError)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  TempDir dir;
  std::string statements;
  for (int i = 0; i < 3000000; ++i) statements += "x=1;";
  const std::string scripts[] = {
    statements,
    "a = []; a resize 4000000; for \"_i\" from 0 to 3999999 do {a set [_i, [_i, 2, 3, 4, 5, 6, 7, 8]]}; 1",
  };
  for (const std::string &script : scripts)
  {
    std::string file = dir.File("script.txt");
    ASSERT_TRUE(WriteFileText(file, script));
    DriverRun run = RunDriver(file, "prlimit --as=300000000 ");
    EXPECT_EQ(run.status, 1) << run.err.substr(0, 200);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, 20), "error 38 VALUE_SIZE ") << run.err.substr(0, 200);
  }
}

// A script file larger than the memory the driver may take is refused as one
// it cannot read, from a file and from standard input alike, without an abort.
TEST(Driver, AScriptTooLargeForMemoryCannotBeRead)
{
  if (!MemoryLimitsWork()) GTEST_SKIP() << "address-space limits do not work under the address sanitizer";
  TempDir dir;
  const std::string file = dir.File("huge.txt");
  ASSERT_TRUE(WriteFileText(file, std::string(120 << 20, ' ')));
  for (const std::string &args : {file, "- <" + file})
  {
    DriverRun run = RunDriver(args, "prlimit --as=100000000 ");
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_EQ(run.out, "") << args;
    EXPECT_EQ(run.err.substr(0, 12), "cannot read ") << args << ": " << run.err.substr(0, 200);
  }
}

// At exit the engine's tables release their strings before the string banks
// go: a clean run logs no late release.
TEST(Driver, CleanRunLogsNoLateRelease)
{
  TempDir dir;
  std::string file = dir.File("script.txt");
  ASSERT_TRUE(WriteFileText(file, "s = 0; {s = s + _x} forEach [1, 2]; str s"));
  DriverRun run = RunDriver(file, "MORWICK_LOG=stderr ");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "\"3\"\n");
  // The log is on: the banks report that they go, and nothing else.
  EXPECT_NE(run.err.find("RStringBank destruct"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("late release"), std::string::npos) << run.err;
}

// --resume-every N saves the machine every N statements and runs on in a
// machine loaded from that state: the results, the errors recorded before a
// suspension and the exit status are those of an uninterrupted run.
TEST(Driver, ResumedRunsGiveTheResultsOfWholeRuns)
{
  TempDir dir;
  const DriverCase cases[] = {
    // worked out by hand
    {"s = 0; for \"_i\" from 1 to 4 do { s = s + _i }; s", 0, "10\n", ""},
    {"call { _a = 1; { _a = _a + _x } forEach [1, 2]; _a }", 0, "4\n", ""},
    {"f = { if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)} }; 7 call f", 0,
     "13\n", ""},
    {"try { call { _v = 3; throw (_v * 2) } } catch { _exception + 1 }", 0, "7\n", ""},
    {"call { scopeName \"a\"; { if (_x > 1) then { breakOut \"a\" }; n = _x } forEach [1, 2, 3] }; n", 0, "1\n",
     ""},
    // The script's own suspension is resumed as a host would.
    {"call { _n = 0; waitUntil { _n = _n + 1; _n == 3 }; _n }", 0, "3\n", ""},
    // The first error stays, though later statements run after a reload.
    {"x = 1 / 0; y = 2; z = 3; 4", 1, "", "error 6 DIV_ZERO at 6: STR_EVAL_DIV_ZERO\n"},
    {"x = (1", 1, "", "error 9 CLOSEB at 6: STR_EVAL_CLOSEB\n"},
    // A script that suspends itself for ever.
    {"waitUntil {false}", 3, "", "error: still suspended after 100 resumptions\n"},
  };
  const std::string file = dir.File("script.txt");
  for (const DriverCase &c : cases)
  {
    ASSERT_TRUE(WriteFileText(file, c.script));
    for (const char *every : {"1", "2", "5"})
    {
      DriverRun run = RunDriver(std::string("--resume-every ") + every + " " + file);
      EXPECT_EQ(run.status, c.status) << c.script << " every " << every;
      EXPECT_EQ(run.out, c.out) << c.script << " every " << every;
      EXPECT_EQ(run.err, c.err) << c.script << " every " << every;
    }
  }
  for (const std::string &args : {"--resume-every 0 " + file, "--resume-every x " + file, "--resume-every " + file})
    EXPECT_EQ(RunDriver(args).status, 1) << args;
}
