/*
 * Exercises standalone ParamArray objects: growing by index, reading outside the range, deleting,
 * converting between item kinds, evaluating text and counting memory. Where a call is refused, a
 * Log placed just before it collects the messages, so both the result and the text are checked.
 * Reads outside an array give one shared empty item, which the tests recognise by its address.
 */
#include <gtest/gtest.h>
#include "paramTestUtil.h"

TEST(Arrays, SetValueByIndexGrows)
{
  ParamArray arr(RStringB("arr"));
  // Setting index 3 of an empty array makes four items: 0 to 2 are filled with empty text and only
  // the last gets the value.
  arr.SetValue(3, RStringB("t"));
  ASSERT_EQ(arr.GetSize(), 4);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_TRUE(arr[i].IsTextValue());
    EXPECT_TRUE(arr[i].GetValue().IsEmpty());
  }
  EXPECT_STREQ(arr[3].GetValue().Data(), "t");
  arr.SetValue(4, 7); // an int takes the float path
  EXPECT_TRUE(arr[4].IsFloatValue());
  arr.SetValue(0, 2.5f); // an existing string item takes the text form
  EXPECT_STREQ(arr[0].GetValueRaw().Data(), "2.500000");
  Log log;
  // A negative index is refused with a message and must not grow the array, so the size stays 5.
  arr.SetValue(-1, 1.0f);
  EXPECT_EQ(arr.GetSize(), 5);
  EXPECT_TRUE(log.Has("SetValue: 'arr/' has no item -1"));
}

TEST(Arrays, IndexOutsideGivesSharedEmptyItem)
{
  ParamArray arr(RStringB("arr"));
  arr.AddValue(1);
  arr.AddValue(2);
  arr.AddValue(3);
  Log log;
  EXPECT_EQ(&arr[5], &SharedEmptyItem());
  // The message gives the size the access would have needed, so index 5 is reported as 6 entries.
  EXPECT_EQ(log.Text(), "Config: 'arr' array does not have 6 entries.\n");
  EXPECT_EQ(arr[2].GetInt(), 3);
}

TEST(Arrays, DeleteAndClear)
{
  ParamArray arr(RStringB("arr"));
  for (int i = 0; i < 4; ++i) arr.AddValue(i);
  arr.DeleteValue(1);
  EXPECT_EQ(arr.GetSize(), 3);
  // Removing index 1 from 0, 1, 2, 3 leaves 0, 2, 3, so the later items move down and keep their
  // order.
  EXPECT_EQ(arr[1].GetInt(), 2);
  arr.DeleteValue(10); // beyond the end: nothing
  EXPECT_EQ(arr.GetSize(), 3);
  Log log;
  arr.DeleteValue(-1);
  EXPECT_EQ(log.Text(), "Containers/array(816) : Array index out of range\n");
  EXPECT_EQ(arr.GetSize(), 3);
  arr.Clear();
  EXPECT_EQ(arr.GetSize(), 0);
  // Clear must give up the storage as well as the items, hence the check on the capacity.
  EXPECT_EQ(arr.Items().MaxSize(), 0);
}

TEST(Arrays, ItemKinds)
{
  ParamArray arr(RStringB("arr"));
  arr.AddValue("0x10");
  arr.AddValue(0.5f);
  arr.AddValue(-3);
  IParamArrayValue *nested = arr.AddArrayValue();
  nested->AddValue("in");
  nested->AddValue(2);
  // Text is converted when read, and the 0x prefix is honoured: "0x10" gives 16 as an int and as a
  // float.
  EXPECT_EQ(arr[0].GetInt(), 16);
  EXPECT_EQ(arr[0].GetFloat(), 16.0f);
  EXPECT_STREQ(arr[1].GetValue().Data(), "0.5");
  EXPECT_EQ(arr[1].GetInt(), 0);
  EXPECT_STREQ(arr[2].GetValue().Data(), "-3");
  EXPECT_TRUE(arr[3].IsArrayValue());
  EXPECT_EQ(arr[3].GetItemCount(), 2);
  EXPECT_EQ(arr[3].GetItem(1)->GetInt(), 2);
  EXPECT_EQ(arr[3].GetItem(9), &SharedEmptyItem());
  EXPECT_TRUE(arr[3].GetValue().IsEmpty());
  EXPECT_EQ(arr[0].GetItem(0), nullptr);
  // Created after the reads above, so the log holds just the three refused calls below, one line
  // for each.
  Log log;
  EXPECT_EQ(arr[0].GetItemCount(), 0);
  arr[1].AddValue(1);
  EXPECT_EQ(arr[2].AddArrayValue(), nullptr);
  EXPECT_EQ(log.Text(), "Value not an array.\nValue not an array.\nValue not an array.\n");
  EXPECT_TRUE(arr[1].IsFloatValue() && arr[2].IsIntValue() && arr[0].IsTextValue());
}

TEST(Arrays, SetFileReachesNestedItems)
{
  struct Five : Evaluator
  {
    float EvaluateFloat(const char *) override { return 5.0f; }
  };
  ParamFile file;
  file.SetEvaluator(new Five);
  ParamArray arr(RStringB("arr"));
  arr.AddArrayValue()->AddValue("expr");
  // The nested item exists before the file is attached, so SetFile has to pass the file down for
  // "expr" to be evaluated to 5.
  arr.SetFile(&file);
  EXPECT_EQ(arr[0].GetItem(0)->GetFloat(), 5.0f);
}

TEST(Arrays, MemoryAndReserve)
{
  ParamArray arr(RStringB("arr"));
  arr.ReserveArrayElements(10);
  EXPECT_EQ(arr.Items().MaxSize(), 10);
  arr.AddValue(1);
  arr.Compact();
  EXPECT_EQ(arr.Items().MaxSize(), 1);
  // Compact has cut the ten reserved slots to one, so the total is one pointer plus the item's own
  // size.
  EXPECT_EQ(arr.GetMemoryUsed(), static_cast<int>(sizeof(void *)) + arr[0].GetObjectSize());
}
