#include <gtest/gtest.h>
#include <map>
#include "engine/QStream/qstream.h"
#include "engine/QStream/serializeBin.h"
#include "paramTestUtil.h"

namespace
{
// A source that can unload: each class it loads gets loaded = <number of loads>
// and the base names recorded for it.
struct FakeSource : IParamClassSource
{
  ParamFile *file = nullptr;
  bool canUnload = true;
  bool available = true;
  int loads = 0;
  std::map<std::string, std::string> baseNames;

  bool RequestData(int, int) override { return available; }
  void LoadClass(ParamClass *cls, const RStringB &) override { cls->Add("loaded", ++loads); }
  bool GetBaseName(RStringB &name, const ParamClassPlaceholder *placeholder) override
  {
    auto it = baseNames.find(placeholder->GetName().Data());
    name = it == baseNames.end() ? RStringB() : RStringB(it->second.c_str());
    return true;
  }
  ParamFile *GetFile() const override { return file; }
  RString GetSourceId() const override { return RString("src"); }
  RString GetOwnerName() const override { return RString("owner"); }
  RString GetDebugName() const override { return RString("debug"); }
  void SetOwnerName(const RString &) override {}
  bool CanUnload() const override { return canUnload; }
  void SetContext(void *) override {}
};

struct UnloadTree : ::testing::Test
{
  NamedFile file;
  Ref<FakeSource> source{new FakeSource};
  ParamClass *x = nullptr;

  void SetUp() override
  {
    source->file = &file;
    x = file.AddClass("X");
    x->Add("v", 1);
    x->AddClass("Inner");
    x->SetSourceRange(0, 10);
    ClassOf(x->FindEntry("Inner"))->SetSourceRange(10, 4);
    file.AddClass("Y")->SetSourceRange(20, 4);
    x->SetSource(source, true);
    file.FindEntry("Y")->SetSource(source, true);
  }
  void TearDown() override { file.Clear(); }
};
} // namespace

TEST_F(UnloadTree, UnlockedClassesAreListed)
{
  // Inner and Y are listed; X is held by Inner's parent link.
  EXPECT_EQ(file.GetUnloadCount(), 2);
  EXPECT_TRUE(x->EntryAt(1)->GetLoadedClassInterface()->IsInUnloadList());
  EXPECT_FALSE(x->IsInUnloadList());
  {
    ParamEntryHandle h = file.FindEntry("Y");
    EXPECT_EQ(file.GetUnloadCount(), 1); // a lock takes it out of the list
  }
  EXPECT_EQ(file.GetUnloadCount(), 2); // and the last unlock puts it back, at the end
  EXPECT_STREQ(file.FirstUnloadable()->GetName().Data(), "Inner");
}

TEST_F(UnloadTree, FreeOneItemUnloadsAndLookupReloads)
{
  // Inner becomes a placeholder and X, no longer held, joins the list: the
  // count is unchanged, so the answer is 1.
  EXPECT_EQ(file.FreeOneItem(), 1);
  ASSERT_NE(x->EntryAt(1)->GetPlaceholder(), nullptr);
  EXPECT_EQ(x->GetLockCount(), 0);
  EXPECT_TRUE(x->IsInUnloadList()); // nothing holds X any more
  EXPECT_TRUE(x->IsFullyLoaded(false));
  source->available = false;
  EXPECT_FALSE(x->IsFullyLoaded(false));
  source->available = true;
  {
    ParamEntryHandle inner = x->FindEntry("inner");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->FindEntry("loaded")->GetInt(), 1); // filled from the source again
    EXPECT_EQ(ClassOf(inner)->GetParentClass(), x);
    EXPECT_EQ(ClassOf(inner)->GetSourceOffset(), 10);
  }
  while (file.FreeOneItem() > 0) {}
  EXPECT_EQ(file.GetUnloadCount(), 0);
  EXPECT_NE(file.EntryAt(0)->GetPlaceholder(), nullptr);
  Log log;
  EXPECT_EQ(file.GetEntryByName("X")->FindEntry("loaded")->GetInt(), 2);
  EXPECT_TRUE(log.Empty());
}

TEST_F(UnloadTree, HeldClassIsNotUnloaded)
{
  ParamEntryHandle h = file.FindEntry("Y");
  Log log;
  file.UnloadEntry(1);
  EXPECT_EQ(log.Text(), "Error: Cannot unload cfg.cpp/Y/\n");
  EXPECT_EQ(file.EntryAt(1)->GetPlaceholder(), nullptr);
  EXPECT_EQ(ClassOf(h)->GetParentClass(), &file); // still usable and linked
  log.Reset();
  file.UnloadEntry(file.FindIndex("X")); // only its own subtree holds X
  EXPECT_TRUE(log.Empty());
  EXPECT_NE(file.EntryAt(0)->GetPlaceholder(), nullptr);
}

TEST_F(UnloadTree, UnloadUnlockedAndDelete)
{
  x->UnloadUnlocked();
  EXPECT_NE(x->EntryAt(1)->GetPlaceholder(), nullptr);
  file.UnloadUnlocked();
  EXPECT_NE(file.EntryAt(0)->GetPlaceholder(), nullptr);
  EXPECT_NE(file.EntryAt(1)->GetPlaceholder(), nullptr);
  EXPECT_EQ(file.GetUnloadCount(), 0);
  file.FindEntry("Y");
  file.Delete("Y"); // removed, and out of the list
  EXPECT_FALSE(file.FindEntry("Y"));
  EXPECT_EQ(file.GetUnloadCount(), 0);
}

TEST_F(UnloadTree, RestorableClassesKeepTheLinearScan)
{
  Log log;
  x->OptimizeFind();
  EXPECT_EQ(log.Text(), "cfg.cpp/X/: Cannot optimize entry find for restorable classes\n");
  EXPECT_FALSE(x->HasIndex());
}

TEST_F(UnloadTree, DisableStreamingLoadsEverything)
{
  file.FreeOneItem();
  x->DisableStreaming(true);
  EXPECT_EQ(x->EntryAt(1)->GetPlaceholder(), nullptr);
  EXPECT_EQ(x->GetSource(), nullptr);
  EXPECT_FALSE(ClassOf(x->FindEntry("Inner"))->IsInUnloadList());
}

TEST_F(UnloadTree, RequestBaseFollowsBaseNames)
{
  file.UnloadUnlocked();
  ASSERT_NE(file.EntryAt(0)->GetPlaceholder(), nullptr);
  source->baseNames["Y"] = "X";
  file.SetSource(source, false);
  EXPECT_TRUE(file.RequestBase(source, "Y"));
  EXPECT_EQ(file.EntryAt(0)->GetPlaceholder(), nullptr); // the base loads too
  EXPECT_EQ(file.EntryAt(1)->GetPlaceholder(), nullptr);
  EXPECT_EQ(source->loads, 2);
  // Base names that come back on themselves are refused, never followed forever.
  file.UnloadUnlocked();
  source->baseNames["X"] = "Y";
  Log log;
  EXPECT_FALSE(file.RequestBase(source, "Y"));
  EXPECT_TRUE(log.Has("base class loop"));
  log.Reset();
  EXPECT_TRUE(file.RequestBase(source, "Nothing"));
  EXPECT_EQ(log.Text(), "ParamFile/paramFile(2728) : Base class requested not found\n");
  source->available = false;
  EXPECT_FALSE(file.RequestEntry("X", true));
  file.SetSource(nullptr, false);
  EXPECT_TRUE(file.RequestEntry("X", true)); // no source: nothing to wait for
}

TEST(Unload, PlaceholderAnswers)
{
  ParamClassPlaceholder ph(RStringB("P"), nullptr, 0, 0);
  EXPECT_TRUE(ph.IsClass());
  Log log;
  EXPECT_EQ(ph.GetClassInterface(), nullptr);
  EXPECT_EQ(log.Text(), "Getting class from P\nParamFile/paramFile(600) : Cannot get interface of unloaded class\n");
  EXPECT_EQ(ph.GetLoadedClassInterface(), nullptr);
  // Its binarized record is not implemented: a failure, nothing written.
  log.Reset();
  QOStrStream out;
  SerializeBin f(&out);
  ph.SerializeBin(f);
  EXPECT_EQ(log.Text(), "ParamFile/paramFile(608) : Not implemented\n");
  EXPECT_EQ(out.pcount(), 0);
}

TEST(Unload, SourceWrapperForbidsUnloading)
{
  Ref<FakeSource> inner(new FakeSource);
  Ref<ParamClassOwnerIndirectNoUnload> wrap(new ParamClassOwnerIndirectNoUnload(inner));
  EXPECT_FALSE(wrap->CanUnload());
  EXPECT_EQ(wrap->GetFile(), nullptr);
  EXPECT_STREQ(wrap->GetDebugName().Data(), "(debug - no unload)");
  EXPECT_STREQ(wrap->GetOwnerName().Data(), "src:(debug - no unload)");
  Log log;
  wrap->SetOwnerName(RString("x"));
  EXPECT_EQ(log.Text(), "ParamFile/paramFile(1444) : SetOwnerName should never be used on indirect classes\n");
  NamedFile file;
  ParamClass *a = file.AddClass("A");
  a->SetSource(wrap, true);
  EXPECT_FALSE(a->CanUnload());
  EXPECT_STREQ(a->GetSourceId().Data(), "src");
  file.Clear();
}
