#include <gtest/gtest.h>
#include <random>
#include <vector>
#include "engine/ParamFile/paramBaseLookupMemo.h"
#include "paramTestUtil.h"

namespace
{
// cfg.cpp {
//   g = "file"; a = "file";
//   class Base0 { a = "Base0"; b = "Base0"; };
//   class Base1 : Base0 { b = "Base1"; c = "Base1"; };
//   class OuterBase { ob = "OuterBase"; };
//   class Outer : OuterBase { o = "Outer"; a = "Outer"; class Inner : Base1 { c = "Inner"; }; };
// }
struct LookupTree : ::testing::Test
{
  NamedFile file;
  ParamClass *base0, *base1, *outerBase, *outer, *inner;

  void SetUp() override
  {
    file.Add("g", "file");
    file.Add("a", "file");
    base0 = file.AddClass("Base0");
    base0->Add("a", "Base0");
    base0->Add("b", "Base0");
    base1 = file.AddClass("Base1");
    base1->SetBase(base0);
    base1->Add("b", "Base1");
    base1->Add("c", "Base1");
    outerBase = file.AddClass("OuterBase");
    outerBase->Add("ob", "OuterBase");
    outer = file.AddClass("Outer");
    outer->SetBase(outerBase);
    outer->Add("o", "Outer");
    outer->Add("a", "Outer");
    inner = outer->AddClass("Inner");
    inner->SetBase(base1);
    inner->Add("c", "Inner");
  }
  void TearDown() override { file.Clear(); }
};

std::string Holder(const ParamEntryHandle &h) { return h ? std::string(h->GetValue().Data()) : "-"; }
} // namespace

TEST_F(LookupTree, OrderAndShadowingTable)
{
  struct Row
  {
    const char *name;
    bool parents, bases;
    const char *found; // which class's value answers; "-" for none
  } rows[] = {
    {"c", false, true, "Inner"},      // own entry shadows the base's
    {"C", false, true, "Inner"},      // names ignore case
    {"b", false, true, "Base1"},      // base before the base's base
    {"a", false, true, "Base0"},      // base chain only: the parent's a is not seen
    {"a", true, true, "Base0"},       // the base chain comes before the parents
    {"o", true, true, "Outer"},
    {"ob", true, true, "OuterBase"},  // the parent's base chain
    {"g", true, true, "file"},        // out to the root
    {"o", false, true, "-"},
    {"b", false, false, "-"},
    {"c", false, false, "Inner"},
    {"a", true, false, "Outer"},      // without bases: the nearest parent
    {"ob", true, false, "-"},
    {"missing", true, true, "-"},
  };
  auto check = [&](const char *how) {
    for (const Row &r : rows)
      EXPECT_EQ(Holder(inner->Lookup(r.name, r.parents, r.bases)), r.found)
        << how << ": " << r.name << " parents " << r.parents << " bases " << r.bases;
  };
  check("plain");
  {
    // A memo of the base chains answers the same, also once it knows them.
    ParamBaseLookupMemo memo;
    EXPECT_EQ(ParamBaseLookupMemo::Active(), &memo);
    check("memo");
    check("memo again");
  }
  EXPECT_EQ(ParamBaseLookupMemo::Active(), nullptr);
}

TEST_F(LookupTree, FindsAndOwners)
{
  // A value found in a base is owned by the class that holds it; GetEntryByName
  // puts the class it was asked on there instead.
  ParamEntryHandle viaFind = inner->FindEntry("a");
  EXPECT_EQ(viaFind.GetOwner(), base0);
  ParamEntryHandle viaName = inner->GetEntryByName("a");
  EXPECT_EQ(viaName.GetOwner(), inner);
  EXPECT_STREQ(viaName->GetValue().Data(), "Base0");
  // A class is its own owner.
  ParamEntryHandle cls = file.GetEntryByName("outer");
  EXPECT_EQ(cls.GetOwner(), outer);
  EXPECT_EQ(cls.GetEntry(), outer);
  EXPECT_FALSE(inner->FindEntryNoInheritance("a"));
  EXPECT_TRUE(inner->FindEntryNoInheritance("c"));
  EXPECT_EQ(ClassOf(inner->GetParent()), outer);
  EXPECT_EQ(ClassOf(inner->GetBase()), base1);
  EXPECT_FALSE(base0->GetBase());
  EXPECT_FALSE(file.GetParent());
}

TEST_F(LookupTree, MissingNameGivesTheErrorEntry)
{
  Log log;
  ParamEntryHandle h = inner->GetEntryByName("x");
  EXPECT_EQ(log.Text(), "No entry 'cfg.cpp/Outer/Inner.x'.\n");
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->IsError());
  EXPECT_EQ(h.GetOwner(), &GetParamEntryError());
  log.Reset();
  EXPECT_EQ(h->GetInt(), 0); // callers may chain reads on it
  EXPECT_TRUE(log.Has("is not a value"));
  log.Reset();
  file.GetEntryByName("x");
  EXPECT_EQ(log.Text(), "No entry 'cfg.cpp.x'.\n");
  // The plain finds answer an empty handle without a message.
  log.Reset();
  EXPECT_FALSE(inner->FindEntry("x"));
  EXPECT_TRUE(log.Empty());
}

TEST_F(LookupTree, PathTable)
{
  outer->Add("v", 1);
  struct Row
  {
    const char *path;
    ParamClass *LookupTree::*expected; // null member: the file itself
  } rows[] = {
    {"", nullptr},
    {"Outer", &LookupTree::outer},
    {"outer/inner", &LookupTree::inner},
    {"Outer/Inner/", &LookupTree::inner},   // a trailing '/' gives the last class named
    {"Outer/", &LookupTree::outer},
    {"Outer/v/Inner", &LookupTree::outer},  // a value ends the walk before it
    {"Outer/v", &LookupTree::outer},
    {"Outer//Inner", &LookupTree::outer},   // an empty element too
    {"Missing/Inner", nullptr},
    {"Outer/Missing", &LookupTree::outer},
    {"Outer/Inner/a", &LookupTree::inner},
  };
  for (const Row &r : rows)
  {
    ParamEntryHandle h = file.FindEntryPath(r.path);
    ParamClass *expected = r.expected ? this->*r.expected : &file;
    EXPECT_EQ(h.GetEntry(), expected) << r.path;
    EXPECT_EQ(h.GetOwner(), expected) << r.path;
  }
  EXPECT_EQ(ClassOf(inner->FindEntryPath("")), inner);
}

TEST_F(LookupTree, DeletionsAndDeclarationsAnswerLookups)
{
  ParamClass *d = file.AddClass("D");
  d->SetBase(base0);
  d->AddEntry(new ParamClassDelete(RStringB("a")), true);
  ParamClass *decl = file.AddClass("Decl", false, true);
  ParamEntryHandle h = d->FindEntry("a");
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->IsDelete()); // found before the base's a
  EXPECT_FALSE(h->IsDefined());
  Log log;
  EXPECT_EQ(decl->GetEntryCount(), 0);
  EXPECT_EQ(log.Text(), "class 'cfg.cpp/Decl/' is not defined\n");
  log.Reset();
  EXPECT_TRUE(decl->GetEntryByName("q")->IsError());
  EXPECT_EQ(log.Text(), "class 'cfg.cpp/Decl/' is not defined ('q' accessed)\n");
  EXPECT_FALSE(decl->IsDefined());
  EXPECT_FALSE(decl->IsDelete());
}

namespace
{
// Hides entries of one name in one class.
struct HideIn : IParamVisibleTest
{
  const ParamClass *where;
  const char *name;
  HideIn(const ParamClass *w, const char *n) : where(w), name(n) {}
  bool IsVisible(const ParamClass *owner, const ParamEntry *entry) const override
  {
    return !(owner == where && entry->GetName() == name);
  }
  bool IsVisible(const ParamClass *cls) const override { return cls != where; }
};
} // namespace

TEST_F(LookupTree, VisibilityTests)
{
  HideIn hide(base1, "b");
  Log log;
  EXPECT_EQ(Holder(inner->FindEntry("b", hide)), "Base0");
  EXPECT_EQ(log.Text(), "Entry b in Base1 is not visible\n");
  log.Reset();
  EXPECT_TRUE(inner->CheckEntryVisible("b", hide)); // Base0's b is seen
  EXPECT_TRUE(log.Has("Entry b in Base1 is not visible"));
  HideIn hideC(base1, "c");
  EXPECT_TRUE(base1->CheckEntryVisible("b", hideC));
  EXPECT_FALSE(base1->CheckEntryVisible("c", hideC));
  EXPECT_TRUE(base0->CheckEntryVisible("g")); // no base: the parent answers
  HideIn hideInner(outer, "Inner"); // each step asks the parent about the child
  EXPECT_FALSE(inner->CheckVisible(hideInner));
  EXPECT_TRUE(outer->CheckVisible(hideInner));
  HideIn hideRoot(&file, "none"); // the root answers for itself
  EXPECT_FALSE(inner->CheckVisible(hideRoot));
  EXPECT_TRUE(inner->CheckVisible(AllVisible()));
}

// Base chains that would loop are refused; walks that mix bases and parents
// and come back to where they started end with a message.
TEST_F(LookupTree, LoopsAreRefusedOrReported)
{
  Log log;
  EXPECT_FALSE(base0->SetBase(inner)); // inner -> base1 -> base0
  EXPECT_TRUE(log.Has("base class loop"));
  EXPECT_EQ(base0->GetBaseClass(), nullptr);
  EXPECT_FALSE(base0->SetBase(base0));
  EXPECT_FALSE(outer->SetParent(inner));
  EXPECT_EQ(outer->GetParentClass(), &file);

  // A -> base B -> base Y, where Y sits inside A: a step to Y's parent is A again.
  ParamClass *a = file.AddClass("LA");
  ParamClass *y = a->AddClass("Y");
  ParamClass *b = file.AddClass("LB");
  ASSERT_TRUE(b->SetBase(y));
  ASSERT_TRUE(a->SetBase(b));
  log.Reset();
  EXPECT_FALSE(a->CheckEntryVisible("nothing"));
  EXPECT_TRUE(log.Has("class loop"));
  EXPECT_FALSE(a->FindEntry("nothing")); // lookups follow each chain once
  EXPECT_FALSE(a->Lookup("nothing", true, true));
}

TEST_F(LookupTree, BaseByName)
{
  ParamClass *p = file.AddClass("P");
  p->SetBase(outer);
  p->AddClass("Early");
  ParamClass *c = p->AddClass("C");
  p->AddClass("Later");
  c->SetBaseByName("Early");
  EXPECT_STREQ(c->GetBaseClass()->GetName().Data(), "Early");
  Log log;
  c->SetBaseByName("Later"); // defined after the class: not a base
  EXPECT_EQ(log.Text(), "Cannot find base Later for cfg.cpp/P/C/\n");
  EXPECT_EQ(c->GetBaseClass(), nullptr);
  c->SetBaseByName("Inner"); // through the parent's base
  EXPECT_EQ(c->GetBaseClass(), inner);
  c->SetBaseByName("Base1"); // through the parent's parent
  EXPECT_EQ(c->GetBaseClass(), base1);
  c->SetBaseByName("");
  EXPECT_EQ(c->GetBaseClass(), nullptr);
}

TEST_F(LookupTree, ContextPaths)
{
  EXPECT_STREQ(inner->GetContext("x").Data(), "cfg.cpp/Outer/Inner.x");
  EXPECT_STREQ(inner->GetContext().Data(), "cfg.cpp/Outer/Inner/");
  EXPECT_STREQ(file.GetContext("x").Data(), "cfg.cpp.x");
  ParamEntryHandle v = outer->FindEntry("o");
  EXPECT_STREQ(v->GetContext().Data(), "o/"); // a value does not know its class
  file.SetName(RStringB()); // as while a file is parsed
  EXPECT_STREQ(inner->GetContext("x").Data(), "/Outer/Inner.x");
  // Long paths are cut at 511 characters.
  std::string longName(600, 'n');
  EXPECT_EQ(strlen(inner->GetContext(longName.c_str()).Data()), 511u);
  ParamClass *deep = inner->AddClass(RStringB(std::string(300, 'd').c_str()));
  ParamClass *deeper = deep->AddClass(RStringB(std::string(300, 'e').c_str()));
  RString cut = deeper->GetContext("m");
  EXPECT_EQ(strlen(cut.Data()), 511u);
  EXPECT_EQ(strncmp(cut.Data(), "/Outer/Inner/ddd", 16), 0); // the outer names stay
}

TEST(Lookup, NotAClass)
{
  ParamValueInt v(RStringB("v"), 1);
  Log log;
  EXPECT_EQ(v.GetEntryCount(), 0);
  EXPECT_EQ(log.Text(), "'v/' is not a class.\n");
  log.Reset();
  EXPECT_FALSE(v.FindEntry("n"));
  EXPECT_EQ(log.Text(), "'v/' is not a class ('n' accessed)\n");
  log.Reset();
  EXPECT_TRUE(v.GetEntryByName("n")->IsError());
  EXPECT_TRUE(v.GetEntry(0)->IsError());
  v.Add("n", 1);
  EXPECT_EQ(v.AddClass("n").Get(), nullptr);
  v.Delete("n");
  EXPECT_EQ(log.lines.size(), 5u);
  log.Reset();
  v.Clear();
  EXPECT_EQ(log.Text(), "'v/' is not an array.\n");
  log.Reset();
  EXPECT_EQ(v.GetSize(), 0);
  EXPECT_EQ(log.Text(), "Size: 'v/' not an array\n");
  log.Reset();
  v.SetValue(0, 1);
  EXPECT_EQ(log.Text(), "SetValue: 'v/' not an array\n");
  log.Reset();
  EXPECT_EQ(&v[0], &SharedEmptyItem());
  EXPECT_EQ(log.Text(), "[]: 'v/' not an array\n");
}

// Bases linked, re-linked and unlinked in any order, directly, by name and
// by unlinking a tree: a link is refused exactly when the chain from the new
// base comes back to the class, and no chain ever loops.
TEST(BaseLinks, LoopsAreRefusedExactly)
{
  NamedFile file;
  std::vector<ParamClass *> all;
  for (int i = 0; i < 12; ++i) all.push_back(file.AddClass(RStringB(("C" + std::to_string(i)).c_str())));
  auto reaches = [](const ParamClass *from, const ParamClass *target) {
    for (int steps = 0; from && steps <= 12; from = from->GetBaseClass(), ++steps)
      if (from == target) return true;
    return false;
  };
  std::mt19937 rng(7);
  auto pick = [&] { return static_cast<int>(rng() % all.size()); };
  Log log;
  for (int op = 0; op < 4000; ++op)
  {
    int ci = pick(), bi = pick();
    ParamClass *c = all[ci], *b = all[bi];
    ParamClass *before = c->GetBaseClass();
    bool loop = reaches(b, c);
    log.Reset();
    switch (rng() % 4)
    {
    case 0:
    case 1:
      EXPECT_EQ(c->SetBase(b), !loop) << op;
      EXPECT_EQ(c->GetBaseClass(), loop ? before : b) << op;
      EXPECT_EQ(log.Has("base class loop"), loop) << op;
      break;
    case 2:
      // By name, a base must come before the class among its siblings.
      c->SetBaseByName(b->GetName());
      EXPECT_EQ(c->GetBaseClass(), bi < ci && !loop ? b : nullptr) << op;
      EXPECT_EQ(log.Has("base class loop"), bi < ci && loop) << op;
      break;
    default:
      c->UnlinkTree();
      EXPECT_EQ(c->GetBaseClass(), nullptr);
      ASSERT_TRUE(c->SetParent(&file));
    }
  }
  for (const ParamClass *c : all) EXPECT_FALSE(reaches(c->GetBaseClass(), c)) << c->GetName().Data();
  file.Clear();
}

// A long chain inside a class: with a memo in force every lookup from every
// class of the chain, through bases alone or with the enclosing classes too,
// and with entries hidden on the way, finds what the plain walk finds and
// logs the same lines, the first time and when the memo knows the answers.
TEST(BaseLinks, MemoAnswersAsThePlainWalkAlongAChain)
{
  NamedFile file;
  file.Add("n", "file");
  ParamClass *outer = file.AddClass("Outer");
  std::vector<ParamClass *> chain;
  for (int i = 0; i < 50; ++i)
  {
    ParamClass *c = outer->AddClass(RStringB(("L" + std::to_string(i)).c_str()));
    if (i > 0)
    {
      ASSERT_TRUE(c->SetBase(chain.back()));
    }
    c->Add("own", i);
    chain.push_back(c);
  }
  chain[0]->Add("k", "L0");
  chain[10]->Add("K", "L10");
  chain[30]->Add("k", "L30");
  chain[49]->Add("m", "L49");
  HideIn hide30(chain[30], "k"), hide10(chain[10], "K");
  const IParamVisibleTest *tests[] = {&AllVisible(), &hide30, &hide10};
  const char *names[] = {"k", "K", "m", "n", "own"};
  auto answers = [&] {
    std::string out;
    Log log;
    for (const IParamVisibleTest *test : tests)
      for (ParamClass *start : chain)
        for (const char *name : names)
          for (bool parents : {false, true})
            out += Holder(start->Lookup(name, parents, true, *test)) + " ";
    return out + log.Text();
  };
  const std::string plain = answers();
  {
    ParamBaseLookupMemo memo;
    EXPECT_EQ(answers(), plain);
    EXPECT_EQ(answers(), plain);
  }
  // A few answers worked out by hand.
  EXPECT_EQ(Holder(chain[35]->FindEntry("k")), "L30");
  EXPECT_EQ(Holder(chain[29]->FindEntry("k")), "L10");
  EXPECT_EQ(Holder(chain[35]->FindEntry("k", hide30)), "L10");
  EXPECT_EQ(Holder(chain[9]->FindEntry("k")), "L0");
  EXPECT_EQ(Holder(chain[48]->FindEntry("m")), "-");
  EXPECT_EQ(Holder(chain[48]->Lookup("n", true, true)), "file");
  file.Clear();
}
