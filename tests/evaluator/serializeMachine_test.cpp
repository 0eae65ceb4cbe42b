#include "engine/Evaluator/frameSerialize.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "tests/evaluator/archiveFixture.h"
#include "tests/evaluator/flowTest.h"
#include "tests/support/testSupport.h"

namespace
{
// Runs machines that may suspend, set up as an evaluation sets up its own
// and resumed in the default namespace, and saves them into a file.
struct MachineDriver
{
  GameState &state;
  StateFile file;

  explicit MachineDriver(GameState &s) : state(s) {}

  void Start(VMContext &vm, const char *text)
  {
    vm._doc = SourceDoc(RString(), RString(text));
    vm._canSuspend = true;
    vm.PushFrame(state, new CallStackItemSimple(&DefaultNamespace, FrameOrigin::Bottom(state), "Expression evaluation",
                                                vm._doc, true));
  }
  // True when the run finished.
  bool Resume(VMContext &vm)
  {
    EvalDoNotInterrupt never;
    GameDataNamespace *previousGlobals = state.SetGlobalVariables(&DefaultNamespace);
    VMContext *previous = state.SetVMContext(&vm, &vm._lastInstruction);
    bool done = vm.Run(state, 0, nullptr, never);
    state.SetVMContext(previous, nullptr);
    state.SetGlobalVariables(previousGlobals);
    return done;
  }
  std::string RunToEnd(VMContext &vm)
  {
    for (int i = 0; i < 100; ++i)
      if (Resume(vm)) break;
    std::string text = vm._stack.Size() == 1 ? vm._stack[0].GetText().Data() : "<stack>";
    vm.ClearFrames(state);
    return text;
  }
  int Save(VMContext &vm)
  {
    file.Clear();
    ParamArchiveSaveEntry ar(file.Root(), 1, &state);
    return vm.Serialize(ar);
  }
  int Load(VMContext &vm) { return LoadVMContext(state, vm, file.Root(), file.Root()); }

  // Runs text until it first suspends, saves it, loads it into a new machine
  // and runs both to the end: both must give result.
  void ResumeAfterLoad(const char *text, const char *result)
  {
    VMContext original;
    Start(original, text);
    ASSERT_FALSE(Resume(original)) << text; // suspended in waitUntil
    ASSERT_GE(original._callStack.Size(), 3) << text;
    ASSERT_EQ(Save(original), 0) << text;

    VMContext loaded;
    ASSERT_EQ(Load(loaded), 0) << text;
    ASSERT_EQ(loaded._callStack.Size(), original._callStack.Size()) << text;
    for (int i = 0; i < loaded._callStack.Size(); ++i)
    {
      EXPECT_EQ(loaded._callStack[i]->GetTypeName(), original._callStack[i]->GetTypeName()) << text;
      EXPECT_EQ(loaded._callStack[i]->_parent ? 1 : 0, i > 0 ? 1 : 0) << text;
    }
    EXPECT_TRUE(loaded._canSuspend);
    EXPECT_EQ(RunToEnd(loaded), result) << text;
    EXPECT_EQ(state.GetLastError(), EvalOK) << text;
    EXPECT_EQ(RunToEnd(original), result) << text;
  }
};

class MachineArchive : public EngineTest
{
protected:
  MachineDriver driver{state};
  StateFile &file = driver.file;
  void Start(VMContext &vm, const char *text) { driver.Start(vm, text); }
  bool Resume(VMContext &vm) { return driver.Resume(vm); }
  int Save(VMContext &vm) { return driver.Save(vm); }
  int Load(VMContext &vm) { return driver.Load(vm); }
};

// The loops need the engine's own tables.
class LoopMachineArchive : public FlowEngineTest
{
protected:
  MachineDriver driver{state};
};
} // namespace

TEST_F(MachineArchive, SuspendedMachineResumesAfterLoad)
{
  struct Case
  {
    const char *text;
    const char *result; // worked out by hand
  };
  const Case cases[] = {
    {"call {_x = 0; waitUntil {_x = _x + 1; _x == 3}; _x * 10}", "30"},
    // Suspended inside a switch case: the switch keeps its data.
    {"switch (2) do { case 1: {1}; case 2: { call {_y = 5; waitUntil {_y = _y + 1; _y == 7}; _y + 100} } }",
     "107"},
    {"try { call {_z = 0; waitUntil {_z = _z + 1; _z == 2}; throw (_z * 4)} } catch {_exception + 1}", "9"},
    {"call {_w = 0; if (true) exitWith { waitUntil {_w = _w + 1; _w == 2}; _w + 40 }; 0}", "42"},
  };
  for (const Case &c : cases) driver.ResumeAfterLoad(c.text, c.result);
}

// A scope of more names than 15 buckets hold (240) is saved in the order
// of its grown table; the loaded machine holds them in that order, saves
// them so again, and resumes to the same result.
TEST_F(MachineArchive, ScopeOfManyNamesLoadsAndResumes)
{
  auto savedNames = [&] {
    std::vector<std::string> names;
    ParamEntry *items = file.At("callStack.Item1.Variables.items");
    for (int i = 0; items && i < items->GetInt(); ++i)
    {
      ParamEntry *name = file.At(("callStack.Item1.Variables.Item" + std::to_string(i) + ".name").c_str());
      names.push_back(name ? name->GetValue().Data() : "?");
    }
    return names;
  };
  for (int count : {239, 240, 241, 300, 497, 1100})
  {
    SCOPED_TRACE(count);
    // count names, then _k: 0 + (count - 1) + 2.
    std::string text = "call {";
    for (int i = 0; i < count; ++i) text += "_v" + std::to_string(i) + " = " + std::to_string(i) + "; ";
    text += "_k = 0; waitUntil {_k = _k + 1; _k == 2}; _v0 + _v" + std::to_string(count - 1) + " + _k}";
    const std::string result = std::to_string(count + 1);

    VMContext original;
    Start(original, text.c_str());
    ASSERT_FALSE(Resume(original));
    ASSERT_EQ(Save(original), 0);
    const std::vector<std::string> saved = savedNames();
    ASSERT_EQ(saved.size(), size_t(count + 1));

    VMContext loaded;
    ASSERT_EQ(Load(loaded), 0);
    ASSERT_EQ(Save(loaded), 0);
    EXPECT_EQ(savedNames(), saved);
    EXPECT_EQ(driver.RunToEnd(loaded), result);
    EXPECT_EQ(state.GetLastError(), EvalOK);
    EXPECT_EQ(driver.RunToEnd(original), result);
  }
}

TEST_F(LoopMachineArchive, LoopSuspendedInItsBodyResumesAfterLoad)
{
  struct Case
  {
    const char *text;
    const char *result; // worked out by hand
  };
  // Each body waits once before it goes on, so the first suspension lies
  // inside the first pass of the loop.
  const Case cases[] = {
    {"call {_s = 0; {_k = 0; waitUntil {_k = _k + 1; _k == 2}; _s = _s + _x} forEach [1,2,3]; _s}", "6"},
    {"call {{_k = 0; waitUntil {_k = _k + 1; _k == 2}; _x == 2} count [1,2,3]}", "1"},
    {"call {_n = 0; while {_n < 3} do {_k = 0; waitUntil {_k = _k + 1; _k == 2}; _n = _n + 1}; _n}", "3"},
    {"call {_s = 0; for \"_i\" from 1 to 3 do {_k = 0; waitUntil {_k = _k + 1; _k == 2}; _s = _s + _i}; _s}",
     "6"},
    {"call {_s = 0; for [{_i = 0}, {_i < 3}, {_i = _i + 1}] do {_k = 0; waitUntil {_k = _k + 1; _k == 2}; "
     "_s = _s + _i}; _s}",
     "3"},
  };
  for (const Case &c : cases) driver.ResumeAfterLoad(c.text, c.result);
}

TEST_F(LoopMachineArchive, SavedPhaseNumbersSayWhereEachFrameStands)
{
  struct Case
  {
    const char *text;
    const char *kind; // the frame whose phase is read
    int phase;        // 0 before the first sub-frame, then the sub-frames in their order
  };
  const Case cases[] = {
    {"call {waitUntil {false}}", "waitUntil", 0},
    {"try { call {waitUntil {false}} } catch {0}", "try", 1},
    {"switch (1) do { case 1: { waitUntil {false} } }", "switch", 2},
    {"call { if (true) exitWith { waitUntil {false} } }", "exitWith", 1},
    {"while { waitUntil {false}; true } do {}", "repeat", 1},
    {"while {true} do { waitUntil {false} }", "repeat", 2},
    {"for [{waitUntil {false}}, {false}, {}] do {}", "forC", 0},
    {"for [{_i = 0}, {waitUntil {false}; true}, {}] do {}", "forC", 1},
    {"for [{_i = 0}, {true}, {}] do { waitUntil {false} }", "forC", 2},
    {"for [{_i = 0}, {_i < 1}, {waitUntil {false}}] do {}", "forC", 3},
  };
  for (const Case &c : cases)
  {
    VMContext vm;
    driver.Start(vm, c.text);
    ASSERT_FALSE(driver.Resume(vm)) << c.text;
    ASSERT_EQ(driver.Save(vm), 0) << c.text;
    int index = -1;
    for (int i = 0; i < vm._callStack.Size() && index < 0; ++i)
      if (vm._callStack[i]->GetTypeName() == RString(c.kind)) index = i;
    ASSERT_GE(index, 0) << c.text;
    const std::string path = "callStack.Item" + std::to_string(index) + ".phase";
    ParamEntry *phase = driver.file.At(path.c_str());
    ASSERT_NE(phase, nullptr) << c.text;
    EXPECT_EQ(phase->GetInt(), c.phase) << c.text;
    vm.ClearFrames(state);
  }
}

TEST_F(MachineArchive, HostileMachineFailsCleanly)
{
  struct Case
  {
    const char *what;
    const char *cls; // the class holding the key
    const char *key;
    int value;
  };
  // The saved machine has three frames: the evaluation, the call body and
  // the waitUntil.
  const Case cases[] = {
    // The waitUntil frame reads the value below its condition, which the
    // stack no longer holds.
    {"no value on the stack", "stack", "items", 0},
    // A frame's values lie above those of the frame below it.
    {"stack base below the frame beneath", "callStack.Item1", "stackBottom", 1},
    {"parent beyond the frames", "callStack.Item1", "parent", 50},
    {"parent of the frame itself", "callStack.Item1", "parent", 1},
    {"negative ip", "callStack.Item0", "ip", -1},
    {"ip past the instructions", "callStack.Item0", "ip", 1000},
    {"stack base beyond the stack", "callStack.Item1", "stackBottom", 1000},
    {"negative stack base", "callStack.Item1", "stackBottom", -2},
    {"stackLast beyond the stack", "callStack.Item2", "stackLast", 1000},
    {"phase out of range", "callStack.Item2", "phase", 7},
    {"frames beyond the entries", "callStack", "items", 2147483647},
    {"negative frame count", "callStack", "items", -1},
  };
  for (const Case &c : cases)
  {
    {
      VMContext original;
      Start(original, "call {_x = 0; waitUntil {_x = _x + 1; _x == 3}; _x}");
      ASSERT_FALSE(Resume(original));
      ASSERT_EQ(original._callStack.Size(), 3);
      ASSERT_EQ(Save(original), 0);
      original.ClearFrames(state);
    }
    ParamEntry *cls = file.At(c.cls);
    ASSERT_NE(cls, nullptr) << c.what;
    cls->Add(c.key, c.value);
    LogCapture log;
    VMContext loaded;
    EXPECT_EQ(Load(loaded), ParamArchive::StructureCode()) << c.what;
    loaded.ClearFrames(state);
  }

  // A value count that is no number: the count comes from the entries
  // instead, and the machine resumes to its end.
  {
    VMContext original;
    Start(original, "call {_x = 0; waitUntil {_x = _x + 1; _x == 3}; _x}");
    ASSERT_FALSE(Resume(original));
    ASSERT_EQ(Save(original), 0);
    original.ClearFrames(state);
    file.At("stack")->Add("items", "x");
    VMContext loaded;
    ASSERT_EQ(Load(loaded), 0);
    EXPECT_EQ(driver.RunToEnd(loaded), "3");
  }

  // A kind that no factory knows.
  {
    VMContext original;
    Start(original, "call {waitUntil {false}}");
    ASSERT_FALSE(Resume(original));
    ASSERT_EQ(Save(original), 0);
    original.ClearFrames(state);
  }
  file.At("callStack.Item1")->Add("typeName", "Data");
  LogCapture log;
  VMContext loaded;
  EXPECT_EQ(Load(loaded), ParamArchive::StructureCode());
  EXPECT_NE(log.Text().find("Unknown call stack item type: Data"), std::string::npos);
  loaded.ClearFrames(state);
}

// A loop that runs its passes in the frame of the pass before saves the
// same state as one that pushes a fresh frame for every pass (a breakpoint,
// here one that no instruction takes, makes the machine push fresh frames).
TEST_F(LoopMachineArchive, LaterPassesSaveAsFreshFramesDo)
{
  const char *texts[] = {
    "call {_s = 0; {_k = 0; waitUntil {_k = _k + 1; _k == 2}; _s = _s + _x} forEach [1,2,3,4]; _s}",
    "call {{_k = 0; waitUntil {_k = _k + 1; _k == 2}; _x == 2} count [1,2,3,4]}",
    "call {_n = 0; while {_n < 4} do {_k = 0; waitUntil {_k = _k + 1; _k == 2}; _n = _n + 1}; _n}",
    "call {_s = 0; for \"_i\" from 1 to 4 do {_k = 0; waitUntil {_k = _k + 1; _k == 2}; _s = _s + _i}; _s}",
    "call {_s = 0; for [{_i = 0}, {_i < 4}, {_i = _i + 1}] do {_k = 0; waitUntil {_k = _k + 1; _k == 2}; "
    "_s = _s + _i}; _s}",
  };
  TempDir dir;
  for (const char *text : texts)
  {
    std::vector<unsigned char> saved[2];
    for (int fresh = 0; fresh < 2; ++fresh)
    {
      VMContext vm;
      if (fresh) vm._breakpoints.Add(Breakpoint{RString("/nowhere"), 0, 1, true});
      driver.Start(vm, text);
      // Suspended in the third pass.
      for (int i = 0; i < 3; ++i) ASSERT_FALSE(driver.Resume(vm)) << text;
      EXPECT_EQ(vm.MayReuseFrames(), !fresh);
      ASSERT_EQ(driver.Save(vm), 0) << text;
      std::string path = dir.File(fresh ? "fresh" : "reused");
      ASSERT_EQ(driver.file.Save(path.c_str()), LSNoError) << text;
      saved[fresh] = ReadFileBytes(path);
      vm.ClearFrames(state);
      state.VarResetGlobals();
    }
    EXPECT_FALSE(saved[0].empty()) << text;
    EXPECT_EQ(saved[0], saved[1]) << text;
  }
}

// A switch frame whose chosen case holds a nil of type CODE, as a loaded
// state may carry (a script never makes one: a nil never reaches the case
// rows), runs that case as an empty one instead of taking the nil for code.
TEST_F(MachineArchive, ASwitchCaseThatIsANilCodeRunsAsAnEmptyCase)
{
  Run("block = {}");
  auto *chosen = new GameDataSwitch(GameValue(1.0f));
  chosen->_state = GameDataSwitch::CodeTaken;
  chosen->_matchedCode = GameValue(new GameDataNil(GameCode));
  const GameValue block = Global("block");
  ASSERT_NE(CodeArg(block), nullptr);
  VMContext vm;
  vm.PushFrame(state, new CallStackItemSwitch(FrameOrigin::Bottom(state), GameValue(chosen), CodeArg(block)));
  EXPECT_EQ(driver.RunToEnd(vm), "<null>");
  EXPECT_EQ(state.GetLastError(), EvalOK);
  EXPECT_EQ(Run("switch (1) do { case 1: {} }"), "<null>");
}
