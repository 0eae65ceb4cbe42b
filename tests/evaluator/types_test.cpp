/*
 * Checks script types as sets of type records: union, intersection, comparison, the texts made
 * from them and the default values created for them. Small tables state the expected results, and
 * a randomised test compares the set operations with std::set. The text and creation tests mostly
 * use GlobalGameState, whose list of registered types fixes the order of names in a text. Where a
 * test needs types of its own, it registers them with a local GameState, or leaves one
 * unregistered to see that it adds nothing.
 */
#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "tests/evaluator/evalTestUtil.h"

namespace
{
// The set without a single type, the opposite of GameAny: it adds nothing to a union and empties
// an intersection.
GameType Empty() { return GameType(); }

struct AlgebraCase
{
  const char *what;
  GameType a, b, union_, intersection;
};

// Builds the table when called, so the global type constants are read after static initialisation
// rather than during it.
std::vector<AlgebraCase> AlgebraCases()
{
  GameType scalarString = GameScalar | GameString;
  // GameAny absorbs what it is united with and leaves the other set unchanged in an intersection;
  // GameVoid behaves the same way. In the last row, string-or-array and code-or-string share just
  // string, and their union has three members.
  return {
    {"any with scalar", GameAny, GameScalar, GameAny, GameScalar},
    {"void with scalar", GameVoid, GameScalar, GameAny, GameScalar},
    {"any with any", GameAny, GameAny, GameAny, GameAny},
    {"any with empty", GameAny, Empty(), GameAny, Empty()},
    {"scalar with string", GameScalar, GameString, scalarString, Empty()},
    {"scalar with itself", GameScalar, GameScalar, GameScalar, GameScalar},
    {"empty with scalar", Empty(), GameScalar, GameScalar, Empty()},
    {"empty with empty", Empty(), Empty(), Empty(), Empty()},
    {"pair with one of it", scalarString, GameString, scalarString, GameString},
    {"helpers with if", GameHelperTypes, GameIf, GameHelperTypes, GameIf},
    {"string-or-array with code-or-string", GameStringOrArray, GameCodeOrString, GameString | GameArray | GameCode,
     GameString},
  };
}
} // namespace

TEST(TypeAlgebraTable, UnionAndIntersectionInBothOrders)
{
  for (const AlgebraCase &c : AlgebraCases())
  {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE((c.a | c.b) == c.union_);
    EXPECT_TRUE((c.b | c.a) == c.union_);
    EXPECT_TRUE((c.a & c.b) == c.intersection);
    EXPECT_TRUE((c.b & c.a) == c.intersection);
    // Intersects must give the same answer as asking whether the intersection has members.
    EXPECT_EQ(c.a.Intersects(c.b), !c.intersection.IsEmpty());
    // |= changes its left side, so it works on a copy here.
    GameType grown = c.a;
    grown |= c.b;
    EXPECT_TRUE(grown == c.union_);
  }
}

TEST(TypeAlgebraTable, VoidAndAnyAreEqualAndOtherSetsDiffer)
{
  EXPECT_TRUE(GameVoid == GameAny);
  // Compare has to agree with ==, giving 0 for equal sets and something else for the unequal pair
  // below.
  EXPECT_EQ(GameVoid.Compare(GameAny), 0);
  EXPECT_TRUE(GameAny.IsAny());
  EXPECT_FALSE(GameScalar == GameString);
  EXPECT_NE(GameScalar.Compare(GameString), 0);
  // Sets of different size are ordered by size.
  EXPECT_LT(GameScalar.Compare(GameScalar | GameString), 0);
  // A type that is already in the set is not added again.
  EXPECT_EQ((GameScalar | GameScalar).Size(), 1);
  EXPECT_EQ(GameHelperTypes.Size(), 6);
}

TEST(TypeAlgebraTable, HelperAndSwitchTests)
{
  struct Case
  {
    const char *what;
    GameType t;
    // One helper type among the members is enough for helper, so "if or scalar" counts, yet
    // GameAny does not. switchType differs there: it holds for GameAny too.
    bool helper, switchType;
  } cases[] = {
    {"any", GameAny, false, true},
    {"scalar", GameScalar, false, false},
    {"switch", GameSwitch, true, true},
    {"if or scalar", GameIf | GameScalar, true, false},
    {"with", GameWith, true, false},
    {"empty", Empty(), false, false},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsHelperType(c.t), c.helper);
    EXPECT_EQ(IsSwitchType(c.t), c.switchType);
  }
}

// Random sets of records that are registered out of address order: the set
// operations agree with std::set, and the type-name text follows the order of
// registration, not of addresses.
TEST(TypeAlgebraProperty, AgreesWithStdSetAndTextFollowsRegistration)
{
  static const char *const names[] = {"ALPHA", "BETA", "GAMMA", "DELTA", "EPSILON", "ZETA", "ETA", "THETA"};
  // Owns the records. The state further down gets raw pointers to them and is declared later, so
  // it is destroyed first.
  std::vector<std::unique_ptr<GameTypeType>> records;
  for (const char *name : names)
    records.push_back(std::make_unique<GameTypeType>(name, nullptr, name, name, "", "Test"));
  std::vector<const GameTypeType *> byAddress;
  for (auto &r : records) byAddress.push_back(r.get());
  // std::less gives a consistent order even for pointers to unrelated objects, which plain < does
  // not promise.
  std::sort(byAddress.begin(), byAddress.end(), std::less<const GameTypeType *>());
  // Registration order: reverse of the address order with one swap.
  std::vector<const GameTypeType *> registration(byAddress.rbegin(), byAddress.rend());
  // After the swap the order neither rises nor falls by address throughout, so a full list of
  // names sorted by address in either direction would not match.
  std::swap(registration[1], registration[4]);

  GameState state;
  for (const GameTypeType *r : registration) state.NewType(r);

  // A fixed seed gives the same sequence of random numbers on each run, so a failing round can be
  // repeated.
  std::mt19937 random(12345);
  // Builds a GameType and its std::set model side by side, taking a record with a chance of about
  // one half. The records come in shuffled order, so the result must not depend on the order in
  // which members are added.
  auto randomSet = [&](std::set<const GameTypeType *, std::less<const GameTypeType *>> &model) {
    GameType t;
    std::vector<const GameTypeType *> order = byAddress;
    std::shuffle(order.begin(), order.end(), random);
    for (const GameTypeType *r : order)
      if (random() % 2)
      {
        t |= GameType(r);
        model.insert(r);
      }
    return t;
  };
  // Compares sequences, not just membership, so it also demands that a GameType iterates in rising
  // address order without duplicates.
  auto same = [](const GameType &t, const std::set<const GameTypeType *, std::less<const GameTypeType *>> &model) {
    std::vector<const GameTypeType *> items(t.begin(), t.end());
    return items == std::vector<const GameTypeType *>(model.begin(), model.end());
  };

  for (int round = 0; round < 300; ++round)
  {
    std::set<const GameTypeType *, std::less<const GameTypeType *>> ma, mb, mu, mi;
    GameType a = randomSet(ma), b = randomSet(mb);
    ASSERT_TRUE(same(a, ma));
    std::set_union(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(mu, mu.end()),
                   std::less<const GameTypeType *>());
    std::set_intersection(ma.begin(), ma.end(), mb.begin(), mb.end(), std::inserter(mi, mi.end()),
                          std::less<const GameTypeType *>());
    ASSERT_TRUE(same(a | b, mu));
    ASSERT_TRUE(same(a & b, mi));
    ASSERT_EQ(a.Intersects(b), !mi.empty());
    ASSERT_EQ(a == b, ma == mb);

    std::string expected;
    // Walking the registration list gives the expected order, with a comma before a name unless it
    // is the first. With A, B, C registered in that order, a set of C and A gives A,C.
    for (const GameTypeType *r : registration)
      if (ma.count(r)) expected += (expected.empty() ? "" : ",") + std::string(r->_name.Data());
    // expected is a std::string, so the characters are compared and not the addresses.
    ASSERT_EQ(state.GetTypeNameText(a).Data(), expected);
  }
}

TEST(TypeTexts, NameTextsFollowRegistrationOrder)
{
  struct Case
  {
    GameType t;
    const char *text;
    // Without a translation, a type name that is a key, such as @STR_EVAL_TYPESCALAR, appears as
    // the key without its @. A type name without @, such as if, is used as it is.
    const char *localised;
  } cases[] = {
    {GameScalar | GameString, "SCALAR,STRING", "STR_EVAL_TYPESCALAR,STR_EVAL_TYPESTRING"},
    {GameNothing | GameString | GameScalar, "SCALAR,STRING,NOTHING",
     "STR_EVAL_TYPESCALAR,STR_EVAL_TYPESTRING,STR_EVAL_TYPENOTHING"},
    {GameNothing, "NOTHING", "STR_EVAL_TYPENOTHING"},
    {GameAny, "ANY", "STR_EVAL_TYPEANY"},
    {GameVoid, "ANY", "STR_EVAL_TYPEANY"},
    {GameType(), "", ""},
    {GameIf, "IF", "if"},
    {GameCode | GameIf | GameScalar, "SCALAR,IF,CODE", "STR_EVAL_TYPESCALAR,if,code"},
    {GameHelperTypes, "IF,WHILE,FOR,SWITCH,EXCEPTION,WITH", "if,while,for,switch,exception,with"},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(GlobalGameState.GetTypeNameText(c.t).Data(), c.text);
    EXPECT_STREQ(GlobalGameState.GetTypeName(c.t).Data(), c.localised);
  }
}

TEST(TypeTexts, LocalisedNamesGoThroughTheHookAndSkipEmptyParts)
{
  ScopedLocalize localize;
  localize.texts["STR_EVAL_TYPESCALAR"] = "number";
  // An empty translation drops the type along with its comma, so scalar, string and if together
  // give number,if.
  localize.texts["STR_EVAL_TYPESTRING"] = "";
  localize.texts["STR_EVAL_TYPEANY"] = "anything";
  EXPECT_STREQ(GlobalGameState.GetTypeName(GameScalar | GameString | GameIf).Data(), "number,if");
  EXPECT_STREQ(GlobalGameState.GetTypeName(GameString | GameIf).Data(), "if");
  EXPECT_STREQ(GlobalGameState.GetTypeName(GameAny).Data(), "anything");
}

TEST(TypeTexts, UnregisteredRecordsAddNothing)
{
  // Not registered with a state, so it has no place in the registration order by which names are
  // listed.
  GameTypeType stray("STRAY", nullptr, "stray", "Stray", "", "Test");
  EXPECT_STREQ(GlobalGameState.GetTypeNameText(GameType(&stray) | GameBool).Data(), "BOOL");
  EXPECT_STREQ(GlobalGameState.GetTypeNameText(GameType(&stray)).Data(), "");
}

TEST(CoreTypes, RegisteredInTheirOrderWithTheirTexts)
{
  struct Row
  {
    // The type name has a leading @ where it is a key to be translated; the helper types and code
    // have plain words instead.
    const char *name, *typeName, *readable;
  } rows[] = {
    {"SCALAR", "@STR_EVAL_TYPESCALAR", "Number"},      {"BOOL", "@STR_EVAL_TYPEBOOL", "Boolean"},
    {"ARRAY", "@STR_EVAL_TYPEARRAY", "Array"},         {"STRING", "@STR_EVAL_TYPESTRING", "String"},
    {"NOTHING", "@STR_EVAL_TYPENOTHING", "Nothing"},   {"NAMESPACE", "@STR_EVAL_TYPENAMESPACE", "Namespace"},
    {"IF", "if", "If Type"},                           {"WHILE", "while", "While Type"},
    {"FOR", "for", "for type"},                        {"SWITCH", "switch", "Switch Type"},
    {"EXCEPTION", "exception", "Exception Type"},      {"WITH", "with", "With Type"},
    {"CODE", "code", "Code"},
  };
  const auto &list = GlobalGameState.GetTypeList();
  // More types may follow the core ones, but with fewer than 13 the loop would read past the end
  // of the list.
  ASSERT_GE(list.Size(), 13);
  for (int i = 0; i < 13; ++i)
  {
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(list[i]->_name.Data(), rows[i].name);
    EXPECT_STREQ(list[i]->_typeName.Data(), rows[i].typeName);
    EXPECT_STREQ(list[i]->_readableName.Data(), rows[i].readable);
    EXPECT_STREQ(list[i]->_category.Data(), "Default");
  }
  // The with and while records carry the same description text.
  EXPECT_TRUE(GameTypeWithRecord._description == GameTypeWhileRecord._description);
  // The lookup ignores case: the registered names are SCALAR and CODE.
  EXPECT_EQ(GlobalGameState.FindTypeByName("scalar"), &GameTypeScalarRecord);
  EXPECT_EQ(GlobalGameState.FindTypeByName("Code"), &GameTypeCodeRecord);
  EXPECT_EQ(GlobalGameState.FindTypeByName("PICTURE"), nullptr);
}

TEST(CreateGameData, EachCoreTypeGivesItsDefaultObject)
{
  struct Case
  {
    GameType type;
    // The text of an untouched default object, which need not be valid source: a while value gives
    // an empty text.
    const char *text;
  } cases[] = {
    {GameScalar, "0"},
    {GameBool, "false"},
    {GameArray, "[]"},
    {GameString, "\"\""},
    {GameNothing, "nothing"},
    {GameIf, "false"},
    {GameWhile, ""},
    {GameFor, "ForType <invisible>"},
    {GameSwitch, "<null>"},
    {GameException, "ExceptionType <invisible>"},
    {GameWith, "namespace"},
    {GameCode, "{}"},
    {GameVoid, "any"},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.text);
    GameValue v = GlobalGameState.CreateGameValue(c.type);
    ASSERT_FALSE(v.IsEmpty());
    EXPECT_TRUE(v.GetType() == c.type);
    EXPECT_STREQ(v.GetText().Data(), c.text);
  }
  GameValue scalar = GlobalGameState.CreateGameValue(GameScalar);
  EXPECT_EQ(scalar.GetScalar(), 0.0f);
  EXPECT_TRUE(GlobalGameState.CreateGameValue(GameVoid).IsNil());
  // Without an archive there is no namespace to name.
  EXPECT_TRUE(GlobalGameState.CreateGameValue(GameNamespace).IsEmpty());
}

TEST(CreateGameData, UnionsAndMissingCreateFunctionsGiveNothing)
{
  LogCapture log;
  // A union does not say which of its types to create, so it gives no object; the empty type in
  // the next check names none at all.
  EXPECT_EQ(GlobalGameState.CreateGameData(GameScalar | GameString, nullptr), nullptr);
  EXPECT_TRUE(GlobalGameState.CreateGameValue(GameType()).IsEmpty());
  // The null second argument is the create function, so this type can be registered but not
  // created.
  GameTypeType bare("BARE", nullptr, "bare", "Bare", "", "Test");
  GameState state;
  state.NewType(&bare);
  EXPECT_EQ(state.CreateGameData(GameType(&bare), nullptr), nullptr);
  // One message is expected per failing call, in call order: the union and the empty type are
  // unknown, and the bare type lacks its create function. The count is asserted first because the
  // lines are then read by index.
  ASSERT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0], "Evaluator/express(4148) : Unknown data type\n");
  EXPECT_EQ(log.lines[1], "Evaluator/express(4148) : Unknown data type\n");
  EXPECT_EQ(log.lines[2], "Evaluator/express(4145) : Missing create function\n");
}
