/*
 * Checks which changes to a parameter tree each access mode allows, and what is logged when one is
 * refused. For classes, each entry of Operations is run on a fresh AccessTree in each mode, and
 * its result and log are compared with the cell of Expected at the same row and column. Appending
 * to arrays has its own table, because the messages and rules differ. The remaining tests cover
 * how modes pass down to children, and two shared objects, the error entry and the empty item,
 * that must never change.
 */
#include <gtest/gtest.h>
#include <functional>
#include "paramTestUtil.h"

namespace
{
// cfg.cpp { class A { x = 1; s = "old"; class C {}; arr[] = {1}; } }, A with
// the access mode under test.
struct AccessTree
{
  NamedFile file;
  ParamClass *a;
  explicit AccessTree(int access)
  {
    a = file.AddClass("A");
    a->Add("x", 1);
    a->Add("s", "old");
    a->AddClass("C");
    ParamEntryHandle arr = a->AddArray("arr");
    arr->AddValue(1);
    // The mode is set last, since some of the additions above would be refused under the stricter
    // modes. It applies to A alone; C and arr keep their own.
    a->SetAccessMode(access);
  }
  ~AccessTree() { file.Clear(); }
  // A starts with four entries: x, s, C and arr. An operation that adds one therefore brings the
  // count to 5.
  int Count() const { return a->GetEntryCount(); }
};

enum Outcome
{
  Done,     // the change was made
  AddOnly,  // refused with the add-only message
  ReadOnly, // refused with the read-only message
};

struct Operation
{
  const char *name;
  // Has to judge the change by looking at the tree or the returned handle, because a refused
  // operation only logs and returns.
  std::function<bool(AccessTree &)> run; // true when the tree changed
  const char *member;                    // named in the refusal
};

// The order must match the rows of Expected, so a new operation needs a row at the same position.
// For an existing class, success means getting the same object back. For an existing array it
// means getting it back emptied: arr held one value before the call and has size 0 after it.
const Operation Operations[] = {
  {"Add(int) new", [](AccessTree &t) { t.a->Add("n", 5); return t.a->FindEntry("n") && t.a->FindEntry("n")->GetInt() == 5; }, "n"},
  {"Add(int) existing", [](AccessTree &t) { t.a->Add("x", 9); return t.a->FindEntry("x")->GetInt() == 9; }, "x"},
  {"Add(float) new", [](AccessTree &t) { t.a->Add("n", 0.5f); return bool(t.a->FindEntry("n")); }, "n"},
  {"Add(float) existing", [](AccessTree &t) { t.a->Add("x", 2.0f); return t.a->FindEntry("x")->GetInt() == 2; }, "x"},
  {"Add(string) new", [](AccessTree &t) { t.a->Add("n", "v"); return bool(t.a->FindEntry("n")); }, "n"},
  {"Add(string) existing", [](AccessTree &t) { t.a->Add("s", "new"); return t.a->FindEntry("s")->GetValue() == "new"; }, "s"},
  {"AddClass new", [](AccessTree &t) { return t.a->AddClass("D").Get() != nullptr && t.Count() == 5; }, "D"},
  {"AddClass existing", [](AccessTree &t) { return t.a->AddClass("C").Get() == ClassOf(t.a->FindEntry("C")); }, "C"},
  {"AddArray new", [](AccessTree &t) { return bool(t.a->AddArray("b")) && t.Count() == 5; }, "b"},
  {"AddArray existing", [](AccessTree &t) { ParamEntryHandle h = t.a->AddArray("arr"); return h && h->GetSize() == 0; }, "arr"},
};

// Expected outcome by operation (rows) and access mode -1, 0, 1, 2, 3 (columns).
const Outcome Expected[][5] = {
  {Done, Done, Done, Done, Done},               // Add(int) ignores the access mode
  {Done, Done, Done, Done, Done},
  {Done, Done, Done, Done, Done},               // and so does Add(float)
  {Done, Done, Done, Done, Done},
  {Done, Done, Done, ReadOnly, ReadOnly},
  {Done, Done, AddOnly, ReadOnly, ReadOnly},
  {Done, Done, Done, ReadOnly, ReadOnly},
  {Done, Done, Done, ReadOnly, ReadOnly},
  {Done, Done, Done, ReadOnly, ReadOnly},
  {Done, Done, Done, ReadOnly, ReadOnly},
};

// The order must match the columns of Expected.
const int Modes[] = {PADefault, PAWritable, PAAddOnly, PAReadOnly, PAReadOnlyChecked};
} // namespace

TEST(Access, ClassOperationTable)
{
  for (size_t op = 0; op < std::size(Operations); ++op)
    for (int m = 0; m < 5; ++m)
    {
      // Ten operations in five modes make fifty trees. A fresh one each time keeps an earlier
      // change from turning a "new" case into an "existing" one.
      AccessTree tree(Modes[m]);
      // Created after the tree, so that only lines logged by the operation itself are compared.
      Log log;
      bool changed = Operations[op].run(tree);
      std::string where = std::string(Operations[op].name) + " at access " + std::to_string(Modes[m]);
      // A refusal names the member that was asked for, even one that does not exist yet: adding
      // "D" in a read-only class gives cfg.cpp/A.D.
      std::string path = std::string("cfg.cpp/A.") + Operations[op].member + "\n";
      switch (Expected[op][m])
      {
      case Done:
        EXPECT_TRUE(changed) << where;
        // An allowed change must also be silent.
        EXPECT_TRUE(log.Empty()) << where << ": " << log.Text();
        break;
      case AddOnly:
        EXPECT_FALSE(changed) << where;
        EXPECT_EQ(log.Text(), "Trying to modify add-only entry " + path) << where;
        break;
      case ReadOnly:
        EXPECT_FALSE(changed) << where;
        EXPECT_EQ(log.Text(), "Trying to modify read-only entry " + path) << where;
        break;
      }
    }
}

TEST(Access, ArrayAppendTable)
{
  struct Row
  {
    int access;
    const char *message;
  } rows[] = {{PADefault, ""},
              {PAWritable, ""},
              {PAAddOnly, "Attempt to modify add-only item arr\n"},
              {PAReadOnly, "Attempt to modify read-only item arr\n"},
              {PAReadOnlyChecked, "Attempt to modify read-only item arr\n"}};
  using Append = std::function<bool(ParamEntry &)>;
  // Each append returns true only if the array grew from one value to two.
  const Append appends[] = {
    [](ParamEntry &e) { e.AddValue("t"); return e.GetSize() == 2; },
    [](ParamEntry &e) { e.AddValue(3); return e.GetSize() == 2; },
    [](ParamEntry &e) { e.AddValue(0.5f); return e.GetSize() == 2; },
    [](ParamEntry &e) { return e.AddArrayValue() != nullptr && e.GetSize() == 2; },
  };
  for (const Row &r : rows)
    for (const Append &append : appends)
    {
      ParamArray arr(RStringB("arr"));
      // One value is added before the mode is set, as the append would be refused afterwards in
      // three of the five modes.
      arr.AddValue(1);
      arr.SetAccessMode(r.access);
      Log log;
      bool changed = append(arr);
      // The row's message serves twice: it is the expected log, and its first character tells
      // whether the change should go through.
      EXPECT_EQ(changed, r.message[0] == 0) << r.access;
      EXPECT_EQ(log.Text(), r.message) << r.access;
      // SetValue by index and nested arrays never look at the access mode.
      arr.SetValue(5, 2.0f);
      // Index 5 lies past the end whether the append worked or not, and SetValue grows the array
      // to 5 + 1 = 6 values in every mode.
      EXPECT_EQ(arr.GetSize(), 6);
    }
  ParamArray arr(RStringB("arr"));
  // The nested array has to be appended before the mode is set, because AddArrayValue on arr
  // itself obeys the mode.
  IParamArrayValue *nested = arr.AddArrayValue();
  arr.SetAccessMode(PAReadOnly);
  nested->AddValue(1);
  nested->AddArrayValue()->AddValue("deep");
  // The two items are the 1 and the inner array; "deep" belongs to the inner array and is not
  // counted.
  EXPECT_EQ(nested->GetItemCount(), 2);
}

TEST(Access, ModesAreStoredAndInheritedDown)
{
  NamedFile file;
  ParamClass *a = file.AddClass("A");
  ParamClass *b = a->AddClass("B");
  ParamEntryHandle arr = a->AddArray("arr");
  EXPECT_EQ(a->GetAccessMode(), PADefault);
  a->SetAccessModeRecursive(PAReadOnly);
  EXPECT_EQ(a->GetAccessMode(), PAReadOnly);
  EXPECT_EQ(b->GetAccessMode(), PAReadOnly);
  EXPECT_EQ(arr->GetAccessMode(), PADefault); // arrays do not take the recursive mode
  ParamValueInt v(RStringB("v"), 1);
  v.SetAccessMode(PAReadOnly);
  // A plain value does not store a mode: setting one has no effect and the default is reported.
  EXPECT_EQ(v.GetAccessMode(), PADefault);
  file.Clear();
}

// The shared error entry refuses every change, so failed lookups leave nothing behind.
TEST(Access, ErrorEntryCannotBeChanged)
{
  NamedFile file;
  Log log;
  ParamEntryHandle error = file.GetEntryByName("missing");
  ASSERT_TRUE(error->IsError());
  // Drops anything the failed lookup logged, so that the count below covers only the attempted
  // changes.
  log.Reset();
  error->Add("a", 1);
  error->Add("b", 0.5f);
  error->Add("c", "t");
  EXPECT_EQ(error->AddClass("D").Get(), nullptr);
  EXPECT_FALSE(error->AddArray("e"));
  error->SetAccessMode(PAWritable);
  // One line for each of the six calls: three Add, AddClass, AddArray and SetAccessMode. Unlike on
  // an ordinary class, adding an int or a float is refused here too.
  EXPECT_EQ(log.lines.size(), 6u);
  EXPECT_TRUE(log.Has("Trying to modify read-only entry .a\n"));
  EXPECT_TRUE(log.Has("Trying to modify read-only entry .D\n"));
  EXPECT_EQ(error->GetEntryCount(), 0);
  // The entry still reports the default mode, so its refusals do not depend on a stored access
  // mode.
  EXPECT_EQ(error->GetAccessMode(), PADefault);
  // A later failed lookup sees the same empty entry.
  ParamEntryHandle again = file.GetEntryByName("other");
  // Every failed lookup gives the same object, so a change that got through would appear in
  // unrelated lookups.
  EXPECT_EQ(again.GetEntry(), error.GetEntry());
  EXPECT_FALSE(again->FindEntry("a"));
}

TEST(Access, SharedEmptyItemCannotBeChanged)
{
  ParamArray arr(RStringB("arr"));
  Log log;
  // The array is empty, so index 3 gives the shared empty item. The message counts entries, not
  // indexes, hence 3 + 1 = 4.
  IParamArrayValue &item = arr[3];
  EXPECT_TRUE(log.Has("Config: 'arr' array does not have 4 entries.\n"));
  log.Reset();
  item.SetValue(RStringB("changed"));
  item.SetValue(5);
  item.SetValue(1.5f);
  EXPECT_EQ(log.lines.size(), 3u);
  EXPECT_TRUE(log.Has("Attempt to modify read-only item"));
  // A value stored here would turn up in every later read outside an array's range.
  EXPECT_TRUE(SharedEmptyItem().GetValue().IsEmpty());
  // A negative index leads to the same item as one past the end.
  EXPECT_EQ(&arr[-1], &SharedEmptyItem());
}
