// The core tables: every row with its types, priority and version, in the
// order the engine registers them, and the engine's tables after Init.
#include "engine/Evaluator/coreTables.h"
#include "engine/Evaluator/gameState.h"
#include "tests/support/testSupport.h"
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>

namespace
{
// One expected operator row. Types are held as the text that Text() gives for a GameType, so a
// mismatch prints readable names.
struct OperatorRow
{
  // The name keeps the spelling of the core table, such as "forEach"; the engine is searched with
  // its lower-case form.
  const char *name, *left, *right, *result;
  // A higher number binds tighter: * has 7 and + has 6, so a + b * c multiplies first.
  int priority;
  const char *version;
};
// Serves unary functions and nulars alike. A nular takes no operand, so its arg stays empty and is
// not compared.
struct FunctionRow
{
  const char *name, *arg, *result, *version;
};

// The rows as the language defines them: name, operand and result types (as
// type texts), priority, version.
const OperatorRow ExpectedOperators[] = {
  {"^", "SCALAR", "SCALAR", "SCALAR", 9, ""},
  {"*", "SCALAR", "SCALAR", "SCALAR", 7, ""},
  {"/", "SCALAR", "SCALAR", "SCALAR", 7, ""},
  {"%", "SCALAR", "SCALAR", "SCALAR", 7, ""},
  {"mod", "SCALAR", "SCALAR", "SCALAR", 7, ""},
  {"atan2", "SCALAR", "SCALAR", "SCALAR", 7, ""},
  {"+", "SCALAR", "SCALAR", "SCALAR", 6, ""},
  {"-", "SCALAR", "SCALAR", "SCALAR", 6, ""},
  {">=", "SCALAR", "SCALAR", "BOOL", 3, ""},
  {"<=", "SCALAR", "SCALAR", "BOOL", 3, ""},
  {">", "SCALAR", "SCALAR", "BOOL", 3, ""},
  {"<", "SCALAR", "SCALAR", "BOOL", 3, ""},
  {"==", "SCALAR", "SCALAR", "BOOL", 3, ""},
  {"!=", "SCALAR", "SCALAR", "BOOL", 3, ""},
  {"==", "STRING", "STRING", "BOOL", 3, ""},
  {"!=", "STRING", "STRING", "BOOL", 3, ""},
  {"+", "STRING", "STRING", "STRING", 6, ""},
  {"+", "ARRAY", "ARRAY", "ARRAY", 6, ""},
  {"-", "ARRAY", "ARRAY", "ARRAY", 6, ""},
  {"&&", "BOOL", "BOOL", "BOOL", 2, ""},
  {"and", "BOOL", "BOOL", "BOOL", 2, ""},
  {"||", "BOOL", "BOOL", "BOOL", 1, ""},
  {"or", "BOOL", "BOOL", "BOOL", 1, ""},
  {"select", "ARRAY", "SCALAR", "ANY", 4, ""},
  {"select", "ARRAY", "BOOL", "ANY", 4, ""},
  {"set", "ARRAY", "ARRAY", "NOTHING", 4, "1.75"},
  {"resize", "ARRAY", "SCALAR", "NOTHING", 4, "1.75"},
  {"count", "CODE", "ARRAY", "SCALAR", 4, ""},
  {"forEach", "CODE", "ARRAY", "NOTHING", 4, ""},
  {"in", "ANY", "ARRAY", "BOOL", 4, ""},
  {"find", "ARRAY", "ANY", "SCALAR", 4, "2.92"},
  {"then", "IF", "CODE", "ANY", 4, "1.85"},
  {"then", "IF", "ARRAY", "ANY", 4, "1.85"},
  {"else", "CODE", "CODE", "ARRAY", 5, "1.85"},
  {"do", "WHILE", "CODE", "NOTHING", 4, "1.85"},
  {"do", "WITH", "CODE", "NOTHING", 4, "5501"},
  {"exitWith", "IF", "CODE", "ANY", 4, "2"},
  {"call", "ANY", "CODE", "ANY", 4, "1.85"},
  {"from", "FOR", "SCALAR", "FOR", 4, ""},
  {"to", "FOR", "SCALAR", "FOR", 4, ""},
  {"step", "FOR", "SCALAR", "FOR", 4, ""},
  {"do", "FOR", "CODE", "ANY", 4, ""},
  {":", "SWITCH", "CODE", "NOTHING", 4, ""},
  {"do", "SWITCH", "CODE", "ANY", 4, ""},
  {"catch", "EXCEPTION", "CODE", "ANY", 4, ""},
  {"min", "SCALAR", "SCALAR", "SCALAR", 6, ""},
  {"max", "SCALAR", "SCALAR", "SCALAR", 6, ""},
  {"setVariable", "NAMESPACE", "ARRAY", "NOTHING", 4, "5501"},
  {"getVariable", "NAMESPACE", "STRING", "ANY", 4, "5501"},
};

// Rows that share a name are overloads, and their order is part of what is tested: "for" has its
// STRING row before its ARRAY row. An operand that may be of several types lists them with commas,
// as private does with "ARRAY,STRING".
const FunctionRow ExpectedFunctions[] = {
  {"sin", "SCALAR", "SCALAR", ""},
  {"random", "SCALAR", "SCALAR", ""},
  {"cos", "SCALAR", "SCALAR", ""},
  {"tg", "SCALAR", "SCALAR", ""},
  {"tan", "SCALAR", "SCALAR", ""},
  {"asin", "SCALAR", "SCALAR", ""},
  {"acos", "SCALAR", "SCALAR", ""},
  {"atg", "SCALAR", "SCALAR", ""},
  {"atan", "SCALAR", "SCALAR", ""},
  {"deg", "SCALAR", "SCALAR", ""},
  {"rad", "SCALAR", "SCALAR", ""},
  {"log", "SCALAR", "SCALAR", ""},
  {"ln", "SCALAR", "SCALAR", ""},
  {"exp", "SCALAR", "SCALAR", ""},
  {"sqrt", "SCALAR", "SCALAR", ""},
  {"abs", "SCALAR", "SCALAR", ""},
  {"floor", "SCALAR", "SCALAR", ""},
  {"ceil", "SCALAR", "SCALAR", ""},
  {"round", "SCALAR", "SCALAR", ""},
  {"finite", "SCALAR", "BOOL", ""},
  {"+", "SCALAR", "SCALAR", ""},
  {"+", "ARRAY", "ARRAY", ""},
  {"-", "SCALAR", "SCALAR", ""},
  {"!", "BOOL", "BOOL", ""},
  {"not", "BOOL", "BOOL", ""},
  {"count", "ARRAY", "SCALAR", ""},
  {"call", "CODE", "ANY", "1.85"},
  {"comment", "STRING", "NOTHING", "1.85"},
  {"private", "ARRAY,STRING", "NOTHING", "1.85"},
  {"if", "BOOL", "IF", "1.85"},
  {"while", "CODE", "WHILE", "1.85"},
  {"with", "NAMESPACE", "WITH", "5501"},
  {"typeName", "ANY", "STRING", "2.00"},
  {"assert", "BOOL", "BOOL", "2.00"},
  {"echo", "STRING", "NOTHING", "2.00"},
  {"str", "ANY", "STRING", "2.00"},
  {"isNil", "STRING,CODE", "BOOL", "2.00"},
  {"supportInfo", "STRING", "ARRAY", "2.00"},
  {"for", "STRING", "FOR", ""},
  {"for", "ARRAY", "FOR", ""},
  {"switch", "ANY", "SWITCH", ""},
  {"case", "ANY", "SWITCH", ""},
  {"default", "CODE", "CODE", ""},
  {"scopeName", "STRING", "NOTHING", ""},
  {"breakTo", "STRING", "NOTHING", ""},
  {"breakOut", "STRING", "NOTHING", ""},
  {"try", "CODE", "EXCEPTION", ""},
  {"throw", "ANY", "NOTHING", ""},
  {"compile", "STRING", "CODE", "2.60"},
  {"waitUntil", "CODE", "NOTHING", "2.60"},
  {"parseNumber", "STRING", "SCALAR", "2.92"},
  {"toUpper", "STRING", "STRING", "5195"},
  {"toLower", "STRING", "STRING", "5195"},
  {"toArray", "STRING", "ARRAY", "5195"},
  {"toString", "ARRAY", "STRING", "5195"},
  {"scriptName", "STRING", "NOTHING", "5501"},
};

// Each name stands here once, because nulars have no overloads: a second row of the same name is
// ignored when it is registered.
const FunctionRow ExpectedNulars[] = {
  {"nil", "", "ANY", ""},
  {"true", "", "BOOL", ""},
  {"false", "", "BOOL", ""},
  {"pi", "", "SCALAR", ""},
  {"halt", "", "BOOL", "2.00"},
};

// Asks the global engine for the text of a type. The std::string holds a copy, so the result does
// not depend on how long the engine's own string lives.
std::string Text(const GameType &t) { return GlobalGameState.GetTypeNameText(t).Data(); }
std::string Lower(std::string s)
{
  // A plain char can be negative, and tolower is undefined for negative values other than EOF,
  // hence the cast to unsigned char first.
  for (char &c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}
} // namespace

TEST(CoreTables, OperatorRowsInOrder)
{
  // A core row added without its expected row stops the build here. Equal counts also keep the
  // loop's index inside ExpectedOperators.
  static_assert(std::size(ExpectedOperators) == CoreOperatorCount);
  for (int i = 0; i < CoreOperatorCount; ++i)
  {
    const OperatorRow &e = ExpectedOperators[i];
    const GameOperator &row = CoreOperatorTable()[i];
    // Names repeat, "==" standing at rows 13 and 15, so the trace gives the row number too,
    // counted from 1.
    SCOPED_TRACE(testing::Message() << "row " << i + 1 << " " << e.name);
    EXPECT_STREQ(row._name, e.name);
    EXPECT_EQ(std::string(row._lowerName.Data()), Lower(e.name));
    EXPECT_EQ(Text(row._callback->GetLeftType()), e.left);
    EXPECT_EQ(Text(row._callback->GetRightType()), e.right);
    EXPECT_EQ(Text(row._callback->GetReturnType()), e.result);
    EXPECT_EQ(row._priority, e.priority);
    EXPECT_STREQ(row._version, e.version);
    // Here the help text only has to be there; the exact wording of a few rows is compared in the
    // test of help texts below.
    EXPECT_FALSE(row._description.IsEmpty());
    EXPECT_STREQ(row._note, "");
    EXPECT_STREQ(row._category, "Default");
  }
}

TEST(CoreTables, FunctionAndNularRowsInOrder)
{
  // The loops below index the expected arrays up to the core counts, so a difference in size must
  // not get past the build.
  static_assert(std::size(ExpectedFunctions) == CoreFunctionCount);
  static_assert(std::size(ExpectedNulars) == CoreNularCount);
  for (int i = 0; i < CoreFunctionCount; ++i)
  {
    const FunctionRow &e = ExpectedFunctions[i];
    const GameFunction &row = CoreFunctionTable()[i];
    SCOPED_TRACE(testing::Message() << "row " << i + 1 << " " << e.name);
    EXPECT_STREQ(row._name, e.name);
    EXPECT_EQ(Text(row._callback->GetArgType()), e.arg);
    EXPECT_EQ(Text(row._callback->GetReturnType()), e.result);
    EXPECT_STREQ(row._version, e.version);
    EXPECT_FALSE(row._description.IsEmpty());
    EXPECT_STREQ(row._category, "Default");
  }
  for (int i = 0; i < CoreNularCount; ++i)
  {
    const FunctionRow &e = ExpectedNulars[i];
    const GameNular &row = CoreNularTable()[i];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(row._name, e.name);
    EXPECT_EQ(Text(row._callback->GetReturnType()), e.result);
    EXPECT_STREQ(row._version, e.version);
  }
}

TEST(CoreTables, HelpTextsTheLanguageQuotes)
{
  // Takes row numbers counted from 1, unlike the direct indexing of the function and nular tables
  // further down: op(4) is index 3, the % row.
  auto op = [](int n) -> const GameOperator & { return CoreOperatorTable()[n - 1]; };
  EXPECT_STREQ(op(4)._description,
               "The remainder of a divided by b. Note that the remainder is calculated in the real domain.");
  EXPECT_STREQ(op(4)._example, "4.5 % 3");
  EXPECT_STREQ(op(4)._exampleResult, "1.5");
  EXPECT_STREQ(op(6)._exampleResult, "59.0362");
  EXPECT_STREQ(op(6)._leftName, "x");
  EXPECT_STREQ(op(6)._rightName, "y");
  // Row 34 is else; further down, 45 is catch, 48 is setVariable and 26 is set. A row inserted
  // before them shifts these numbers, and the calls must follow.
  EXPECT_STREQ(op(34)._description, "Constructs an array that can be processed by <f>then</f>.");
  EXPECT_STREQ(op(34)._exampleResult, "");
  EXPECT_STREQ(op(45)._leftName, "try-Block");
  EXPECT_STREQ(op(48)._rightName, "[name, value]");
  // Line ends are part of the text: this one must contain \r\n, while the text of try below must
  // hold no \r at all.
  EXPECT_NE(strstr(op(26)._description, "\r\n"), nullptr);
  EXPECT_STREQ(CoreFunctionTable()[1]._description, "The random real value from 0 to x. (0&lt;=random&lt;1)");
  // Counted from 0, index 33 is assert, 40 is switch and 46 is try.
  EXPECT_STREQ(CoreFunctionTable()[33]._argName, "codition");
  EXPECT_STREQ(CoreFunctionTable()[40]._argName, "exp");
  std::string tryText = CoreFunctionTable()[46]._description.Data();
  EXPECT_NE(tryText.find("<pre>"), std::string::npos);
  EXPECT_EQ(tryText.find('\r'), std::string::npos);
  EXPECT_EQ(tryText.substr(tryText.size() - 2), ";\n");
  // This is the wording of the help only; evaluating pi prints 3.14159.
  EXPECT_STREQ(CoreNularTable()[3]._exampleResult, "3.1415");
  EXPECT_STREQ(CoreNularTable()[0]._example, "variableToDestroy = nil");
  EXPECT_STREQ(CoreNularTable()[4]._description, "Stops the program into a debugger.");
}

// Asking a new engine for its type list is already a first use, so the core is registered by the
// time the size is compared.
TEST(CoreTables, InitRegistersEveryRowInTableOrder)
{
  GameState state;
  // An ASSERT, because index 12 is read below and a shorter list has to end the test first.
  ASSERT_EQ(state.GetTypeList().Size(), 13);
  EXPECT_STREQ(state.GetTypeList()[0]->_name, "SCALAR");
  EXPECT_STREQ(state.GetTypeList()[12]->_name, "CODE");

  // Functions and operators are grouped by name, so the overloads of each group are added up. A
  // nular entry is a single row and counts as one.
  int functions = 0, operators = 0, nulars = 0;
  state.GetFunctionTable().ForEach([&](const Ref<GameFunctionGroup> &g) { functions += g->_overloads.Size(); });
  state.GetOperatorTable().ForEach([&](const Ref<GameOperatorGroup> &g) { operators += g->_overloads.Size(); });
  state.GetNularTable().ForEach([&](const GameNular &) { ++nulars; });
  // The sums equal the row counts of the three expected tables, so a lost or doubled row shows
  // here.
  EXPECT_EQ(functions, 56);
  EXPECT_EQ(operators, 49);
  EXPECT_EQ(nulars, 5);

  // Each name's overloads follow the table, and its priority is the first row's.
  std::set<std::string> seen;
  // Visits each name once, at its first row, and lets the inner loop gather all rows of that name.
  // For "+" these are rows 7, 17 and 18, so k passes SCALAR, STRING and ARRAY and ends at 3.
  for (const OperatorRow &e : ExpectedOperators)
  {
    std::string key = Lower(e.name);
    if (!seen.insert(key).second) continue;
    SCOPED_TRACE(e.name);
    const GameOperatorGroup *group = state.FindOperator(key.c_str());
    EXPECT_EQ(group->_priority, e.priority);
    int k = 0;
    for (const OperatorRow &o : ExpectedOperators)
    {
      if (Lower(o.name) != key) continue;
      // Comes before the indexing, so a group with too few overloads ends the test instead of
      // being read past its end.
      ASSERT_LT(k, group->_overloads.Size());
      EXPECT_EQ(Text(group->_overloads[k]._callback->GetLeftType()), o.left);
      EXPECT_EQ(Text(group->_overloads[k]._callback->GetRightType()), o.right);
      // The stored copy shares the group's lower-case key.
      EXPECT_EQ(group->_overloads[k]._lowerName.GetBody(), group->_lowerName.GetBody());
      ++k;
    }
    // The inner loop would not notice surplus overloads; this comparison does.
    EXPECT_EQ(k, group->_overloads.Size());
  }
  const GameFunctionGroup *forGroup = state.FindFunction("for");
  ASSERT_EQ(forGroup->_overloads.Size(), 2);
  EXPECT_TRUE(forGroup->_overloads[0]._callback->GetArgType() == GameString);
  EXPECT_TRUE(forGroup->_overloads[1]._callback->GetArgType() == GameArray);
  // These are the unary scalar and array rows. The operators named + are kept in the operator
  // table and do not count here.
  EXPECT_EQ(state.FindFunction("+")->_overloads.Size(), 2);
  ASSERT_NE(state.FindNular("pi"), nullptr);
  // The search key is lower case, while the group found keeps the spelling of the table.
  EXPECT_STREQ(state.FindFunction("typename")->_name, "typeName");
}

namespace
{
// Whether the tables hold every row by name, in order.
bool TablesComplete()
{
  // Compares names only and stops at the first difference. The answer is a plain bool, which lets
  // each thread below store its own.
  for (int i = 0; i < CoreOperatorCount; ++i)
    if (strcmp(CoreOperatorTable()[i]._name, ExpectedOperators[i].name) != 0) return false;
  for (int i = 0; i < CoreFunctionCount; ++i)
    if (strcmp(CoreFunctionTable()[i]._name, ExpectedFunctions[i].name) != 0) return false;
  for (int i = 0; i < CoreNularCount; ++i)
    if (strcmp(CoreNularTable()[i]._name, ExpectedNulars[i].name) != 0) return false;
  return true;
}
} // namespace

// The tables are built by their first user: two threads that ask at the same
// moment, in a process where nothing asked before, both see the one table,
// whole.
TEST(CoreTables, FirstUseFromTwoThreadsAtOnce)
{
  // Another test in this process may have built the tables already, and then there would be no
  // first use left to meet in; hence the fresh process.
  ExpectZeroInFreshProcess(
    [] {
      // Counts the threads still to arrive. Each lowers it and then spins until it reaches 0, so
      // neither asks for the table before both are running.
      std::atomic<int> starting{2};
      const GameFunction *seen[2] = {};
      bool complete[2] = {};
      auto use = [&](int i) {
        --starting;
        while (starting.load() > 0) {}
        // The address of the first row stands for the table, so equal addresses mean one table.
        // Each thread writes only its own slot, and the slots are read after both joins, so they
        // need no lock.
        seen[i] = CoreFunctionTable().data();
        complete[i] = TablesComplete();
      };
      std::thread a(use, 0), b(use, 1);
      a.join();
      b.join();
      return seen[0] == seen[1] && complete[0] && complete[1] ? 0 : 1;
    },
    "first use from two threads");
}

namespace
{
// Gives "s" whatever the operand is, a result that the core's scalar sin cannot give.
GameValue &StringSin(GameValue &r, GameState &, const GameValue &) { return r = GameValue("s"); }
// The value 4 differs from the core's, so the printed result tells which pi was evaluated.
GameValue &OtherPi(GameValue &r, GameState &) { return r = 4.0f; }
// Counts the runs of RegisterExtraRows over all engines together, so a second engine raises it
// from 1 to 2.
int ExtraRuns = 0;
// A sin row for strings and a second pi (ignored: the core's comes first).
void RegisterExtraRows(GameState &state)
{
  ++ExtraRuns;
  state.NewFunction(GameFunction(GameString, "sin", StringSin, GameString));
  state.NewNularOperator(GameNular(GameScalar, "pi", OtherPi));
}
} // namespace

// Rows asked for before the engine is first used register behind the core
// rows when it is, once; asked for later, they register at once.
TEST(CoreTables, RowsAskedForBeforeFirstUseFollowTheCore)
{
  // The counter outlives the test, so a repeated run in the same process has to start it from 0
  // again.
  ExtraRuns = 0;
  GameState state;
  // The engine has not been used yet, so the function is only kept for later, as the count of 0
  // shows.
  state.RegisterAfterCore(RegisterExtraRows);
  EXPECT_EQ(ExtraRuns, 0);
  // This lookup is the first use: the core rows are registered, then the kept function runs, and
  // only then is the name searched, so the group already holds both rows.
  const GameFunctionGroup *sin = state.FindFunction("sin");
  EXPECT_EQ(ExtraRuns, 1);
  ASSERT_EQ(sin->_overloads.Size(), 2);
  EXPECT_TRUE(sin->_overloads[0]._callback->GetArgType() == GameScalar);
  EXPECT_TRUE(sin->_overloads[1]._callback->GetArgType() == GameString);
  // A result of 4 would mean that the later row had replaced the core's.
  EXPECT_STREQ(state.EvaluateMultiple("pi").GetText(), "3.14159");
  // The core's scalar row does not take a string, so the choice falls to the row behind it.
  EXPECT_STREQ(state.EvaluateMultiple("sin \"x\"").GetText(), "\"s\"");
  EXPECT_EQ(state.GetTypeList().Size(), 13);
  // The evaluations in between used the engine again without running the kept function a second
  // time.
  EXPECT_EQ(ExtraRuns, 1);

  // A second engine has one sin row, so the extra row went into the first engine and not into
  // tables they share. That lookup also makes this engine a used one, which is why the
  // registration after it runs before the call returns.
  GameState used;
  EXPECT_EQ(used.FindFunction("sin")->_overloads.Size(), 1);
  used.RegisterAfterCore(RegisterExtraRows);
  EXPECT_EQ(ExtraRuns, 2);
  EXPECT_EQ(used.FindFunction("sin")->_overloads.Size(), 2);
}

// An engine whose first use is a registration of its own still has the core
// language before it.
TEST(CoreTables, FirstUseByRegistrationKeepsTheCoreFirst)
{
  GameState state;
  // Registering counts as a first use, so the core rows go in before this one. In the other order
  // the string row would stand at index 0, ahead of the scalar row.
  state.NewFunction(GameFunction(GameString, "sin", StringSin, GameString));
  const GameFunctionGroup *sin = state.FindFunction("sin");
  ASSERT_EQ(sin->_overloads.Size(), 2);
  EXPECT_TRUE(sin->_overloads[0]._callback->GetArgType() == GameScalar);
  EXPECT_EQ(state.GetTypeList().Size(), 13);
}
