/*
 * Checks how the evaluator records, keeps, hands outward and reports errors. Most tests drive the
 * shared GlobalGameState, whose stack of contexts holds one error per context, so EvalTest clears
 * the outermost one before and after each test. Inside a test, SetError(EvalOK) has to come
 * between two errors that are both meant to be recorded, because a held error refuses later ones.
 * The scoped helpers swap in hooks for texts, log lines and shown messages, so they must be alive
 * when the error is set or shown.
 */
#include "engine/Evaluator/gameData.h"
#include "tests/evaluator/evalTestUtil.h"

namespace
{
// Adds nothing to EvalTest, whose TearDown also expects a context depth of 1: a test that begins a
// context must end it.
class Errors : public EvalTest
{
};

// The offset and the line are stored as given, neither derived from the other nor checked against
// the text, so a test can ask for offset 50 or -5 in a text of 30 characters.
SourceDocPos Position(const std::string &text, int pos, const char *file = "", int line = 1)
{
  SourceDocPos p(SourceDoc(file, text.c_str()));
  p._pos = pos;
  p._sourceLine = line;
  return p;
}

// 'a', 'b', ... 'z', 'a', ... for `length` characters.
std::string Letters(int length)
{
  std::string s;
  // Neighbouring characters differ, so a window cut one place off fails its comparison, which a
  // run of one letter would not show. Index 26 is 'a' again.
  for (int i = 0; i < length; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}
} // namespace

TEST_F(Errors, NamesOfEveryCode)
{
  // The index in this list is the code, so the order is part of what is tested: a code added in
  // the middle needs its name at the same place here. Names are compared exactly, including the
  // blank in "STACK OVERFLOW".
  const char *names[] = {"OK",
                         "GEN",
                         "EXPO",
                         "NUM",
                         "VAR",
                         "BAD_VAR",
                         "DIV_ZERO",
                         "TG90",
                         "OPENB",
                         "CLOSEB",
                         "OPEN_BRACKETS",
                         "CLOSE_BRACKETS",
                         "OPEN_BRACES",
                         "CLOSE_BRACES",
                         "EQU",
                         "SEMICOLON",
                         "QUOTE",
                         "SINGLE_QUOTE",
                         "OPER",
                         "LINE_LONG",
                         "TYPE",
                         "NAMESPACE",
                         "DIM",
                         "UNEXPECTED_CLOSEB",
                         "ASSERTATION_FAILED",
                         "HALT_FUNCTION",
                         "FOREIGN",
                         "SCOPE_NAME_DEFINED_TWICE",
                         "SCOPE_NOT_FOUND",
                         "INVALID_TRY_BLOCK",
                         "UNHANDLED_EXCEPTION",
                         "STACK OVERFLOW",
                         "HANDLED",
                         "VALUE_NESTING"};
  for (int code = 0; code < int(std::size(names)); ++code)
  {
    SCOPED_TRACE(code);
    EXPECT_STREQ(EvalErrorName(EvalError(code)), names[code]);
  }
  // A number without a row gets a fallback name instead of a null pointer.
  EXPECT_STREQ(EvalErrorName(EvalError(999)), "ERROR");
  const EnumName *table = GetEnumNames(EvalOK);
  // The lookup from name to value ignores case: the table spells this name in capitals, at index
  // 31.
  EXPECT_EQ(FindEnumValue(table, "stack overflow"), 31);
  EXPECT_EQ(FindEnumValue(table, "TYPE"), 20);
}

TEST_F(Errors, FirstErrorWinsUntilClearedOrHandled)
{
  SourceDocPos pos = Position("x + 1", 2);
  GlobalGameState.SetErrorAt(pos, EvalGen);
  // Refused, since EvalGen is still held; neither the code nor the text changes.
  GlobalGameState.SetErrorAt(pos, EvalType);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalGen);
  // No text is set up for this key, so the key itself comes back: "STR_EVAL_" followed by the
  // code's name.
  EXPECT_STREQ(GlobalGameState.GetLastErrorText().Data(), "STR_EVAL_GEN");

  // Setting EvalOK drops the text along with the code and lets the next error in.
  GlobalGameState.SetError(EvalOK);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
  EXPECT_TRUE(GlobalGameState.GetLastErrorText().IsEmpty());
  GlobalGameState.SetErrorAt(pos, EvalDivZero);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalDivZero);

  // HANDLED replaces any error, has no text and holds off later ones.
  GlobalGameState.SetError(EvalHandled);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalHandled);
  EXPECT_TRUE(GlobalGameState.GetLastErrorText().IsEmpty());
  GlobalGameState.SetErrorAt(pos, EvalGen);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalHandled);

  // A code without a name row takes the key of "ERROR".
  GlobalGameState.SetError(EvalOK);
  GlobalGameState.SetErrorAt(pos, EvalError(77));
  EXPECT_STREQ(GlobalGameState.GetLastErrorText().Data(), "STR_EVAL_ERROR");
}

TEST_F(Errors, EachContextKeepsItsOwnError)
{
  SourceDocPos pos = Position("a", 0);
  GlobalGameState.SetErrorAt(pos, EvalGen);
  // With a null argument the stack makes the context itself and returns it. The new context starts
  // without the GEN held outside.
  GameEvaluator *inner = GlobalGameState.BeginContext(nullptr);
  EXPECT_EQ(GlobalGameState.GetContext(), inner);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
  GlobalGameState.SetErrorAt(pos, EvalDim);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalDim);
  // Ending a context hands its error outward, but the outer context already holds GEN and the
  // first error wins, so DIM is dropped here.
  GlobalGameState.EndContext();
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalGen);
}

TEST_F(Errors, AFrameContextIsAsNewEachTimeItIsBegun)
{
  GameVarSpace scope(nullptr);
  // The context keeps a pointer to the scope, so the scope is declared first and outlives it.
  FrameContext context(&scope);
  // The second round begins the same object again, which is where leftovers of the first would
  // show.
  for (int round = 0; round < 2; ++round)
  {
    GlobalGameState.BeginContext(context);
    EXPECT_EQ(GlobalGameState.GetContext(), &context) << round;
    EXPECT_EQ(GlobalGameState.GetLocalVariables(), &scope) << round;
    // Nothing of the error of the round before is left.
    EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK) << round;
    EXPECT_TRUE(GlobalGameState.GetLastErrorText().IsEmpty()) << round;
    EXPECT_EQ(context._errorPosition._pos, 0) << round;
    // The offset is 4 in the first round and 5 in the second, so a stale position cannot pass for
    // a new one. The trailing 3 and 2 are arguments for the text of EvalDim.
    GlobalGameState.SetErrorAt(Position("abcdef", 4 + round), EvalDim, 3, 2);
    GlobalGameState.EndContext();
    // The error reaches the enclosing context.
    EXPECT_EQ(GlobalGameState.GetLastError(), EvalDim) << round;
    EXPECT_EQ(GlobalGameState.GetContext()->_errorPosition._pos, 4 + round) << round;
    EXPECT_STREQ(GlobalGameState.GetContext()->_errorPosition._content.Data(), "abcdef") << round;
    // Without this the outer context would still hold the first round's error and refuse the
    // second, leaving its position at 4 where 5 is expected.
    GlobalGameState.SetError(EvalOK);
  }
  // The stack never deleted the frame's context: its own count is left.
  EXPECT_EQ(context.RefCounter(), 1);
}

// A context is clean only while every field of its error is as a new
// context's: each field changed alone makes it unclean, and Clear makes it
// clean again.
TEST_F(Errors, AContextIsCleanOnlyWithNothingOfAnError)
{
  struct Case
  {
    const char *what;
    void (*change)(GameEvaluator &);
  };
  const Case cases[] = {
    {"code", [](GameEvaluator &e) { e._error = EvalGen; }},
    {"handled code", [](GameEvaluator &e) { e._error = EvalHandled; }},
    {"text", [](GameEvaluator &e) { e._errorText = "x"; }},
    {"position text", [](GameEvaluator &e) { e._errorPosition._content = "x"; }},
    {"position file", [](GameEvaluator &e) { e._errorPosition._sourceFile = "f"; }},
    {"position", [](GameEvaluator &e) { e._errorPosition._pos = 1; }},
    {"negative position", [](GameEvaluator &e) { e._errorPosition._pos = -1; }},
    {"line 0", [](GameEvaluator &e) { e._errorPosition._sourceLine = 0; }},
    {"line 2", [](GameEvaluator &e) { e._errorPosition._sourceLine = 2; }},
    {"line 3", [](GameEvaluator &e) { e._errorPosition._sourceLine = 3; }},
  };
  for (const Case &c : cases)
  {
    GameEvaluator context(nullptr);
    // Shows that the change below, and not the way the context was made, is what turns it unclean.
    EXPECT_TRUE(context.IsClean()) << c.what;
    c.change(context);
    EXPECT_FALSE(context.IsClean()) << c.what;
    context.Clear();
    EXPECT_TRUE(context.IsClean()) << c.what;
  }
}

TEST_F(Errors, ContextStackEnds)
{
  // An engine of its own keeps the deliberate underflow away from the shared one.
  GameState engine;
  EXPECT_EQ(engine.GetContextDepth(), 1);
  // A context holding STACK OVERFLOW is popped like any other, so that
  // every begin has its end.
  engine.BeginContext(nullptr);
  engine.SetErrorAt(Position("", 0), EvalStackOverflow);
  engine.EndContext();
  EXPECT_EQ(engine.GetContextDepth(), 1);
  // The ended context passed its overflow to the outermost one, which is cleared before the next
  // step.
  engine.SetError(EvalOK);
  // The outermost context is never popped.
  LogCapture log;
  // Capturing starts only just before this call, so the single line expected below can come from
  // nothing else.
  engine.EndContext();
  EXPECT_EQ(engine.GetContextDepth(), 1);
  EXPECT_NE(engine.GetContext(), nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "GameState context stack underflow\n");
  // Many contexts, then back.
  for (int i = 0; i < 200; ++i) engine.BeginContext(nullptr);
  // Begins and ends balance: the depth goes from 1 to 201 and back to 1.
  for (int i = 0; i < 200; ++i) engine.EndContext();
  EXPECT_EQ(engine.GetContextDepth(), 1);
}

TEST_F(Errors, TextsComeFromTheLocalisationWithTheArguments)
{
  ScopedLocalize localize;
  // Localised texts are printf-style formats, filled with the arguments that follow the code in
  // SetErrorAt.
  localize.texts["STR_EVAL_DIM"] = "%d elements provided, %d expected";
  localize.texts["STR_EVAL_TYPE"] = "Type %s, expected %s";
  GlobalGameState.SetErrorAt(Position("", 0), EvalDim, 3, 2);
  EXPECT_STREQ(GlobalGameState.GetLastErrorText().Data(), "3 elements provided, 2 expected");

  GlobalGameState.SetError(EvalOK);
  // The accepted type comes before the found one, the reverse of their order in the text: scalar
  // was expected, a string was found.
  GlobalGameState.TypeErrorAt(Position("", 0), GameScalar, GameString);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalType);
  EXPECT_STREQ(GlobalGameState.GetLastErrorText().Data(), "Type STR_EVAL_TYPESTRING, expected STR_EVAL_TYPESCALAR");

  // Texts are cut at 1023 characters.
  localize.texts["STR_EVAL_FOREIGN"] = "%s";
  GlobalGameState.SetError(EvalOK);
  // With a format of just "%s" the text is the argument alone, so its length measures the cut
  // directly.
  std::string longText(3000, 'x');
  GlobalGameState.SetErrorAt(Position("", 0), EvalForeign, longText.c_str());
  EXPECT_EQ(GlobalGameState.GetLastErrorText().GetLength(), 1023);
}

TEST_F(Errors, TypeErrorWithAContextText)
{
  GlobalGameState.TypeErrorAt(Position("", 0), GameScalar, GameBool, "pixel");
  // The key stands in for the format and has no placeholders, so the two type names do not appear;
  // only the prefix is added.
  EXPECT_STREQ(GlobalGameState.GetLastErrorText().Data(), "pixel: STR_EVAL_TYPE");
  // An error already held keeps its text.
  GlobalGameState.TypeErrorAt(Position("", 0), GameScalar, GameBool, "other");
  EXPECT_STREQ(GlobalGameState.GetLastErrorText().Data(), "pixel: STR_EVAL_TYPE");
}

TEST_F(Errors, OperandAndArgumentTypeErrors)
{
  ScopedLocalize localize;
  localize.texts["STR_EVAL_TYPE"] = "found %s, expected %s";
  // What an operator accepts on one side is the union over its overloads. The message lists
  // scalar, array, string, whatever order the union is written in.
  GameType leftAccepted = GameScalar | GameString | GameArray;
  GameType rightAccepted = GameScalar | GameString | GameArray;
  struct Case
  {
    const char *what;
    GameType left, right;
    EvalError code;
    const char *text;
  } cases[] = {
    {"string + scalar: each side fits some overload", GameString, GameScalar, EvalGen, "STR_EVAL_GEN"},
    {"bool on the left", GameBool, GameScalar, EvalType,
     "+: found STR_EVAL_TYPEBOOL, expected STR_EVAL_TYPESCALAR,STR_EVAL_TYPEARRAY,STR_EVAL_TYPESTRING"},
    {"code on the right", GameScalar, GameCode, EvalType,
     "+: found code, expected STR_EVAL_TYPESCALAR,STR_EVAL_TYPEARRAY,STR_EVAL_TYPESTRING"},
    {"a union partly accepted", GameScalar | GameBool, GameScalar, EvalType,
     "+: found STR_EVAL_TYPESCALAR,STR_EVAL_TYPEBOOL, expected "
     "STR_EVAL_TYPESCALAR,STR_EVAL_TYPEARRAY,STR_EVAL_TYPESTRING"},
  };
  // A side is at fault when its type is not wholly inside the accepted union, so scalar|bool fails
  // although scalar alone would fit. When both sides fit, as with string + scalar, no side can be
  // named and the result is the general error.
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    GlobalGameState.SetError(EvalOK);
    GlobalGameState.OperandTypeError(Position("", 0), "+", leftAccepted, c.left, rightAccepted, c.right);
    EXPECT_EQ(GlobalGameState.GetLastError(), c.code);
    EXPECT_STREQ(GlobalGameState.GetLastErrorText().Data(), c.text);
  }

  GlobalGameState.SetError(EvalOK);
  GlobalGameState.ArgumentTypeError(Position("", 0), "sin", GameScalar, GameString);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalType);
  EXPECT_STREQ(GlobalGameState.GetLastErrorText().Data(),
               "sin: found STR_EVAL_TYPESTRING, expected STR_EVAL_TYPESCALAR");
  GlobalGameState.SetError(EvalOK);
  // The found type is among the accepted ones, so there is no mismatch to report and the error is
  // EvalGen, as for operands.
  GlobalGameState.ArgumentTypeError(Position("", 0), "sin", GameScalar | GameString, GameString);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalGen);
}

TEST_F(Errors, PositionComesFromTheCallOrTheRunningMachine)
{
  SourceDocPos first = Position("first text", 3);
  GlobalGameState.SetErrorAt(first, EvalGen);
  EXPECT_EQ(GlobalGameState.GetContext()->_errorPosition._pos, 3);

  // Without a machine the position stays and the report is logged.
  GlobalGameState.SetError(EvalOK);
  {
    LogCapture log;
    // This form takes no position and relies on a bound machine to supply one.
    GlobalGameState.SetError(EvalNum);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Evaluator/express(390) : Assertion failed '_context'\n");
  }
  // Neither clearing the error nor the failed lookup touches the stored position, so it is still
  // that of the first error.
  EXPECT_EQ(GlobalGameState.GetContext()->_errorPosition._pos, 3);
  EXPECT_STREQ(GlobalGameState.GetContext()->_errorPosition._content.Data(), "first text");

  // With a machine bound, its current position is taken.
  GlobalGameState.SetError(EvalOK);
  const InstructionPosition running(Position("running text", 8, "f.txt", 4));
  int machine = 0;
  VMContext *vm = reinterpret_cast<VMContext *>(&machine);
  EXPECT_EQ(GlobalGameState.SetVMContext(vm, &running), nullptr);
  {
    LogCapture log;
    GlobalGameState.SetError(EvalNum);
    EXPECT_TRUE(log.lines.empty());
  }
  // SetVMContext returns the machine bound before. Unbinding also matters because both pointers
  // refer to locals of this test.
  EXPECT_EQ(GlobalGameState.SetVMContext(nullptr, nullptr), vm);
  const SourceDocPos &got = GlobalGameState.GetContext()->_errorPosition;
  EXPECT_EQ(got._pos, 8);
  EXPECT_EQ(got._sourceLine, 4);
  EXPECT_STREQ(got._sourceFile.Data(), "f.txt");
}

// The error window: up to 40 characters each side of the position, "..."
// where the text goes on, "|#|" at the position.
TEST_F(Errors, ShowErrorMarksThePosition)
{
  struct Case
  {
    const char *what;
    int length, pos;
    // The window is the plain cut that goes to the log; before and after are its two halves around
    // the marker on screen.
    std::string window, before, after;
    // For offset 41 of 82 the window runs from 1 to 81, so one character is missing at each end
    // and both sides get dots. For 40 of 80 nothing is missing.
    bool dotsBefore, dotsAfter;
  } cases[] = {
    {"10 of 30", 30, 10, Letters(30), Letters(30).substr(0, 10), Letters(30).substr(10), false, false},
    {"100 of 300", 300, 100, Letters(300).substr(60, 80), Letters(300).substr(60, 40), Letters(300).substr(100, 40),
     true, true},
    {"40 of 80", 80, 40, Letters(80), Letters(80).substr(0, 40), Letters(80).substr(40), false, false},
    {"41 of 82", 82, 41, Letters(82).substr(1, 80), Letters(82).substr(1, 40), Letters(82).substr(41, 40), true,
     true},
    {"past the end", 30, 50, Letters(30), Letters(30), "", false, false},
    {"before the start", 30, -5, Letters(30).substr(0, 30), "", Letters(30).substr(0, 30), false, false},
    {"at the end", 30, 30, Letters(30), Letters(30), "", false, false},
  };
  // Offsets outside the text are moved to its nearer end: 50 in 30 characters behaves as 30, and
  // -5 as 0.
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    GlobalGameState.SetError(EvalOK);
    GlobalGameState.SetErrorAt(Position(Letters(c.length), c.pos), EvalGen);
    ScopedShownMessages shown;
    LogCapture log;
    GlobalGameState.ShowError();
    std::string display =
      std::string(c.dotsBefore ? "..." : "") + c.before + "|#|" + c.after + (c.dotsAfter ? "..." : "");
    // Shown lines hold at most 80 characters; the window has no blanks to
    // break at.
    std::vector<std::string> expectedShown;
    // The quotes count towards the line length. For 100 of 300 there are 80 letters, 3 for the
    // marker, 6 dots and 2 quotes, 91 in all, shown as lines of 80 and 11.
    std::string first = "'" + display + "'";
    for (size_t at = 0; at < first.size(); at += 80) expectedShown.push_back(first.substr(at, 80));
    expectedShown.push_back("Error STR_EVAL_GEN");
    EXPECT_EQ(shown.Texts(), expectedShown);
    ASSERT_FALSE(shown.lines.empty());
    EXPECT_EQ(shown.lines[0].duration, 10000);
    // The log gets the window unbroken and without dots or marker; the position is shown by
    // repeating the part after it.
    std::vector<std::string> expectedLog = {"Error in expression <" + c.window + ">\n",
                                            "  Error position: <" + c.after + ">\n", "  Error STR_EVAL_GEN\n"};
    EXPECT_EQ(log.lines, expectedLog);
    // The error stays.
    EXPECT_EQ(GlobalGameState.GetLastError(), EvalGen);
  }
}

TEST_F(Errors, ShowErrorNamesTheFileWhenThereIsOne)
{
  GlobalGameState.SetErrorAt(Position("a = 1", 0, "scripts/a.txt", 7), EvalVar);
  ScopedShownMessages shown;
  LogCapture log;
  GlobalGameState.ShowError();
  ASSERT_EQ(shown.lines.size(), 3u);
  EXPECT_EQ(shown.lines[2].text, "File scripts/a.txt, line 7");
  // The file line is shown under a handle of its own, apart from the one used for the expression.
  EXPECT_NE(shown.lines[2].handle, shown.lines[0].handle);
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[3], "File scripts/a.txt, line 7\n");
}

TEST_F(Errors, NothingToShowForOkAndHandled)
{
  ScopedShownMessages shown;
  LogCapture log;
  // The fixture has just cleared the error, so this call covers EvalOK; the one after SetError
  // covers HANDLED.
  GlobalGameState.ShowError();
  GlobalGameState.SetError(EvalHandled);
  GlobalGameState.ShowError();
  EXPECT_TRUE(shown.lines.empty());
  EXPECT_TRUE(log.lines.empty());
}
