// Lookups through chains of local scopes that are not one stack: sibling
// chains used in turns, scopes looked into from the middle of a chain,
// scopes that change, grow, empty and go while other chains are in use.
// Each answer must be that of a walk from the scope outwards.
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "engine/Evaluator/gameData.h"
#include "tests/evaluator/evalTestUtil.h"

namespace
{
// The scopes as a walk sees them: each its own names and values.
struct ModelScope
{
  int parent; // -1 for none
  std::map<std::string, float> vars;
  bool alive = true;
};

class ScopeChains : public EvalTest
{
protected:
  std::vector<ModelScope> model;
  std::vector<std::unique_ptr<GameVarSpace>> scopes;

  int NewScope(int parent)
  {
    model.push_back(ModelScope{parent, {}});
    scopes.push_back(std::make_unique<GameVarSpace>(parent < 0 ? nullptr : scopes[parent].get()));
    return static_cast<int>(scopes.size()) - 1;
  }
  // The scope of the walk's hit, or -1.
  int Holder(int scope, const std::string &name) const
  {
    for (; scope >= 0; scope = model[scope].parent)
      if (model[scope].vars.count(name)) return scope;
    return -1;
  }
  // What the scope finds under the name: its value, or NaN for none.
  static float Found(const GameVariable *v)
  {
    return v && !v->_value.IsNil() ? v->_value.GetScalar() : std::nanf("");
  }
  float Expected(int scope, const std::string &name) const
  {
    int holder = Holder(scope, name);
    return holder < 0 ? std::nanf("") : model[holder].vars.at(name);
  }
  void ExpectAllFound(const std::vector<std::string> &names, const char *when)
  {
    for (size_t s = 0; s < scopes.size(); ++s)
      if (model[s].alive)
        for (const std::string &name : names)
        {
          float expected = Expected(static_cast<int>(s), name), found = Found(scopes[s]->Find(*InternName(name.c_str())));
          if (std::isnan(expected)) ASSERT_TRUE(std::isnan(found)) << when << ": scope " << s << " " << name;
          else ASSERT_EQ(found, expected) << when << ": scope " << s << " " << name;
        }
  }
};
} // namespace

// Small cases that a single stack of bindings gets wrong.
TEST_F(ScopeChains, SiblingsAndTheMiddleOfAChain)
{
  const int root = NewScope(-1);
  const int left = NewScope(root), right = NewScope(root);
  const int deep = NewScope(left);
  Ref<VarName> x = InternName("_x"), y = InternName("_y");
  scopes[root]->VarSet(*x, GameValue(1.0f), false);
  scopes[left]->VarSetHere(*x, GameValue(2.0f), false);
  scopes[deep]->VarSetHere(*y, GameValue(3.0f), false);
  // The sibling does not see the other side's binding, nor the middle of a
  // chain the bindings further in.
  EXPECT_EQ(Found(scopes[deep]->Find(*x)), 2.0f);
  EXPECT_EQ(Found(scopes[right]->Find(*x)), 1.0f);
  EXPECT_EQ(scopes[right]->Find(*y), nullptr);
  EXPECT_EQ(Found(scopes[deep]->Find(*y)), 3.0f);
  EXPECT_EQ(scopes[left]->Find(*y), nullptr);
  EXPECT_EQ(Found(scopes[left]->Find(*x)), 2.0f);
  // A set from the sibling changes the root's variable; the deep scope
  // still sees its parent's.
  EXPECT_FALSE(scopes[right]->VarSet(*x, GameValue(4.0f), false));
  EXPECT_EQ(Found(scopes[deep]->Find(*x)), 2.0f);
  EXPECT_EQ(Found(scopes[root]->Find(*x)), 4.0f);
  // A name the root gains while a chain further in is in use shows in both
  // chains; a name the middle gains shows only below it.
  EXPECT_EQ(Found(scopes[deep]->Find(*y)), 3.0f);
  scopes[root]->VarSetHere(*y, GameValue(5.0f), false);
  EXPECT_EQ(Found(scopes[right]->Find(*y)), 5.0f);
  EXPECT_EQ(Found(scopes[deep]->Find(*y)), 3.0f);
  EXPECT_EQ(Found(scopes[left]->Find(*y)), 5.0f);
  // Emptying the middle uncovers the root's variable below it.
  scopes[left]->Reset();
  EXPECT_EQ(Found(scopes[deep]->Find(*x)), 4.0f);
  // A scope going away while the other chain is in use.
  EXPECT_EQ(Found(scopes[right]->Find(*x)), 4.0f);
  scopes[deep].reset();
  scopes[left].reset();
  EXPECT_EQ(Found(scopes[right]->Find(*y)), 5.0f);
  EXPECT_EQ(Found(scopes[root]->Find(*x)), 4.0f);
}

// A scope whose table grows (past the items it holds in itself, a bucket's
// room and the 240 items of 15 buckets) while it is the innermost of the
// chain keeps every binding, its own and those it hides.
TEST_F(ScopeChains, GrowingTheInnermostScopeKeepsItsBindings)
{
  const int outer = NewScope(-1), inner = NewScope(outer);
  std::vector<Ref<VarName>> names;
  for (int i = 0; i < 600; ++i) names.push_back(InternName(("_g" + std::to_string(i)).c_str()));
  for (int i = 0; i < 600; i += 2) scopes[outer]->VarSetHere(*names[i], GameValue(float(-i)), false);
  for (int i = 0; i < 600; ++i)
  {
    if (i % 3 == 0) scopes[inner]->VarSetHere(*names[i], GameValue(float(i)), false);
    ASSERT_NE(scopes[inner]->Find(*names[0]), nullptr);
  }
  for (int i = 0; i < 600; ++i)
  {
    float expected = i % 3 == 0 ? float(i) : i % 2 == 0 ? float(-i) : std::nanf("");
    float found = Found(scopes[inner]->Find(*names[i]));
    if (std::isnan(expected)) ASSERT_TRUE(std::isnan(found)) << i;
    else ASSERT_EQ(found, expected) << i;
  }
  EXPECT_EQ(scopes[inner]->_vars.BucketCount(), 15);
  EXPECT_EQ(scopes[outer]->_vars.BucketCount(), 31);
  scopes[inner].reset();
  EXPECT_EQ(Found(scopes[outer]->Find(*names[0])), -0.0f);
  EXPECT_EQ(Found(scopes[outer]->Find(*names[598])), -598.0f);
}

// Random work on a tree of scopes, each answer checked against a walk.
TEST_F(ScopeChains, RandomWorkAgreesWithAWalk)
{
  std::mt19937 random(55);
  std::vector<std::string> names;
  for (const char *n : {"_a", "_b", "_c", "_d", "_e", "_this", "_x", "plain"}) names.push_back(n);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto aliveScope = [&] {
    for (;;)
    {
      int s = pick(static_cast<int>(scopes.size()));
      if (model[s].alive) return s;
    }
  };
  auto hasAliveChild = [&](int s) {
    for (const ModelScope &m : model)
      if (m.alive && m.parent == s) return true;
    return false;
  };
  NewScope(-1);
  NewScope(0);
  for (int step = 0; step < 6000; ++step)
  {
    const int s = aliveScope();
    const std::string &name = names[pick(static_cast<int>(names.size()))];
    Ref<VarName> record = InternName(name.c_str());
    const float value = float(step);
    switch (pick(10))
    {
    case 0:
      if (scopes.size() < 60) NewScope(s);
      break;
    case 1: // a scope without live scopes inside it goes
      if (s != 0 && !hasAliveChild(s))
      {
        scopes[s].reset();
        model[s].alive = false;
        model[s].vars.clear();
      }
      break;
    case 2:
    {
      int holder = Holder(s, name);
      EXPECT_EQ(scopes[s]->VarSet(*record, GameValue(value), false), holder < 0) << step;
      model[holder < 0 ? s : holder].vars[name] = value;
      break;
    }
    case 3:
      scopes[s]->VarSetHere(*record, GameValue(value), false);
      model[s].vars[name] = value;
      break;
    case 4:
      scopes[s]->VarLocal(*record);
      // Nil counts as no number here: the model keeps NaN for it.
      if (!model[s].vars.count(name)) model[s].vars[name] = std::nanf("");
      break;
    case 5:
      if (pick(8) == 0)
      {
        scopes[s]->Reset();
        model[s].vars.clear();
      }
      break;
    case 6: // a load fills a table directly, out of the chain
      if (pick(4) == 0 && !model[s].vars.count(name))
      {
        scopes[s]->Detach();
        scopes[s]->_vars.Add(GameVariable(name.c_str(), GameValue(value), false));
        model[s].vars[name] = value;
      }
      break;
    case 7: // many names at once: the table grows
      if (pick(20) == 0)
        for (int i = 0; i < 260; ++i)
        {
          std::string many = "_m" + std::to_string(i);
          scopes[s]->VarSetHere(many.c_str(), GameValue(value), false);
          model[s].vars[many] = value;
        }
      break;
    default:
    {
      const GameVariable *v = pick(2) ? scopes[s]->Find(*record) : scopes[s]->Find(NameKey(name.c_str()));
      int holder = Holder(s, name);
      ASSERT_EQ(v != nullptr, holder >= 0) << step << " " << name;
      if (v && !v->_value.IsNil())
      {
        ASSERT_EQ(v->_value.GetScalar(), model[holder].vars.at(name)) << step;
      }
    }
    }
    if (step % 500 == 499) ExpectAllFound(names, "after a stretch of work");
  }
  // Gone in another order than made.
  for (size_t s = 1; s < scopes.size(); ++s)
    if (model[s].alive && !hasAliveChild(static_cast<int>(s)) && s % 2)
    {
      scopes[s].reset();
      model[s].alive = false;
    }
  ExpectAllFound(names, "at the end");
}

// The debugger looks into a frame below the top one: it sees that frame's
// chain, not the bindings of the frames above, and the run above then
// still finds its own.
TEST_F(ScopeChains, TheDebuggerLooksIntoAFrameBelowTheTop)
{
  GameState &state = GlobalGameState;
  CallStackItemData bottom(FrameOrigin{nullptr, nullptr, 0, state});
  CallStackItemData top(FrameOrigin{&bottom, &bottom._vars, 0, state});
  bottom._vars.VarSet("_v", GameValue(1.0f), false);
  top._vars.VarSetHere("_v", GameValue(2.0f), false);
  auto evaluate = [](CallStackItem &frame, const char *text) {
    IDebugValue *value = frame.EvaluateExpression(text);
    char buffer[16] = "";
    if (value)
    {
      value->GetDebugValueText(buffer, sizeof buffer);
      value->DebugRelease();
    }
    return std::string(buffer);
  };
  EXPECT_EQ(evaluate(top, "_v"), "2");
  EXPECT_EQ(evaluate(bottom, "_v"), "1");
  EXPECT_EQ(evaluate(top, "_v * 10"), "20");
  EXPECT_EQ(state.GetContextDepth(), 1);
}

// A scope of the active chain emptied for reuse: its variables, however
// many, leave the chain and the table, and the bindings they hid show
// through again; a first variable added then is found at once.
TEST_F(ScopeChains, AnEmptiedScopeShowsTheBindingsItHid)
{
  for (int count : {1, 4, 6})
  {
    SCOPED_TRACE(count);
    GameVarSpace outer;
    GameVarSpace inner(&outer);
    std::vector<Ref<VarName>> names;
    for (int i = 0; i < count; ++i)
    {
      names.push_back(InternName(("_e" + std::to_string(i)).c_str()));
      outer.VarSet(*names.back(), GameValue(float(i)), false);
    }
    ASSERT_EQ(inner.Find(*names[0])->_value.GetScalar(), 0.0f); // the chain of inner is the active one
    for (int i = 0; i < count; ++i) inner.VarSetHere(*names[i], GameValue(100.0f + i), false);
    ASSERT_EQ(inner.Find(*names[count - 1])->_value.GetScalar(), 100.0f + (count - 1));
    inner.Empty();
    EXPECT_EQ(inner._vars.Count(), 0);
    EXPECT_FALSE(inner._vars.HoldsStorage());
    for (int i = 0; i < count; ++i)
    {
      EXPECT_EQ(inner.Find(*names[i])->_value.GetScalar(), float(i)) << i;
      EXPECT_EQ(outer.Find(*names[i])->_value.GetScalar(), float(i)) << i;
    }
    inner.VarSetHere(*names[0], GameValue(50.0f), true);
    EXPECT_EQ(inner.Find(*names[0])->_value.GetScalar(), 50.0f);
    EXPECT_EQ(outer.Find(*names[0])->_value.GetScalar(), 0.0f);
    inner.Empty();
  }
}
