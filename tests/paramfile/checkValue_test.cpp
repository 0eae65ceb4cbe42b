/*
 * Checks which classes feed the check value, and in what order, with an accumulator that joins
 * every chunk into one string.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "paramTestUtil.h"

namespace
{
struct Bytes : CheckValueAccumulator
{
  std::string all;
  void Add(const void *data, int size) override { all.append(static_cast<const char *>(data), static_cast<size_t>(size)); }
};

std::string IntBytes(int v) { return std::string(reinterpret_cast<const char *>(&v), sizeof v); }
} // namespace

TEST(CheckValue, OnlyCheckedClassesFeedIt)
{
  NamedFile file;
  ParamClass *plain = file.AddClass("Plain");
  plain->Add("p", "ignored");
  ParamClass *base = file.AddClass("Base");
  ParamClass *checked = plain->AddClass("Checked");
  checked->SetBase(base);
  checked->Add("s", "ab");
  checked->Add("i", 7);
  ParamEntryHandle arr = checked->AddArray("arr");
  arr->AddValue("c");
  arr->AddValue(1);
  checked->SetAccessMode(PAReadOnlyChecked);

  EXPECT_FALSE(base->HasCheckedContent());
  // Plain has no checked access mode itself; it answers true for the class nested in it, and so
  // does the file.
  EXPECT_TRUE(plain->HasCheckedContent());
  EXPECT_TRUE(file.HasCheckedContent());
  Bytes sum;
  file.CalculateCheckValue(sum);
  // Values come in the order added, then the class name and its base's name; entry names are left
  // out.
  EXPECT_EQ(sum.all, "ab" + IntBytes(7) + "c" + IntBytes(1) + "Checked" + "Base");
  file.Clear();
}
