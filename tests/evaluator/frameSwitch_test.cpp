#include "tests/evaluator/flowTest.h"
#include <string>

using FrameSwitchTest = FlowEngineTest;

// Code frames pushed and ended one after another in a run that nothing
// watches, with what must reach the run loop on the way: each case leaves
// the contexts as they were and gives what the frames compute.
TEST_F(FrameSwitchTest, CodeFramesFollowOneAnotherInAPlainRun)
{
  const std::string down = "f = {if (_this == 0) then {%s} else {((_this - 1) call f) + 1}}; ";
  auto deep = [&](const char *bottom, const char *rest) {
    std::string text = down;
    text.replace(text.find("%s"), 2, bottom);
    return text + rest;
  };
  struct Case
  {
    std::string text;
    const char *result;
    EvalError error;
  };
  const Case cases[] = {
    {"f = {if (_this < 2) then {_this} else {((_this - 1) call f) + ((_this - 2) call f)}}; 15 call f", "610",
     EvalOK},
    // A then body's variable goes with its frame; a call's variable is
    // changed by the calls above it (the scope is dynamic), so every frame
    // adds the last one's 1.
    {"f = {if (_this == 0) then {_v = 9; _v} else {_w = _this; ((_this - 1) call f) + _w + (if (isNil \"_v\") "
     "then {0} else {100})}}; 3 call f",
     "12", EvalOK},
    // An exception from the deepest frame, caught below every frame.
    {"r = try {" + deep("throw 7", "3 call f") + "} catch {_exception * 2}; r", "14", EvalOK},
    // A break from the deepest frame out of a named frame below.
    {"call {scopeName \"a\"; " + deep("breakOut \"a\"", "3 call f; x = 1") + "}; y = 2; y", "2", EvalOK},
    // Frames of another kind between the code frames.
    {"f = {if (_this == 0) then {0} else {try {((_this - 1) call f) + 1} catch {-1}}}; 3 call f", "3", EvalOK},
    // A nested evaluation (another machine) runs in the deepest frame.
    {deep("if (isNil {1 + 1}) then {0} else {2}", "3 call f"), "5", EvalOK},
    // The depth limit ends the run.
    {deep("0", "100000 call f; x = 1"), "<null>", EvalFrameDepth},
  };
  for (const Case &c : cases)
  {
    EXPECT_EQ(Run(c.text.c_str()), c.result) << c.text;
    EXPECT_EQ(state.GetLastError(), c.error) << c.text;
    EXPECT_EQ(state.GetContextDepth(), 1) << c.text;
    EXPECT_TRUE(Global("x").IsNil()) << c.text;
  }
  // A failure in the deepest frame that does not end the run reaches the
  // evaluation with its position; the frames below go on.
  const std::string failing = deep("1/0; 5", "3 call f; y = 2; y");
  EXPECT_EQ(Run(failing.c_str()), "<null>");
  EXPECT_EQ(state.GetLastError(), EvalDivZero);
  EXPECT_EQ(state.GetContext()->_errorPosition._pos, static_cast<int>(failing.find('/')));
  EXPECT_EQ(Global("y").GetScalar(), 2.0f);
  EXPECT_EQ(state.GetContextDepth(), 1);
}
