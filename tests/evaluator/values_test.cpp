/*
 * Builds script values directly in C++ and compares their text, type, equality, copies and
 * reference counts with fixed expectations, mostly through tables of cases. Small helpers make
 * arrays, code and typed nils, and values that wrap the same data object share it, which the
 * identity checks rely on. Text, copying and searching report too deep nesting through the last
 * error of GlobalGameState, which stays set until it is cleared, so a test that provokes it twice
 * resets it in between. Namespaces live on the stack and are declared ahead of the values that
 * point to them, so they are destroyed after those values.
 */
#include <cmath>
#include <cstring>
#include "engine/Evaluator/gameData.h"
#include "engine/Evaluator/gameDataCode.h"
#include "engine/Evaluator/gameDataHelpers.h"
#include "tests/evaluator/evalTestUtil.h"

namespace
{
// Each item goes in as a value sharing its data, so an array passed here is the same array inside
// the result. The identity, cycle and sharing tests depend on that.
GameValue MakeArray(std::initializer_list<GameValue> items)
{
  GameArrayType a;
  for (const GameValue &v : items) a.Add(v);
  return GameValue(a);
}
GameValue Code(const char *source) { return GameValue(new GameDataCode(RString(source))); }
// The type given is the one the nil reports from GetType; it does not make the nil a value of that
// kind.
GameValue Nil(const GameType &t) { return GameValue(new GameDataNil(t)); }

// [[...[]...]] with `depth` arrays.
GameValue Nested(int depth)
{
  // The starting empty array already counts as one level, so the loop adds depth - 1 more:
  // Nested(3) wraps twice and gives [[[]]]. A depth of 0 gives the same [] as a depth of 1.
  GameValue v = MakeArray({});
  for (int i = 1; i < depth; ++i) v = MakeArray({v});
  return v;
}

class Values : public EvalTest
{
};
} // namespace

TEST_F(Values, TextsOfEveryKind)
{
  // The array [1] receives a value holding its own data as second item. Text stops when it meets
  // the array again inside itself, hence "[1,...]".
  GameValue selfHolding = MakeArray({GameValue(1.0f)});
  selfHolding.GetData()->GetArray().Add(selfHolding);
  GameDataNamespace ns(nullptr, "");
  GameValue withNs(new GameDataWith(&ns));
  struct Case
  {
    const char *what;
    GameValue value;
    // Numbers show six significant digits, so 1/3 is "0.333333" and ten million "1e+07". Quotes
    // inside a string are not escaped. A nil lists its types in one fixed order, whatever the
    // order they were combined in.
    const char *text;
  } cases[] = {
    {"tenth", GameValue(0.1f), "0.1"},
    {"ten million", GameValue(1e7f), "1e+07"},
    {"third", GameValue(1.0f / 3.0f), "0.333333"},
    {"negative", GameValue(-2.5f), "-2.5"},
    {"true", GameValue(true), "true"},
    {"string", GameValue("a"), "\"a\""},
    {"string with a quote", GameValue("say \"hi\""), "\"say \"hi\"\""},
    {"empty string", GameValue(""), "\"\""},
    {"mixed array", MakeArray({GameValue(1.0f), GameValue("x"), GameValue()}), "[1,\"x\",<null>]"},
    {"empty array", MakeArray({}), "[]"},
    {"nested array", MakeArray({MakeArray({GameValue(1.0f)}), MakeArray({})}), "[[1],[]]"},
    {"array holding itself", selfHolding, "[1,...]"},
    {"nil any", Nil(GameAny), "any"},
    {"nil void", NilValue, "any"},
    {"nil scalar", Nil(GameScalar), "scalar"},
    {"nil in registration order", Nil(GameNothing | GameString | GameBool | GameScalar | GameArray),
     "scalar bool array string nothing"},
    {"nil of nothing", Nil(GameType()), ""},
    {"nothing", GameValue(new GameDataNothing), "nothing"},
    {"if", GameValue(new GameDataIf(true)), "true"},
    {"code", Code("a + 1"), "{a + 1}"},
    {"namespace", GameValue(&ns), "Namespace"},
    {"while with condition", GameValue(new GameDataWhile(new GameDataCode(RString("x < 1")))), "{x < 1}"},
    {"while without", GameValue(new GameDataWhile), ""},
    {"with", withNs, "namespace"},
    {"for", GameValue(new GameDataForClass), "ForType <invisible>"},
    {"switch", GameValue(new GameDataSwitch(GameValue("k"))), "\"k\""},
    {"exception", GameValue(new GameDataException), "ExceptionType <invisible>"},
    {"empty value", GameValue(), "<null>"},
  };
  for (const Case &c : cases)
  {
    // The label names the failing row, since the assertion sits on the same line for every case.
    SCOPED_TRACE(c.what);
    EXPECT_STREQ(c.value.GetText().Data(), c.text);
  }
  selfHolding.GetData()->GetArray().Clear(); // break the cycle
}

TEST_F(Values, NilOfOtherRecordsNamesThemByIdentity)
{
  // The scalar part has a name in the text, while the code type appears as the address of its type
  // record. The address can differ from run to run, so the expected text has to be formatted here
  // instead of being a literal.
  GameValue v = Nil(GameScalar | GameCode);
  std::string text = v.GetText().Data();
  char expected[64];
  snprintf(expected, sizeof expected, "scalar 0x%llx",
           static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&GameTypeCodeRecord)));
  EXPECT_EQ(text, expected);
}

TEST_F(Values, TypeNamesAndDescriptions)
{
  GameDataNamespace ns(nullptr, "");
  struct Case
  {
    GameValue value;
    // The name describes the data object and the type describes what the value counts as. The two
    // part ways for nil: its name is "void" while its type is the one it was made with.
    const char *typeName;
    GameType type;
  } cases[] = {
    {GameValue(1.0f), "float", GameScalar},
    {GameValue(false), "bool", GameBool},
    {GameValue(new GameDataIf), "if", GameIf},
    {GameValue("s"), "string", GameString},
    {MakeArray({}), "array", GameArray},
    {GameValue(new GameDataNothing), "nothing", GameNothing},
    {Nil(GameScalar), "void", GameScalar},
    {Code("c"), "code", GameCode},
    {GameValue(&ns), "namespace", GameNamespace},
    {GameValue(new GameDataWhile), "while", GameWhile},
    {GameValue(new GameDataWith), "with", GameWith},
    {GameValue(new GameDataForClass), "ForType", GameFor},
    {GameValue(new GameDataSwitch), "Switch <invisible>", GameSwitch},
    {GameValue(new GameDataException), "GameExceptionHelpType", GameException},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.typeName);
    EXPECT_STREQ(c.value.GetData()->GetTypeName(), c.typeName);
    EXPECT_TRUE(c.value.GetType() == c.type);
  }
  // A description is the type name, a space and the text. The namespace therefore reads "namespace
  // Namespace", and an empty value, having no data to name, gives just "<null>".
  EXPECT_STREQ(GameValue(1.0f).GetDescription().Data(), "float 1");
  EXPECT_STREQ(GameValue(&ns).GetDescription().Data(), "namespace Namespace");
  EXPECT_STREQ(GameValue().GetDescription().Data(), "<null>");
}

TEST_F(Values, ReadingAsOtherKinds)
{
  // A value without data can still be read: each getter falls back to a default instead of
  // failing.
  GameValue empty;
  EXPECT_TRUE(empty.GetType() == GameAny);
  EXPECT_EQ(empty.GetScalar(), 0.0f);
  EXPECT_TRUE(empty.GetString().IsEmpty());
  // The two elements of EmptyGameArray tell which layer fell back: the value's own GetArray gives
  // element 1, the data's GetArray gives element 0. Comparing addresses matters, as comparing
  // contents could not tell them apart.
  EXPECT_EQ(&empty.GetArray(), &EmptyGameArray[1]);

  EXPECT_EQ(GameValue(true).GetScalar(), 1.0f);
  EXPECT_EQ(GameValue(false).GetScalar(), 0.0f);
  EXPECT_EQ(GameValue(new GameDataIf(true)).GetScalar(), 1.0f);
  // Conversion works one way: a bool reads as 1 or 0, but a nonzero number does not read as true.
  EXPECT_FALSE(GameValue(5.0f).GetBool());
  EXPECT_STREQ(GameValue("txt").GetString().Data(), "txt");
  // GetString gives the bare source, whereas GetText wraps code in braces: "a=1" here against
  // "{a=1}".
  EXPECT_STREQ(Code("a=1").GetString().Data(), "a=1");
  EXPECT_STREQ(GameValue(new GameDataWhile(new GameDataCode(RString("w")))).GetString().Data(), "w");
  EXPECT_STREQ(GameValue(new GameDataWith).GetString().Data(), "namespace");
  // A scalar read as an array or a string gives the defaults.
  GameValue scalar(2.0f);
  EXPECT_EQ(&scalar.GetData()->GetArray(), &EmptyGameArray[0]);
  EXPECT_EQ(&scalar.GetArray(), &EmptyGameArray[1]);
  EXPECT_TRUE(scalar.GetString().IsEmpty());
  // Assignments replace the data with a new object of that kind.
  GameValue v;
  v = 3.0f;
  EXPECT_TRUE(v.GetType() == GameScalar);
  v = "three";
  EXPECT_TRUE(v.GetType() == GameString);
  v = GameArrayType();
  EXPECT_TRUE(v.GetType() == GameArray);
  v = v; // self-assignment keeps the data alive
  EXPECT_STREQ(v.GetText().Data(), "[]");
}

TEST_F(Values, Equality)
{
  GameDataNamespace ns1(nullptr, ""), ns2(nullptr, "");
  GameValue arr = MakeArray({GameValue(1.0f)});
  GameValue code = Code("x + 1");
  float nan = std::nanf("");
  struct Case
  {
    const char *what;
    GameValue a, b;
    // Being the same object does not make two values equal: an array or a namespace differs even
    // from itself, and so do nil, nothing and empty values. Code and while compare by text, with
    // compares by its namespace, and strings and code respect case. Kinds must match too, so 1 is
    // not equal to true.
    bool equal;
  } cases[] = {
    {"1 and 1", GameValue(1.0f), GameValue(1.0f), true},
    {"1 and 2", GameValue(1.0f), GameValue(2.0f), false},
    {"1 and true", GameValue(1.0f), GameValue(true), false},
    {"true and true", GameValue(true), GameValue(true), true},
    {"if true and bool true", GameValue(new GameDataIf(true)), GameValue(true), false},
    {"NaN and NaN", GameValue(nan), GameValue(nan), false},
    {"a and A", GameValue("a"), GameValue("A"), false},
    {"a and a", GameValue("a"), GameValue("a"), true},
    {"an array with itself", arr, arr, false},
    {"two arrays of 1", MakeArray({GameValue(1.0f)}), MakeArray({GameValue(1.0f)}), false},
    {"code with the same code", code, code, true},
    {"codes of one text", Code("x + 1"), Code("x + 1"), true},
    {"codes differing in case", Code("x"), Code("X"), false},
    {"a namespace with itself", GameValue(&ns1), GameValue(&ns1), false},
    {"withs of one namespace", GameValue(new GameDataWith(&ns1)), GameValue(new GameDataWith(&ns1)), true},
    {"withs of two namespaces", GameValue(new GameDataWith(&ns1)), GameValue(new GameDataWith(&ns2)), false},
    {"with and empty with", GameValue(new GameDataWith(&ns1)), GameValue(new GameDataWith), false},
    {"whiles of one condition text", GameValue(new GameDataWhile(new GameDataCode(RString("c")))),
     GameValue(new GameDataWhile(new GameDataCode(RString("c")))), true},
    {"nothing and nothing", GameValue(new GameDataNothing), GameValue(new GameDataNothing), false},
    {"nil and nil", Nil(GameScalar), Nil(GameScalar), false},
    {"empty and empty", GameValue(), GameValue(), false},
    {"empty and 1", GameValue(), GameValue(1.0f), false},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a.IsEqualTo(c.b), c.equal);
    // Swapping the sides must not change the answer, which matters for mixed pairs such as an
    // empty value and 1.
    EXPECT_EQ(c.b.IsEqualTo(c.a), c.equal);
  }
}

TEST_F(Values, DuplicateCopiesArraysDeepAndReportsWhatCannotBeCopied)
{
  GameDataNamespace ns(nullptr, "");
  GameValue inner = MakeArray({GameValue(1.0f)});
  GameValue source = MakeArray({inner, GameValue(&ns)});
  // Set on the source so that the check on the copy below proves the flag is not carried over.
  source.GetData()->SetReadOnly(true);

  LogCapture log;
  GameValue copy;
  copy.Duplicate(source);
  // One message is expected, for the namespace; the inner array is cloned silently. Stopping here
  // on a mismatch keeps the index in the next check valid.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "Data not cloned: namespace Namespace\n");

  ASSERT_TRUE(copy.GetType() == GameArray);
  EXPECT_NE(copy.GetData(), source.GetData());
  EXPECT_FALSE(copy.GetData()->IsReadOnly());
  const GameArrayType &items = copy.GetArray();
  ASSERT_EQ(items.Size(), 2);
  // A different data object for the nested array shows that the copy goes below the top level. A
  // shallow copy would share it and fail here.
  EXPECT_NE(items[0].GetData(), inner.GetData());
  EXPECT_STREQ(items[0].GetText().Data(), "[1]");
  // An item that cannot be cloned turns into a nil of type any instead of being dropped, so the
  // copy keeps its size and the positions of the other items.
  EXPECT_TRUE(items[1].IsNil());
  EXPECT_TRUE(items[1].GetType() == GameAny);
  EXPECT_STREQ(copy.GetText().Data(), "[[1],any]");
  // The source is unchanged.
  EXPECT_EQ(source.GetArray()[1].GetData(), &ns);
}

TEST_F(Values, DuplicateOfPlainValues)
{
  GameValue s("text"), copy;
  copy.Duplicate(s);
  EXPECT_NE(copy.GetData(), s.GetData());
  EXPECT_TRUE(copy.IsEqualTo(s));
  // Copying the empty value clears the target, which still held the text from the step before.
  copy.Duplicate(GameValue());
  EXPECT_TRUE(copy.IsEmpty());
  GameValue self(4.0f);
  // Source and target are one object here, so the old data must not be lost before it has been
  // cloned.
  self.Duplicate(self);
  EXPECT_EQ(self.GetScalar(), 4.0f);
  GameValue code = Code("y");
  copy.Duplicate(code);
  EXPECT_NE(copy.GetData(), code.GetData());
  EXPECT_TRUE(copy.IsEqualTo(code));
}

TEST_F(Values, ArrayContainsArray)
{
  GameValue a = MakeArray({GameValue(1.0f)});
  GameValue b = MakeArray({GameValue(2.0f), MakeArray({a})});
  // A reference into the storage of a, not a copy. The search looks for this very array, which is
  // why an equal [1] built elsewhere does not count, while a does when reached through [2,[a]].
  const GameArrayType &items = a.GetArray();
  struct Case
  {
    const char *what;
    GameValue value;
    bool contains;
  } cases[] = {
    {"the array itself", a, true},
    {"an array holding it two deep", b, true},
    {"an equal but other array", MakeArray({GameValue(1.0f)}), false},
    {"a scalar", GameValue(1.0f), false},
    {"the empty value", GameValue(), false},
    {"nested arrays without it", Nested(5), false},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ArrayContainsArray(items, c.value), c.contains);
  }
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
}

TEST_F(Values, NamespaceArgument)
{
  GameDataNamespace ns(nullptr, "");
  EXPECT_EQ(GetNamespaceArg(GameValue(&ns)), &ns);
  EXPECT_EQ(GetNamespaceArg(GameValue(1.0f)), nullptr);
  EXPECT_EQ(GetNamespaceArg(GameValue()), nullptr);
  // A nil can report the namespace type without holding a namespace, so the type alone is not
  // enough to hand out a pointer.
  EXPECT_EQ(GetNamespaceArg(Nil(GameNamespace)), nullptr);
}

TEST_F(Values, DebugView)
{
  GameValue item(7.0f);
  GameValue arr = MakeArray({item, GameValue()});
  GameData *data = arr.GetData();
  EXPECT_TRUE(data->IsArray());
  EXPECT_EQ(data->ItemCount(), 2);
  // Index 1 exists but holds an empty value, and it gives the same null as the indexes 2 and -1
  // outside the array. A caller cannot tell these cases apart by the result.
  EXPECT_EQ(data->GetItem(1), nullptr);
  EXPECT_EQ(data->GetItem(2), nullptr);
  EXPECT_EQ(data->GetItem(-1), nullptr);
  // Slot 0 of the array shares the data of item, so this count already includes both holders.
  int before = item.GetData()->RefCounter();
  IDebugValue *got = data->GetItem(0);
  ASSERT_EQ(got, item.GetData());
  // GetItem takes a reference on behalf of the caller, who has to give it back with DebugRelease;
  // otherwise the data would outlive its last value.
  EXPECT_EQ(item.GetData()->RefCounter(), before + 1);
  got->DebugRelease();
  EXPECT_EQ(item.GetData()->RefCounter(), before);

  // Eight bytes leave room for seven characters and the terminator. The full text "[7,<null>]" has
  // ten characters, so it is cut to "[7,<nul" and still ends properly.
  char buffer[8];
  item.GetData()->GetDebugTypeName(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "STR_EVA");
  arr.GetData()->GetDebugValueText(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "[7,<nul");
  EXPECT_FALSE(item.GetData()->IsArray());
  EXPECT_EQ(item.GetData()->ItemCount(), 0);
}

// Values nested past the limit: text, copy and search stop there with an error.
TEST_F(Values, NestingPastTheLimitGivesItsError)
{
  {
    // Exactly at the limit nothing is cut and no error is set: the text has one bracket pair for
    // each level.
    GameValue deepest = Nested(MaxValueNesting);
    std::string expected = std::string(MaxValueNesting, '[') + std::string(MaxValueNesting, ']');
    EXPECT_EQ(deepest.GetText().Data(), expected);
    GameValue copy;
    copy.Duplicate(deepest);
    EXPECT_EQ(copy.GetText().Data(), expected);
    EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
  }

  GameValue tooDeep = Nested(MaxValueNesting + 1);
  // The one array past the limit is replaced by "...", and the levels around it still close their
  // brackets, so the text stays balanced.
  std::string expected = std::string(MaxValueNesting, '[') + "..." + std::string(MaxValueNesting, ']');
  EXPECT_EQ(tooDeep.GetText().Data(), expected);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalValueNesting);
  EXPECT_STREQ(GlobalGameState.GetLastErrorText().Data(), "STR_EVAL_VALUE_NESTING");

  // Clears the error left by the text, so that the next check proves that the copy sets it by
  // itself.
  GlobalGameState.SetError(EvalOK);
  GameValue copy;
  copy.Duplicate(tooDeep);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalValueNesting);
  const GameValue *level = &copy;
  // The copy itself is level 1, so MaxValueNesting - 1 steps end on the last permitted array. With
  // a limit of 3, two steps would reach the third array, whose single item is the nil.
  for (int i = 1; i < MaxValueNesting; ++i)
  {
    ASSERT_EQ(level->GetArray().Size(), 1);
    level = &level->GetArray()[0];
  }
  // The array past the limit became nil in the copy.
  ASSERT_EQ(level->GetArray().Size(), 1);
  EXPECT_TRUE(level->GetArray()[0].IsNil());

  GlobalGameState.SetError(EvalOK);
  GameValue other = MakeArray({});
  // The array searched for is not in there: a search that hits the limit answers true without
  // having found it. The error set beside it tells this apart from a real match.
  EXPECT_TRUE(ArrayContainsArray(other.GetArray(), tooDeep));
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalValueNesting);
}

// Arrays that share their sub-arrays (x = [x, x] again and again) have far
// more paths than arrays: the search ends in time, with the same answers,
// and the depth limit still counts the longest chain, however it is reached.
TEST_F(Values, SearchThroughSharedArraysEndsWithTheSameAnswers)
{
  auto doubled = [](GameValue x, int levels) {
    // Both items are the same array, so each level adds one array but doubles the paths: 60 levels
    // make 2^60 paths to the innermost one.
    for (int i = 0; i < levels; ++i) x = MakeArray({x, x});
    return x;
  };
  GameValue other = MakeArray({});
  GameValue target = MakeArray({GameValue(1.0f)});
  // Nothing is found, so the search cannot stop early. It ends in time only if it does not walk an
  // array again for each path leading to it.
  EXPECT_FALSE(ArrayContainsArray(other.GetArray(), doubled(MakeArray({}), 60)));
  EXPECT_TRUE(ArrayContainsArray(target.GetArray(), doubled(MakeArray({target}), 60)));
  // Found on the last path of all.
  GameValue last = MakeArray({doubled(MakeArray({}), 60), MakeArray({target})});
  EXPECT_TRUE(ArrayContainsArray(target.GetArray(), last));
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);

  // y is a chain of 990 arrays, met first right below the top, then again
  // below `wraps` more arrays: the longest chain is 1 + wraps + 990.
  GameValue y = Nested(990);
  auto reachedTwice = [&](int wraps) {
    // The chain y comes first at the top, so it has already been searched from a shallow level
    // when w leads to it again further down. A search that skipped known arrays regardless of
    // depth would miss the longer chain.
    GameValue w = y;
    for (int i = 0; i < wraps; ++i) w = MakeArray({w});
    return MakeArray({y, w});
  };
  // The longest chain is 1 + 9 + 990 = 1000, which is still accepted. One more wrap makes 1001,
  // and the search answers true with the nesting error.
  EXPECT_FALSE(ArrayContainsArray(other.GetArray(), reachedTwice(9))); // 1000 arrays deep
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
  EXPECT_TRUE(ArrayContainsArray(other.GetArray(), reachedTwice(10))); // 1001
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalValueNesting);
}

TEST_F(Values, DeeplyNestedValuesAreDestroyedWithoutRecursion)
{
  GameValue arrays = MakeArray({});
  // After each step the previous array is held by the new one alone, so dropping the outermost
  // sets off the release of a million arrays. With nested destructor calls for each level, that
  // could exhaust the stack.
  for (int i = 0; i < 1000000; ++i) arrays = MakeArray({arrays});
  arrays = GameValue();
  EXPECT_TRUE(arrays.IsEmpty());

  // A chain through helper values, too.
  GameValue chain(1.0f);
  for (int i = 0; i < 1000000; ++i) chain = GameValue(new GameDataSwitch(chain));
  chain = GameValue();

  // A wide array holding many shared and unshared items.
  GameValue shared = MakeArray({GameValue(1.0f)});
  GameArrayType wide;
  // Odd positions hold the one shared array, 500 times in all, and even positions each get a fresh
  // chain of three.
  for (int i = 0; i < 1000; ++i) wide.Add(i % 2 ? shared : Nested(3));
  GameValue holder(wide);
  // The holder shares its items with this array, so they would stay alive through it. Clearing it
  // first makes the next assignment the one that releases them.
  wide.Clear();
  holder = GameValue();
  EXPECT_STREQ(shared.GetText().Data(), "[1]");
  // A count of 1 shows that the 500 references from the wide array were each given back once, with
  // the variable here as the remaining holder.
  EXPECT_EQ(shared.GetData()->RefCounter(), 1);
}

TEST_F(Values, CloneOfEveryKind)
{
  GameDataNamespace ns(nullptr, "");
  // The raw pointers to the for and switch data are kept for the checks after the loop. They stay
  // valid because the values array below holds both objects until the end of the test.
  auto *forData = new GameDataForClass;
  forData->_varName = "_i";
  forData->_from = 1.0f;
  forData->_to = 5.0f;
  forData->_step = 2.0f;
  forData->_initCode = Code("_i = 0");
  auto *switchData = new GameDataSwitch(GameValue("k"));
  switchData->_state = GameDataSwitch::Matched;
  switchData->_matchedCode = Code("1");
  GameValue values[] = {
    GameValue(2.5f),
    GameValue(true),
    GameValue(new GameDataIf(true)),
    GameValue("s"),
    GameValue(new GameDataNothing),
    Nil(GameScalar | GameString),
    Code("c + 1"),
    GameValue(new GameDataWhile(new GameDataCode(RString("w")))),
    GameValue(new GameDataWith(&ns)),
    GameValue(forData),
    GameValue(switchData),
    GameValue(new GameDataException(Code("t"))),
  };
  for (const GameValue &v : values)
  {
    SCOPED_TRACE(v.GetDescription().Data());
    GameValue copy(v.GetData()->Clone());
    ASSERT_FALSE(copy.IsEmpty());
    EXPECT_NE(copy.GetData(), v.GetData());
    EXPECT_TRUE(copy.GetType() == v.GetType());
    EXPECT_STREQ(copy.GetText().Data(), v.GetText().Data());
    EXPECT_STREQ(copy.GetData()->GetTypeName(), v.GetData()->GetTypeName());
  }
  // A namespace has no clone, so it is left out of the table above. It is also why Duplicate puts
  // a nil in its place.
  EXPECT_EQ(ns.Clone(), nullptr);

  // Helper values share what they hold.
  GameValue forCopy(forData->Clone());
  auto *f = static_cast<GameDataForClass *>(forCopy.GetData());
  EXPECT_STREQ(f->_varName.Data(), "_i");
  EXPECT_EQ(f->_from, 1.0f);
  EXPECT_EQ(f->_to, 5.0f);
  EXPECT_EQ(f->_step, 2.0f);
  // The same data pointer on both sides shows that cloning a helper value is shallow: the code and
  // values it holds are shared, unlike the items of an array in Duplicate.
  EXPECT_EQ(f->_initCode.GetData(), forData->_initCode.GetData());
  GameValue switchCopy(switchData->Clone());
  auto *s = static_cast<GameDataSwitch *>(switchCopy.GetData());
  EXPECT_EQ(s->_state, GameDataSwitch::Matched);
  EXPECT_EQ(s->_switchValue.GetData(), switchData->_switchValue.GetData());
  EXPECT_EQ(s->_matchedCode.GetData(), switchData->_matchedCode.GetData());
  // Index 8 is the with entry of the table above. Inserting a row before it would make the cast
  // below read another kind of object.
  GameValue withCopy(values[8].GetData()->Clone());
  EXPECT_EQ(static_cast<GameDataWith *>(withCopy.GetData())->GetNamespace(), &ns);
  // A fresh for value has its defaults.
  GameDataForClass fresh;
  EXPECT_EQ(fresh._from, 0.0f);
  EXPECT_EQ(fresh._to, 0.0f);
  EXPECT_EQ(fresh._step, 1.0f);
  EXPECT_TRUE(fresh._initCode.IsEmpty());
}

TEST_F(Values, AnArrayValueSharesTheGivenItems)
{
  GameArrayType items;
  items.Add(GameValue("shared"));
  GameValue arr(items);
  EXPECT_EQ(arr.GetArray()[0].GetData(), items[0].GetData());
  // The list itself is copied while its items are shared. Adding to the value's array therefore
  // gives it two items and leaves the original list with one.
  EXPECT_NE(&arr.GetArray(), &items);
  // The array's own storage is changed through GetArray of its data.
  arr.GetData()->GetArray().Add(GameValue(1.0f));
  EXPECT_EQ(arr.GetArray().Size(), 2);
  EXPECT_EQ(items.Size(), 1);
}
