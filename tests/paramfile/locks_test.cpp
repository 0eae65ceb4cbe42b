#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <random>
#include "engine/ParamFile/paramClassDb.h"
#include "paramTestUtil.h"
#include "paramTextTestUtil.h"

namespace
{
// cfg.cpp { class A { x = 1; class B { y = 2; class C {}; }; }; class D : A { class E : B {}; }; arr[] = {}; }
struct LockTree
{
  NamedFile file;
  LockTree()
  {
    ParamClass *a = file.AddClass("A");
    a->Add("x", 1);
    ParamClass *b = a->AddClass("B");
    b->Add("y", 2);
    b->AddClass("C");
    ParamClass *d = file.AddClass("D");
    d->SetBase(a);
    ParamClass *e = d->AddClass("E");
    e->SetBase(b);
    file.AddArray("arr");
  }
  ~LockTree() { file.Clear(); }
  std::vector<ParamClass *> Classes()
  {
    std::vector<ParamClass *> all;
    ForEachClass(&file, [&](ParamClass *c) { all.push_back(c); });
    return all;
  }
  // The locks that links inside the tree explain.
  static int LinksTo(ParamClass *root, const ParamClass *target)
  {
    int n = 0;
    ForEachClass(root, [&](ParamClass *c) { n += (c->GetBaseClass() == target) + (c->GetParentClass() == target); });
    return n;
  }
};
} // namespace

TEST(Locks, HandlesAndLinksCountExactly)
{
  LockTree t;
  ParamClass *a = ClassOf(t.file.FindEntry("A"));
  EXPECT_EQ(a->GetLockCount(), 2); // B's parent link and D's base link
  {
    ParamEntryHandle h = t.file.FindEntry("A");
    EXPECT_EQ(a->GetLockCount(), 3);
    ParamEntryHandle copy = h;
    EXPECT_EQ(a->GetLockCount(), 4);
    ParamEntryHandle moved = std::move(copy);
    EXPECT_EQ(a->GetLockCount(), 4);
    moved = t.file.FindEntry("D");
    EXPECT_EQ(a->GetLockCount(), 3);
    ParamEntryHandle x = a->FindEntry("x"); // a value: its class is the owner
    EXPECT_EQ(x.GetOwner(), a);
    EXPECT_EQ(a->GetLockCount(), 4);
  }
  EXPECT_EQ(a->GetLockCount(), 2);
  a->LockAll();
  a->UnlockAll();
  EXPECT_EQ(a->GetLockCount(), 2);
}

// Any sequence of handles, adapters and unlinks leaves every lock count at 0
// once the holders are gone and the tree is unlinked.
TEST(Locks, RandomSequencesBalance)
{
  for (unsigned seed = 1; seed <= 40; ++seed)
  {
    std::mt19937 rng(seed);
    LockTree t;
    std::vector<ParamEntryHandle> handles;
    std::vector<std::unique_ptr<ClassEntry>> adapters;
    const char *names[] = {"A", "B", "C", "D", "E", "x", "y", "arr", "missing"};
    Log log;
    for (int step = 0; step < 200; ++step)
    {
      std::vector<ParamClass *> classes = t.Classes();
      ParamClass *cls = classes[rng() % classes.size()];
      const char *name = names[rng() % std::size(names)];
      switch (rng() % 12)
      {
      case 0: handles.push_back(cls->FindEntry(name)); break;
      case 1: handles.push_back(cls->GetEntryByName(name)); break;
      case 2: handles.push_back(cls->Lookup(name, true, true)); break;
      case 3: handles.push_back(cls->GetParent()); break;
      case 4:
        if (cls->GetEntryCount() > 0) handles.push_back(cls->GetEntry(static_cast<int>(rng() % cls->GetEntryCount())));
        break;
      case 5:
        if (!handles.empty()) handles.push_back(handles[rng() % handles.size()]);
        break;
      case 6:
        if (!handles.empty()) handles[rng() % handles.size()] = cls->FindEntryPath("A/B");
        break;
      case 7:
        if (!handles.empty()) handles.erase(handles.begin() + static_cast<long>(rng() % handles.size()));
        break;
      case 8: adapters.emplace_back(new ParamClassEntry(ParamEntryHandle(cls, cls))); break;
      case 9:
        if (!adapters.empty())
        {
          ClassEntry *from = adapters[rng() % adapters.size()].get();
          ClassEntry *made = (rng() & 1) ? from->FindEntry(name) : from->AddClass(RStringB(name), false);
          if (made) adapters.emplace_back(made);
        }
        break;
      case 10:
        if (!adapters.empty()) adapters.erase(adapters.begin() + static_cast<long>(rng() % adapters.size()));
        break;
      case 11:
        if (rng() % 4 == 0) cls->Delete(RStringB(name)); // held classes outlive their removal
        else
        {
          cls->LockAll();
          cls->UnlockAll();
        }
        break;
      }
    }
    handles.clear();
    adapters.clear();
    // Only the tree's own links are left.
    for (ParamClass *c : t.Classes()) ASSERT_EQ(c->GetLockCount(), LockTree::LinksTo(&t.file, c)) << "seed " << seed;
    t.file.UnlinkTree();
    for (ParamClass *c : t.Classes()) ASSERT_EQ(c->GetLockCount(), 0) << "seed " << seed;
    EXPECT_EQ(GetParamEntryError().GetLockCount(), 0);
    EXPECT_FALSE(log.Has("destroyed with lock count"));
  }
}

// A handle keeps a deleted class alive; the class is freed with its last lock
// (the address sanitizer build checks the memory side).
TEST(Locks, HandleKeepsDeletedClassAlive)
{
  LockTree t;
  Log log;
  ParamEntryHandle a = t.file.FindEntry("A");
  ParamEntryHandle b = a->FindEntry("B");
  t.file.Delete("D"); // D held A through its base link
  t.file.Delete("A");
  EXPECT_FALSE(t.file.FindEntry("A"));
  EXPECT_EQ(a->FindEntry("x")->GetInt(), 1);
  EXPECT_EQ(ClassOf(a)->GetParentClass(), nullptr); // unlinked
  EXPECT_EQ(ClassOf(a)->GetLockCount(), 1);          // the handle's lock only
  a->AddClass("Late")->AddClass("Later"); // links made inside it later are its own
  a.Free();
  // B belonged to A; it is still held, so it outlives A too.
  EXPECT_EQ(b->FindEntry("y")->GetInt(), 2);
  EXPECT_TRUE(b->FindEntry("C"));
  b.Free();
  EXPECT_FALSE(log.Has("destroyed with lock count"));
}

TEST(Locks, ClearKeepsHeldClassesAlive)
{
  auto t = std::make_unique<LockTree>();
  std::unique_ptr<ClassEntry> e(ParamClassEntry(t->file.FindEntry("D")).FindEntry("E"));
  ASSERT_TRUE(e);
  Log log;
  t->file.Clear();
  EXPECT_EQ(t->file.GetEntryCount(), 0);
  t.reset(); // the file itself is gone
  EXPECT_EQ(e->GetEntryCount(), 0);
  EXPECT_EQ(e->GetContext("m"), RString("E.m"));
  e.reset();
  EXPECT_FALSE(log.Has("destroyed with lock count"));
}

TEST(Locks, DestroyedWhileLockedIsReported)
{
  auto *cls = new ParamClass(RStringB("X"));
  cls->Lock();
  Log log;
  delete cls;
  EXPECT_EQ(log.Text(), "Class X destroyed with lock count 1\nParamFile/paramFile(748) : Class destroyed, but still locked\n");
}

TEST(Locks, AdaptersTakeExactlyOneLock)
{
  LockTree t;
  ParamClass *b = ClassOf(t.file.FindEntryPath("A/B"));
  int before = b->GetLockCount();
  {
    ParamClassEntry root(ParamEntryHandle(&t.file, &t.file));
    EXPECT_EQ(t.file.GetLockCount(), 1 + LockTree::LinksTo(&t.file, &t.file));
    std::unique_ptr<ClassEntry> a(root.FindEntry("A"));
    std::unique_ptr<ClassEntry> bb(a->FindEntry("b"));
    EXPECT_EQ(b->GetLockCount(), before + 1);
    std::unique_ptr<ClassEntry> y(bb->FindEntry("y"));
    EXPECT_EQ(b->GetLockCount(), before + 2); // a value's adapter locks its class
    std::unique_ptr<ClassEntry> first(bb->GetEntry(0));
    EXPECT_EQ(first->GetInt(), 2);
    EXPECT_EQ(b->GetLockCount(), before + 3);
  }
  EXPECT_EQ(b->GetLockCount(), before);
  EXPECT_EQ(t.file.GetLockCount(), LockTree::LinksTo(&t.file, &t.file));
}

// The class AddClass made for a name that exists is freed, not left behind.
TEST(Locks, DuplicateAddClassFreesTheNewClass)
{
  LockTree t;
  ParamClass *a = ClassOf(t.file.FindEntry("A"));
  int count = t.file.GetEntryCount();
  Log log;
  ParamClassPtr again = t.file.AddClass("a", true);
  EXPECT_EQ(again.Get(), a);
  EXPECT_EQ(t.file.GetEntryCount(), count);
  EXPECT_TRUE(log.Has("ParamFile/paramFile(3280) : Guaranteed unique Entry already exists\n"));
  EXPECT_TRUE(log.Has("Config: 'A' already defined in 'cfg.cpp'.\n"));
  log.Reset();
  ParamClassPtr bad = t.file.AddClass("arr");
  EXPECT_EQ(bad.Get(), nullptr);
  EXPECT_TRUE(log.Has("ParamFile/paramFile(3230) : Assertion failed 'entry->IsClass()'\n"));
}

namespace
{
// Parses text into a file; fills the heap with other entries afterwards so
// that memory freed too early would be reused.
void ParseOrDie(ParamFile &file, const std::string &text) { ASSERT_EQ(paramtext::ParseTextInto(file, text), LSNoError); }
void ChurnHeap()
{
  ParamFile other;
  std::string text;
  for (int i = 0; i < 200; ++i) text += "class K" + std::to_string(i) + " { w = 77; s = \"xxxxxxxxxxxxxxxx\"; };\n";
  ParseOrDie(other, text);
  other.Clear();
}
} // namespace

// A handle keeps what it points at alive, whatever happens to the tree: a
// value inherited from a base class (the base is locked too), a value of the
// owner itself, a class reached by position.
TEST(Locks, HandlesOutliveTheirTree)
{
  struct Case
  {
    const char *what;
    std::function<ParamEntryHandle(ParamFile &)> take;
    std::function<void(ParamFile &)> change;
  };
  auto inherited = [](ParamFile &f) { return ClassOf(f.FindEntry("C"))->GetEntryByName("v"); };
  auto own = [](ParamFile &f) { return f.FindEntry("x"); };
  auto byPosition = [](ParamFile &f) { return f.GetEntry(0); }; // class B, owner the file
  auto clear = [](ParamFile &f) { f.Clear(); };
  auto reparse = [](ParamFile &f) { ParseOrDie(f, "other = 5;"); };
  auto deleteX = [](ParamFile &f) { f.Delete("x"); };
  auto deleteB = [](ParamFile &f) {
    f.Delete("C");
    f.Delete("B");
  };
  const Case cases[] = {
    {"inherited, Clear", inherited, clear},     {"inherited, second parse", inherited, reparse},
    {"inherited, base deleted", inherited, deleteB}, {"own value, Delete", own, deleteX},
    {"own value, Clear", own, clear},           {"class by position, Delete", byPosition, deleteB},
    {"class by position, Clear", byPosition, clear},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    Log log;
    {
      ParamFile file;
      ParseOrDie(file, "class B { v = 1; }; class C : B {}; x = 2;");
      ParamEntryHandle h = c.take(file);
      ASSERT_TRUE(h);
      RStringB name = h->GetName();
      int value = h->IsClass() ? ClassOf(h)->EntryAt(0)->GetInt() : h->GetInt();
      c.change(file);
      ChurnHeap();
      EXPECT_EQ(h->GetName(), name);
      EXPECT_EQ(h->IsClass() ? ClassOf(h)->EntryAt(0)->GetInt() : h->GetInt(), value);
      ParamEntryHandle copy = h; // copies hold it as well
      h.Free();
      EXPECT_EQ(copy->GetName(), name);
      copy.Free();
      file.Clear();
    }
    EXPECT_FALSE(log.Has("destroyed with lock count"));
  }
}

// The base that holds an inherited value is locked by the handle, so it
// cannot be unloaded under it; the lock goes with the handle.
TEST(Locks, InheritedValueLocksItsClass)
{
  ParamFile file;
  ParseOrDie(file, "class B { v = 1; }; class C : B {};");
  ParamClass *b = ClassOf(file.FindEntry("B"));
  ParamClass *c = ClassOf(file.FindEntry("C"));
  int bLocks = b->GetLockCount(), cLocks = c->GetLockCount();
  {
    ParamEntryHandle h = c->GetEntryByName("v");
    EXPECT_EQ(h.GetOwner(), c);
    EXPECT_EQ(c->GetLockCount(), cLocks + 1);
    EXPECT_EQ(b->GetLockCount(), bLocks + 1);
    ParamEntryHandle own = b->GetEntryByName("v"); // owner and holder are one class: one lock
    EXPECT_EQ(b->GetLockCount(), bLocks + 2);
  }
  EXPECT_EQ(b->GetLockCount(), bLocks);
  EXPECT_EQ(c->GetLockCount(), cLocks);
  file.Clear();
}
