/*
 * Tests the ClassEntry interface first on its base classes, which act as an empty database, then
 * on the adapters that the installed hook lays over a ParamFile tree. Entries and items come back
 * as pointers that the caller must free, so the tests keep them in unique_ptr. A living adapter
 * holds a lock in the tree, which is why adapters are released before the file is cleared. The
 * last test follows refusals from the tree back through the adapters.
 */
#include <gtest/gtest.h>
#include <memory>
#include "engine/ParamFile/paramClassDb.h"
#include "paramTestUtil.h"

TEST(ClassDb, BaseIsAnEmptyDatabase)
{
  ClassEntry e;
  EXPECT_EQ(e.GetEntryCount(), 0);
  EXPECT_EQ(e.GetEntry(0), nullptr);
  EXPECT_EQ(e.FindEntry("x"), nullptr);
  EXPECT_EQ(e.GetInt(), 0);
  EXPECT_EQ(e.GetFloat(), 0.0f);
  EXPECT_FALSE(e.GetBool());
  EXPECT_TRUE(e.GetValue().IsEmpty());
  EXPECT_TRUE(e.GetContext("m").IsEmpty());
  e.Add("a", 1);
  e.AddValue(2);
  EXPECT_EQ(e.GetSize(), 0);
  // Adding to the empty database stores nothing but still returns a usable object, so a caller can
  // go on without a null check.
  std::unique_ptr<ClassEntry> cls(e.AddClass("c", false));
  std::unique_ptr<ClassEntry> arr(e.AddArray("a"));
  std::unique_ptr<ClassArrayItem> item(e.GetArrayItem(0));
  EXPECT_NE(cls, nullptr);
  EXPECT_NE(arr, nullptr);
  EXPECT_EQ(item->GetInt(), 0);
  EXPECT_TRUE(item->GetValue().IsEmpty());

  Ref<ClassDb> db(new ClassDb);
  std::unique_ptr<ClassEntry> root(db->GetRootEntry());
  EXPECT_EQ(root->GetEntryCount(), 0);
  ClassDbFunctions plain;
  EXPECT_EQ(plain.GetNotFoundError(), 0);
  EXPECT_EQ(plain.GetStructureError(), 0);
}

TEST(ClassDb, InstalledHookIsTheConfigTree)
{
  // The plain functions above return 0 for both codes, so these values show that another
  // implementation is installed.
  EXPECT_EQ(ClassDbFunctionsHook->GetNotFoundError(), 10);
  EXPECT_EQ(ClassDbFunctionsHook->GetStructureError(), 3);
  Ref<ClassDb> db(ClassDbFunctionsHook->CreateClassDb());
  auto *paramDb = dynamic_cast<ParamClassDb *>(db.GetRef());
  ASSERT_NE(paramDb, nullptr);
  ParamFile &file = paramDb->GetFile();
  {
    std::unique_ptr<ClassEntry> root(db->GetRootEntry());
    // The file has no child classes yet, so the one lock is the root adapter's.
    EXPECT_EQ(file.GetLockCount(), 1);
    std::unique_ptr<ClassEntry> hints(root->AddClass("textureHints", false));
    ASSERT_NE(hints, nullptr);
    hints->Add("n", 3);
    hints->Add("f", 0.5f);
    hints->Add("s", "text");
    std::unique_ptr<ClassEntry> list(hints->AddArray("list"));
    list->ReserveArrayElements(2);
    list->AddValue("one");
    list->AddValue(2);
    list->AddValue(0.25f);
    hints->Compact();
  }
  EXPECT_EQ(file.GetLockCount(), 1); // textureHints' parent link only

  std::unique_ptr<ClassEntry> root(db->GetRootEntry());
  // The class was added as "textureHints"; finding it in capitals shows that names ignore case.
  std::unique_ptr<ClassEntry> hints(root->FindEntry("TEXTUREHINTS"));
  ASSERT_NE(hints, nullptr);
  EXPECT_EQ(hints->GetEntryCount(), 4);
  EXPECT_STREQ(hints->GetContext("x").Data(), "/textureHints.x"); // the file has no name yet
  std::unique_ptr<ClassEntry> n(hints->FindEntry("n"));
  EXPECT_EQ(n->GetInt(), 3);
  EXPECT_TRUE(n->GetBool());
  // Positions follow the order of adding: n is 0, f is 1.
  std::unique_ptr<ClassEntry> f(hints->GetEntry(1));
  EXPECT_EQ(f->GetFloat(), 0.5f);
  EXPECT_EQ(f->GetInt(), 0);
  std::unique_ptr<ClassEntry> list(hints->FindEntry("list"));
  EXPECT_EQ(list->GetSize(), 3);
  std::unique_ptr<ClassArrayItem> one(list->GetArrayItem(0)), two(list->GetArrayItem(1)), quarter(list->GetArrayItem(2));
  EXPECT_STREQ(one->GetValue().Data(), "one");
  EXPECT_EQ(two->GetInt(), 2);
  EXPECT_TRUE(two->GetBool());
  // A non-zero fraction still reads as false, in line with 0.5 reading as 0 through GetInt above.
  EXPECT_FALSE(quarter->GetBool());
  EXPECT_EQ(quarter->GetFloat(), 0.25f);
  EXPECT_EQ(hints->FindEntry("missing"), nullptr);

  // The root adapter locks the file and the others lock textureHints. Any left alive would keep
  // its lock past Clear, and a remaining root would make the final count 1 instead of 0.
  hints.reset();
  n.reset();
  f.reset();
  list.reset();
  root.reset();
  db->Clear();
  EXPECT_EQ(file.GetEntryCount(), 0);
  EXPECT_EQ(file.GetLockCount(), 0);
}

TEST(ClassDb, RefusalsComeFromTheTree)
{
  NamedFile file;
  ParamClass *a = file.AddClass("A");
  a->Add("v", 1);
  a->SetAccessMode(PAReadOnly);
  ParamClassEntry root(ParamEntryHandle(&file, &file));
  std::unique_ptr<ClassEntry> ea(root.FindEntry("A"));
  Log log;
  // Unlike the empty database, a read-only class answers an add with null, so callers must check
  // the result before using it.
  EXPECT_EQ(ea->AddClass("B", false), nullptr);
  EXPECT_EQ(ea->AddArray("arr"), nullptr);
  EXPECT_EQ(log.Text(), "Trying to modify read-only entry cfg.cpp/A.B\nTrying to modify read-only entry cfg.cpp/A.arr\n");
  log.Reset();
  std::unique_ptr<ClassEntry> v(ea->FindEntry("v"));
  EXPECT_EQ(v->GetEntryCount(), 0);
  // The message names the value without its class, while the one for the class below carries the
  // full path.
  EXPECT_EQ(log.Text(), "'v/' is not a class.\n");
  log.Reset();
  EXPECT_EQ(ea->GetInt(), 0);
  EXPECT_EQ(log.Text(), "'cfg.cpp/A/' is not a value\n");
  // Both adapters lock A, the second because v is a value inside it, so they go before the tree is
  // cleared.
  ea.reset();
  v.reset();
  file.Clear();
}
