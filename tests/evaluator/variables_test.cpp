/*
 * Checks variable storage from the engine's calls down to the hash table beneath. A set or read
 * through GlobalGameState lower-cases the name; a leading underscore then sends it along the chain
 * of local scopes, while other names go to a namespace. The table tests compare growth, lookup and
 * visiting order with bucket numbers computed here independently. Tests share GlobalGameState and
 * DefaultNamespace, so several rely on these starting empty and without an error, and a local
 * scope has to be begun before the engine accepts writes to underscore names.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "engine/Evaluator/gameData.h"
#include "tests/evaluator/evalTestUtil.h"

namespace
{
class Variables : public EvalTest
{
};

// Runs body with a fresh context whose local scope is `local`.
template <class F>
void InScope(GameVarSpace *local, F body)
{
  // A failed ASSERT in body returns only from the lambda, so EndContext still runs and the context
  // does not leak into the next test.
  GlobalGameState.BeginContext(local);
  body();
  GlobalGameState.EndContext();
}

// h = h * 33 + byte, unsigned, modulo the bucket count.
int ExpectedBucket(const char *name, int buckets)
{
  // For "v0", h is 118 and then 118 * 33 + 48 = 3942, which lands in bucket 12 of 15.
  unsigned h = 0;
  // The bytes are read as unsigned, since a negative char would give a different sum for names
  // with bytes above 127.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) h = h * 33 + *p;
  return static_cast<int>(h % static_cast<unsigned>(buckets));
}

std::string Name(int i)
{
  char buf[16];
  snprintf(buf, sizeof buf, "v%d", i);
  return buf;
}
} // namespace

TEST_F(Variables, GlobalNamesIgnoreCase)
{
  GlobalGameState.VarSet("Speed", GameValue(5.0f));
  EXPECT_EQ(GlobalGameState.VarGet("SPEED").GetScalar(), 5.0f);
  // The three spellings name one variable, stored in lower case, so this write replaces the first
  // value instead of adding an item.
  GlobalGameState.VarSet("sPeEd", GameValue(6.0f));
  EXPECT_EQ(DefaultNamespace.GetVariables().Count(), 1);
  const GameVariable &v = DefaultNamespace.GetVariables().Get("speed");
  EXPECT_STREQ(v._name.Data(), "speed");
  EXPECT_EQ(v._value.GetScalar(), 6.0f);
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
}

TEST_F(Variables, UnderscoreNamesGoToTheScopeChain)
{
  GameVarSpace outer;
  GameVarSpace inner(&outer);
  // Scopes compare names exactly, so direct calls on them have to use the lower-case form that the
  // engine produces.
  outer.VarSet("_x", GameValue(1.0f), false);
  InScope(&inner, [&] {
    // The search runs from the innermost scope outwards and the write lands where the name is
    // found, here in outer.
    GlobalGameState.VarSet("_X", GameValue(2.0f));
    EXPECT_EQ(outer._vars.Get("_x")._value.GetScalar(), 2.0f);
    EXPECT_EQ(inner._vars.Find("_x"), nullptr);

    // VarSetLocal does not look outwards: inner gets its own _x, which hides the 2 that outer
    // keeps.
    GlobalGameState.VarSetLocal("_x", GameValue(3.0f));
    EXPECT_EQ(inner._vars.Get("_x")._value.GetScalar(), 3.0f);
    EXPECT_EQ(outer._vars.Get("_x")._value.GetScalar(), 2.0f);
    EXPECT_EQ(GlobalGameState.VarGet("_x").GetScalar(), 3.0f);

    // A new name lands in the innermost scope.
    GlobalGameState.VarSet("_y", GameValue(4.0f));
    EXPECT_NE(inner._vars.Find("_y"), nullptr);
    EXPECT_EQ(outer._vars.Find("_y"), nullptr);
    EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
  });
}

TEST_F(Variables, VarLocalDeclaresNilInTheInnermostScopeOnly)
{
  GameVarSpace outer;
  GameVarSpace inner(&outer);
  outer.VarSet("_a", GameValue(1.0f), false);
  InScope(&inner, [&] {
    // The nil declared here hides outer's 1: a declared name ends the search even though its value
    // is nil.
    GlobalGameState.VarLocal("_A");
    ASSERT_NE(inner._vars.Find("_a"), nullptr);
    EXPECT_TRUE(inner._vars.Get("_a")._value.IsNil());
    EXPECT_TRUE(GlobalGameState.VarGet("_a").IsNil());
    // A second declaration keeps the value.
    inner.VarSet("_a", GameValue(2.0f), false);
    GlobalGameState.VarLocal("_a");
    EXPECT_EQ(GlobalGameState.VarGet("_a").GetScalar(), 2.0f);
  });
}

TEST_F(Variables, MissingUnderscoreNameWithAndWithoutAScope)
{
  GameVarSpace scope;
  // With a scope a miss reads the global namespace, then gives nil.
  InScope(&scope, [&] {
    GameValue v = GlobalGameState.VarGet("_x");
    EXPECT_TRUE(v.IsNil());
    EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
    DefaultNamespace.VarSet("_x", GameValue(9.0f), false);
    EXPECT_EQ(GlobalGameState.VarGet("_x").GetScalar(), 9.0f);
    // The last argument keeps the read from falling back to the global namespace, so the 9 is not
    // seen.
    EXPECT_TRUE(GlobalGameState.VarGet("_x", nullptr, true).IsNil());
  });

  // Without one it is an error, and a write changes nothing.
  struct Case
  {
    const char *what;
    void (*op)();
  } cases[] = {
    {"read", [] { EXPECT_TRUE(GlobalGameState.VarGet("_z").IsNil()); }},
    {"write", [] { GlobalGameState.VarSet("_z", GameValue(1.0f)); }},
    {"declare", [] { GlobalGameState.VarLocal("_z"); }},
    {"set local", [] { GlobalGameState.VarSetLocal("_z", GameValue(1.0f)); }},
    {"forced local", [] { GlobalGameState.VarSet("g", GameValue(1.0f), false, true); }},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    // Cleared so that each operation has to raise EvalNamespace itself and cannot pass on the
    // error of the one before.
    GlobalGameState.SetError(EvalOK);
    LogCapture log; // the report has no machine position
    c.op();
    EXPECT_EQ(GlobalGameState.GetLastError(), EvalNamespace);
    EXPECT_EQ(DefaultNamespace.GetVariables().Find("_z"), nullptr);
    EXPECT_EQ(DefaultNamespace.GetVariables().Find("g"), nullptr);
  }
}

TEST_F(Variables, VarSetLocalWantsAnUnderscoreUnlessForced)
{
  GameVarSpace scope;
  InScope(&scope, [&] {
    LogCapture log;
    GlobalGameState.VarSetLocal("plain", GameValue(1.0f));
    EXPECT_EQ(GlobalGameState.GetLastError(), EvalBadVar);
    EXPECT_EQ(scope._vars.Find("plain"), nullptr);
    GlobalGameState.SetError(EvalOK);
    GlobalGameState.VarSetLocal("Plain", GameValue(2.0f), false, true);
    EXPECT_EQ(scope._vars.Get("plain")._value.GetScalar(), 2.0f);
    EXPECT_EQ(GlobalGameState.GetLastError(), EvalOK);
  });
}

TEST_F(Variables, GivenNamespaceAndTheDefaultNamespaceFlag)
{
  GameDataNamespace ns(nullptr, "");
  // A namespace passed in takes the write in place of the default one, which is why the read
  // without it finds nothing.
  GlobalGameState.VarSet("a", GameValue(1.0f), false, false, &ns);
  EXPECT_EQ(GlobalGameState.VarGet("A", &ns).GetScalar(), 1.0f);
  EXPECT_TRUE(GlobalGameState.VarGet("a").IsNil());

  // With the flag off, access to plain names without a namespace fails with EvalNamespace, while
  // calls that pass ns still work.
  GlobalGameState.SetDefaultNamespaceOn(false);
  LogCapture log;
  GlobalGameState.VarSet("b", GameValue(1.0f));
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalNamespace);
  GlobalGameState.SetError(EvalOK);
  EXPECT_TRUE(GlobalGameState.VarGet("b").IsNil());
  EXPECT_EQ(GlobalGameState.GetLastError(), EvalNamespace);
  GlobalGameState.SetError(EvalOK);
  DefaultNamespace.VarSet("c", GameValue(1.0f), false);
  GlobalGameState.VarResetGlobals(); // does nothing while the flag is off
  EXPECT_EQ(DefaultNamespace.GetVariables().Count(), 1);
  EXPECT_EQ(GlobalGameState.VarGet("a", &ns).GetScalar(), 1.0f);
  // The flag goes back on before the reset, which would otherwise leave c in place, and before
  // later tests use the shared engine.
  GlobalGameState.SetDefaultNamespaceOn(true);

  GlobalGameState.VarResetGlobals();
  EXPECT_EQ(DefaultNamespace.GetVariables().Count(), 0);
  EXPECT_EQ(ns.GetVariables().Count(), 1);
}

TEST_F(Variables, ReadOnlyIsStoredAndOverwritten)
{
  // The flag is only recorded; a later VarSet through the engine replaces the value and the flag
  // together.
  GlobalGameState.VarSet("k", GameValue(1.0f), true);
  EXPECT_TRUE(DefaultNamespace.GetVariables().Get("k")._readOnly);
  GlobalGameState.VarSet("k", GameValue(2.0f), false);
  const GameVariable &v = DefaultNamespace.GetVariables().Get("k");
  EXPECT_FALSE(v._readOnly);
  EXPECT_EQ(v._value.GetScalar(), 2.0f);
}

TEST_F(Variables, ScopeAndNamespaceResults)
{
  GameVarSpace outer;
  GameVarSpace inner(&outer);
  EXPECT_TRUE(outer.VarSet("_p", GameValue(1.0f), false));  // added
  EXPECT_FALSE(inner.VarSet("_p", GameValue(2.0f), true));  // changed in the parent
  GameValue got;
  EXPECT_TRUE(inner.VarGet("_p", got));
  EXPECT_EQ(got.GetScalar(), 2.0f);
  EXPECT_FALSE(inner.VarGet("_q", got));
  // A miss also overwrites the output, so the 2 read before does not linger in got.
  EXPECT_TRUE(got.IsNil());
  EXPECT_FALSE(outer.VarGet("_P", got)); // names are compared exactly

  GameDataNamespace ns(nullptr, "");
  EXPECT_TRUE(ns.VarSet("n", GameValue(1.0f), false));
  EXPECT_FALSE(ns.VarSet("n", GameValue(2.0f), false));
  EXPECT_TRUE(ns.VarGet("n", got));
  EXPECT_EQ(got.GetScalar(), 2.0f);
  EXPECT_FALSE(ns.VarGet("m", got));
  EXPECT_TRUE(got.IsNil());
  inner.Reset();
  outer.Reset();
  EXPECT_FALSE(inner.VarGet("_p", got));
}

TEST_F(Variables, BucketsGrowAtTheirThresholds)
{
  // A table takes 16 items per bucket before it grows: 15 * 16 = 240, 31 * 16 = 496 and 63 * 16 =
  // 1008. The list has each of these limits and the count one past it.
  struct Case
  {
    int items, buckets;
  } cases[] = {{0, 15}, {1, 15}, {240, 15}, {241, 31}, {496, 31}, {497, 63}, {1008, 63}, {1009, 127}};
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.items);
    GameVariableMap map;
    for (int i = 0; i < c.items; ++i) map.Add(GameVariable(Name(i).c_str(), GameValue(float(i)), false));
    EXPECT_EQ(map.BucketCount(), c.buckets);
    EXPECT_EQ(map.Count(), c.items);
    for (int i = 0; i < c.items; ++i)
    {
      const GameVariable *v = map.Find(Name(i).c_str());
      ASSERT_NE(v, nullptr);
      ASSERT_EQ(v->_value.GetScalar(), float(i));
    }
    map.Reset();
    EXPECT_EQ(map.BucketCount(), 15);
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.Find("v0"), nullptr);
  }
}

TEST_F(Variables, NamespaceGrowsAndResetsThroughTheEngine)
{
  for (int i = 0; i < 241; ++i) GlobalGameState.VarSet(Name(i).c_str(), GameValue(1.0f));
  EXPECT_EQ(DefaultNamespace.GetVariables().BucketCount(), 31);
  GlobalGameState.VarResetGlobals();
  EXPECT_EQ(DefaultNamespace.GetVariables().BucketCount(), 15);
  EXPECT_EQ(DefaultNamespace.GetVariables().Count(), 0);
}

TEST_F(Variables, AddReplacesAndAnswersTheBucket)
{
  GameVariableMap map;
  const char *names[] = {"speed", "_x", "a", "longer_variable_name", "\xe9t\xe9"};
  // Add returns the number of the bucket that takes the item. The last name has bytes above 127,
  // which must be hashed as unsigned.
  for (const char *n : names) EXPECT_EQ(map.Add(GameVariable(n, GameValue(1.0f), false)), ExpectedBucket(n, 15));
  // An equal name replaces value and flag in place, so the count stays at the five names added.
  EXPECT_EQ(map.Add(GameVariable("a", GameValue(2.0f), true)), ExpectedBucket("a", 15));
  EXPECT_EQ(map.Count(), 5);
  EXPECT_EQ(map.Get("a")._value.GetScalar(), 2.0f);
  EXPECT_TRUE(map.Get("a")._readOnly);
  // A miss in Get answers with the shared NotFoundVariable, so its address tells a miss from a
  // held nil.
  EXPECT_EQ(&map.Get("missing"), &NotFoundVariable);
  // With the five names already held this makes 246 items, over the limit of 240, so speed is now
  // placed among 31 buckets.
  for (int i = 0; i < 241; ++i) map.Add(GameVariable(Name(i).c_str(), GameValue(), false));
  EXPECT_EQ(map.Add(GameVariable("speed", GameValue(), false)), ExpectedBucket("speed", 31));
}

// RemoveAddedSince drops what was added after the mark; the others stay in
// their buckets in the order they were added. Where the items have moved
// since (the table grew, or left its inline storage), it removes nothing and
// says so; dropping every item resets the table.
TEST_F(Variables, RemoveAddedSinceKeepsTheOthersInOrder)
{
  auto order = [](const GameVariableMap &map) {
    std::vector<float> values;
    map.ForEach([&](const GameVariable &v) { values.push_back(v._value.GetScalar()); });
    return values;
  };
  auto fill = [](GameVariableMap &map, int from, int to) {
    for (int i = from; i < to; ++i) map.Add(GameVariable(Name(i).c_str(), GameValue(float(i)), false));
  };

  GameVariableMap map;
  fill(map, 0, 100);
  const std::vector<float> before = order(map);
  // The mark records the bucket sizes. Within a bucket items stay in the order added, so the newer
  // ones are those past the recorded size.
  const AutoArray<int> mark = map.BucketSizes();
  fill(map, 100, 130); // 130 items still fit 15 buckets
  ASSERT_EQ(map.BucketCount(), 15);
  EXPECT_TRUE(map.RemoveAddedSince(mark));
  EXPECT_EQ(map.Count(), 100);
  EXPECT_EQ(order(map), before);
  EXPECT_EQ(map.Find("v100"), nullptr);
  ASSERT_NE(map.Find("v99"), nullptr);
  EXPECT_EQ(map.Find("v99")->_value.GetScalar(), 99.0f);

  // Going from 100 to 320 items passes 240 and rehashes into 31 buckets, so the sizes noted for 15
  // no longer apply.
  fill(map, 100, 320);
  EXPECT_EQ(map.BucketCount(), 31);
  EXPECT_FALSE(map.RemoveAddedSince(mark));
  EXPECT_EQ(map.Count(), 320);

  // A table that holds its few items in itself.
  GameVariableMap few;
  fill(few, 0, 2);
  const AutoArray<int> two = few.BucketSizes();
  fill(few, 2, 3);
  EXPECT_TRUE(few.RemoveAddedSince(two));
  EXPECT_EQ(order(few), (std::vector<float>{0.0f, 1.0f}));
  fill(few, 2, 6); // past the items it holds in itself
  EXPECT_FALSE(few.RemoveAddedSince(two));
  EXPECT_EQ(few.Count(), 6);

  GameVariableMap empty;
  const AutoArray<int> none = empty.BucketSizes();
  fill(empty, 0, 3);
  EXPECT_TRUE(empty.RemoveAddedSince(none));
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.Find("v0"), nullptr);
}

// However few the items (a call's scope holds one), they are visited bucket
// by bucket, each bucket's in the order added, before and after one is
// removed, and the table answers for each of them.
TEST_F(Variables, FewItemsAreVisitedBucketByBucket)
{
  // One to eight items cover both forms of the table: up to four are held in the table itself,
  // from five on in buckets.
  for (int n = 1; n <= 8; ++n)
    for (int removed = 0; removed < n; ++removed)
    {
      SCOPED_TRACE(testing::Message() << n << " items, v" << removed << " removed");
      GameVariableMap map;
      std::vector<std::string> names;
      // With three items the names are v0, v7 and v14, in buckets 12, 4 and 1, so they are visited
      // as v14, v7, v0.
      for (int i = 0; i < n; ++i) names.push_back(Name(i * 7));
      for (const std::string &name : names) map.Add(GameVariable(name.c_str(), GameValue(1.0f), false));
      auto order = [&] {
        std::vector<std::string> visited;
        map.ForEach([&](const GameVariable &v) { visited.push_back(v._name.Data()); });
        return visited;
      };
      auto expected = [&] {
        std::vector<std::string> sorted = names;
        // The sort has to be stable, so that names sharing a bucket keep the order in which they
        // were added.
        std::stable_sort(sorted.begin(), sorted.end(), [](const std::string &a, const std::string &b) {
          return ExpectedBucket(a.c_str(), 15) < ExpectedBucket(b.c_str(), 15);
        });
        return sorted;
      };
      EXPECT_EQ(order(), expected());
      // A copy, because the erase below destroys or overwrites the string in names.
      std::string gone = names[removed];
      EXPECT_TRUE(map.Remove(gone.c_str()));
      EXPECT_FALSE(map.Remove(gone.c_str()));
      names.erase(names.begin() + removed);
      EXPECT_EQ(map.Count(), n - 1);
      EXPECT_EQ(order(), expected());
      EXPECT_EQ(map.Find(gone.c_str()), nullptr);
      for (const std::string &name : names) EXPECT_NE(map.Find(name.c_str()), nullptr) << name;
      map.Reset();
      EXPECT_EQ(map.Count(), 0);
      EXPECT_EQ(order(), std::vector<std::string>());
    }
}

// A copied or moved table holds the same items in the same order, few or
// many; the moved-from table is left empty and usable.
TEST_F(Variables, CopiedAndMovedTablesKeepTheirItems)
{
  // Four is the most that the table holds in itself and five the first count in buckets; 300 needs
  // 31 buckets.
  for (int n : {0, 1, 4, 5, 300})
  {
    SCOPED_TRACE(n);
    GameVariableMap map;
    for (int i = 0; i < n; ++i) map.Add(GameVariable(Name(i).c_str(), GameValue(float(i)), false));
    auto order = [](const GameVariableMap &m) {
      std::vector<float> values;
      m.ForEach([&](const GameVariable &v) { values.push_back(v._value.GetScalar()); });
      return values;
    };
    std::vector<float> expected = order(map);
    ASSERT_EQ(expected.size(), size_t(n));
    GameVariableMap copy(map);
    EXPECT_EQ(order(copy), expected);
    EXPECT_EQ(order(map), expected);
    GameVariableMap assigned;
    assigned.Add(GameVariable("other", GameValue(), false));
    assigned = copy;
    EXPECT_EQ(order(assigned), expected);
    GameVariableMap moved(std::move(copy));
    EXPECT_EQ(order(moved), expected);
    EXPECT_EQ(copy.Count(), 0);
    EXPECT_EQ(copy.Find("v0"), nullptr);
    copy.Add(GameVariable("again", GameValue(1.0f), false));
    EXPECT_EQ(copy.Count(), 1);
    assigned = std::move(moved);
    EXPECT_EQ(order(assigned), expected);
    if (n > 0)
    {
      EXPECT_NE(assigned.Find(Name(n - 1).c_str()), nullptr);
    }
  }
}

TEST_F(Variables, NamedNamespacesAreListedWhileTheyLive)
{
  // An engine of its own keeps the list free of the namespaces that GlobalGameState already names,
  // such as default.
  GameState engine;
  {
    GameDataNamespace unnamed(&engine, "");
    GameDataNamespace named(&engine, "Mission");
    EXPECT_EQ(engine.GetNamedNamespaces().Size(), 1);
    EXPECT_EQ(engine.FindNamespace("MISSION"), &named);
    EXPECT_EQ(engine.FindNamespace("other"), nullptr);
  }
  EXPECT_EQ(engine.FindNamespace("mission"), nullptr);
  EXPECT_EQ(engine.GetNamedNamespaces().Size(), 0);
  EXPECT_EQ(GlobalGameState.FindNamespace("default"), &DefaultNamespace);

  // A namespace that outlives its engine is left alone.
  auto engine2 = std::make_unique<GameState>();
  GameDataNamespace survivor(engine2.get(), "late");
  // The engine goes first, so both the write below and survivor's destructor run after it is gone.
  engine2.reset();
  survivor.VarSet("x", GameValue(1.0f), false);
}

TEST_F(Variables, BindingTheGlobalNamespaceCountsIt)
{
  GameDataNamespace ns(nullptr, "");
  int base = ns.RefCounter();
  // SetGlobalVariables returns the binding it replaces and holds one reference to the new one;
  // binding the same namespace again adds none.
  EXPECT_EQ(GlobalGameState.SetGlobalVariables(&ns), nullptr);
  EXPECT_EQ(ns.RefCounter(), base + 1);
  EXPECT_EQ(GlobalGameState.SetGlobalVariables(&ns), &ns);
  EXPECT_EQ(ns.RefCounter(), base + 1);
  EXPECT_EQ(GlobalGameState.GetGlobalVariables(), &ns);
  EXPECT_EQ(GlobalGameState.SetGlobalVariables(nullptr), &ns);
  EXPECT_EQ(ns.RefCounter(), base);
  // References never destroy a namespace.
  {
    GameValue v(&ns);
  }
  EXPECT_EQ(ns.RefCounter(), base);
  // The count starts at 1 or more, so releasing every outside reference does not bring it to zero.
  EXPECT_GE(base, 1);
}

TEST_F(Variables, DebugViewOfAVariable)
{
  GameVariable v("longname", GameValue(3.0f), false);
  // Room for four characters and the terminator, so longname is cut to long.
  char buffer[5];
  v.GetName(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "long");
  IDebugValue *value = v.GetValue();
  ASSERT_NE(value, nullptr);
  value->GetDebugValueText(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "3");
  value->DebugRelease();
  GameVariable unnamed;
  unnamed.GetName(buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(unnamed.GetValue(), nullptr);
}

namespace
{
// The order in which a table that stores its items in the buckets of
// h * 33 + c visits them: growth as the table's, each bucket's items in the
// order added, a grown table filled from the old buckets in order.
class PlainHashTableOrder
{
  std::vector<std::vector<std::string>> _buckets = std::vector<std::vector<std::string>>(15);
  size_t _count = 0;

public:
  void Add(const std::string &name)
  {
    // A name already held keeps its place, as in the map, where a replacement does not move the
    // item.
    for (const std::vector<std::string> &bucket : _buckets)
      if (std::find(bucket.begin(), bucket.end(), name) != bucket.end()) return;
    long long n = static_cast<long long>(_buckets.size());
    if (16 * n < static_cast<long long>(_count) + 1)
    {
      // 2 * m - 1 buckets of 16 items hold 32 * m - 16. Adding the 241st item to 15 buckets gives
      // m = 16, which has room for 496, so the table grows to 31.
      long long m = n + 1;
      while (32 * m - 16 < static_cast<long long>(_count) + 1) m *= 2;
      std::vector<std::vector<std::string>> grown(static_cast<size_t>(2 * m - 1));
      // Items are refilled in visiting order, not in the order added. If "a" (97, bucket 7) was
      // added before "B" (66, bucket 6), both fall in bucket 4 of 31, and "B" now comes first.
      for (const std::vector<std::string> &bucket : _buckets)
        for (const std::string &s : bucket) grown[ExpectedBucket(s.c_str(), static_cast<int>(grown.size()))].push_back(s);
      _buckets.swap(grown);
    }
    _buckets[ExpectedBucket(name.c_str(), static_cast<int>(_buckets.size()))].push_back(name);
    ++_count;
  }
  void Remove(const std::string &name)
  {
    for (std::vector<std::string> &bucket : _buckets)
    {
      auto it = std::find(bucket.begin(), bucket.end(), name);
      if (it == bucket.end()) continue;
      bucket.erase(it);
      if (--_count == 0) _buckets.assign(15, {});
      return;
    }
  }
  std::vector<std::string> Order() const
  {
    std::vector<std::string> all;
    for (const std::vector<std::string> &bucket : _buckets) all.insert(all.end(), bucket.begin(), bucket.end());
    return all;
  }
};

std::vector<std::string> Visited(const GameVariableMap &map)
{
  std::vector<std::string> names;
  map.ForEach([&](const GameVariable &v) { names.push_back(v._name.Data()); });
  return names;
}

std::string Colliding(int i) { return CollidingName(i, 'x', 12); }
} // namespace

// Saved variables and listings come out in the order of the h * 33 + c
// buckets, whatever the table stores them by: through growth, removals,
// replacements, copies and moves, for plain names and for names that all
// share one such bucket.
TEST_F(Variables, VisitOrderIsThatOfThePlainHashBuckets)
{
  for (bool colliding : {false, true})
  {
    SCOPED_TRACE(colliding ? "colliding names" : "plain names");
    // 7 has no factor in common with 1500, so the 1300 indices used here give distinct plain
    // names.
    auto name = [&](int i) { return colliding ? Colliding(i) : Name(i * 7 % 1500); };
    GameVariableMap map;
    PlainHashTableOrder expected;
    for (int step = 0; step < 3000; ++step)
    {
      // 37 and 1300 share no factor, so 1300 steps go through every index once in a scattered
      // order. The first pass adds 1040 plain names, more than the 1008 that 63 buckets take,
      // which brings the table to 127; later additions replace names already held.
      std::string n = name(step * 37 % 1300);
      if (step % 5 == 3)
      {
        map.Remove(n.c_str());
        expected.Remove(n);
      }
      else
      {
        map.Add(GameVariable(n.c_str(), GameValue(float(step)), false));
        expected.Add(n);
      }
      if (step % 250 == 0 || step == 2999)
      {
        ASSERT_EQ(Visited(map), expected.Order()) << "after step " << step;
      }
    }
    const std::vector<std::string> present = expected.Order();
    for (int i = 0; i < 1300; ++i)
    {
      std::string n = name(i);
      bool held = std::find(present.begin(), present.end(), n) != present.end();
      ASSERT_EQ(map.Find(n.c_str()) != nullptr, held) << n;
    }
    GameVariableMap copy(map);
    EXPECT_EQ(Visited(copy), present);
    GameVariableMap moved(std::move(copy));
    EXPECT_EQ(Visited(moved), present);
  }
}

// Reset with a callback tells it of every item once, then leaves the table
// as Reset does; the first item of an empty table is added without a
// lookup. Either way the table then serves as a fresh one filled alike.
TEST_F(Variables, ResetTellingEachItemAndTheFirstItemOfAnEmptyTable)
{
  auto order = [](const GameVariableMap &map) {
    std::vector<std::string> names;
    map.ForEach([&](const GameVariable &v) { names.push_back(v._name.Data()); });
    return names;
  };
  // In the table itself (0-4 items), in buckets (5), in grown buckets (241).
  for (int items : {0, 1, 4, 5, 241})
  {
    SCOPED_TRACE(items);
    GameVariableMap map;
    for (int i = 0; i < items; ++i) map.Add(GameVariable(Name(i).c_str(), GameValue(float(i)), false));
    // Layout changes on Reset, also when the table was already empty, and again when the first
    // item goes in, so a value noted earlier no longer matches.
    const uint64_t layout = map.Layout();
    std::vector<std::string> told;
    map.Reset([&](GameVariable &v) { told.push_back(v._name.Data()); });
    std::vector<std::string> added;
    for (int i = 0; i < items; ++i) added.push_back(Name(i));
    // The order in which Reset reports the items is left open; sorting both lists checks only that
    // each name is told once.
    std::sort(told.begin(), told.end());
    std::sort(added.begin(), added.end());
    EXPECT_EQ(told, added);
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.BucketCount(), 15);
    EXPECT_NE(map.Layout(), layout);
    EXPECT_EQ(map.Find("v0"), nullptr);

    const Ref<VarName> first = InternName("_first");
    const uint64_t empty = map.Layout();
    GameVariable &v = map.EmplaceFirst(first->Hash(), *first, GameValue(7.0f), true);
    EXPECT_NE(map.Layout(), empty);
    EXPECT_EQ(map.Find("_first"), &v);
    EXPECT_EQ(v._value.GetScalar(), 7.0f);
    EXPECT_TRUE(v._readOnly);
    GameVariableMap fresh;
    fresh.Add(GameVariable("_first", GameValue(7.0f), true));
    // Six more make seven items, past the four held in the table itself, so items move; v is
    // checked before this for that reason.
    for (int i = 0; i < 6; ++i)
    {
      map.Add(GameVariable(Name(i).c_str(), GameValue(float(i)), false));
      fresh.Add(GameVariable(Name(i).c_str(), GameValue(float(i)), false));
    }
    EXPECT_EQ(order(map), order(fresh));
  }
}
