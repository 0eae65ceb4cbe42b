// A document whose host posts tasks to the window's thread reads a file on a
// thread of its own: the open returns while the file is read, the status
// bar follows the read, the levels arrive as a read in line gives them, and
// a load that is replaced or abandoned stops and leaves nothing behind.
#include <algorithm>
#include <cstring>
#include <functional>
#include "essentials/Strings/pathNames.h"
#include "img/viewer/backgroundLoad.h"
#include "img/viewer/proceduralDialogData.h"
#include "tests/viewer/documentFixtures.h"

namespace
{
class BackgroundLoadTest : public DocumentTest
{
protected:
  BackgroundLoadTest() { host.postsTasks = true; }
  ~BackgroundLoadTest() override { BackgroundLoad::HoldReadsAt(-1); }

  static bool Held(int reads) { return WithinTenSeconds([=] { return BackgroundLoad::HeldReads() == reads; }); }
};

TEST_F(BackgroundLoadTest, TheOpenReturnsWhileTheFileIsReadAndItsLevelsComeAsReadInLine)
{
  const std::string dxt5 = Write("a.paa", 32, 256, TexFormDXT5);
  const std::string junk = dir.File("junk.paa");
  ASSERT_TRUE(WriteFileText(junk, "not a texture"));
  for (const std::string &path : {dxt5, junk})
  {
    SCOPED_TRACE(path);
    // The reference: the same file read in line.
    ScriptedViewerHost inLineHost;
    CMorwickDoc inLine(inLineHost);
    ASSERT_TRUE(inLine.OpenDocumentFile(path));

    BackgroundLoad::HoldReadsAt(0);
    host.messages.clear();
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    // Returned with the read held: the document is the file's, empty.
    ASSERT_TRUE(Held(1));
    EXPECT_TRUE(doc.IsLoading());
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(host.titles.back(), GetFileName(path.c_str()));
    EXPECT_EQ(host.recentFiles.back(), path);
    EXPECT_EQ(doc.LayerCount(), 1);
    EXPECT_EQ(doc.GetLayer(0)->GetPicture(), nullptr);
    EXPECT_EQ(host.viewUpdates.back(), ViewerHost::ViewUpdate::Loading);
    EXPECT_EQ(host.statusTexts.back(), std::string("Loading ") + GetFileName(path.c_str()));
    EXPECT_TRUE(host.messages.empty());

    BackgroundLoad::HoldReadsAt(-1);
    ASSERT_TRUE(RunUntilLoaded(doc));
    ASSERT_EQ(doc.LayerCount(), inLine.LayerCount());
    for (int i = 0; i < doc.LayerCount(); ++i)
    {
      const PictureData *got = doc.GetLayer(i)->GetPicture(), *want = inLine.GetLayer(i)->GetPicture();
      ASSERT_EQ(got == nullptr, want == nullptr) << i;
      if (!got) continue;
      ASSERT_EQ(got->Width(), want->Width()) << i;
      ASSERT_EQ(got->Height(), want->Height()) << i;
      EXPECT_EQ(memcmp(got->Pixels(), want->Pixels(), sizeof(PackedColor) * got->Width() * got->Height()), 0) << i;
    }
    EXPECT_EQ(host.viewUpdates.back(), ViewerHost::ViewUpdate::Opened);
    EXPECT_EQ(host.selectedFormats.back(), inLineHost.selectedFormats.back());
    EXPECT_EQ(host.statusTexts.back(), "Ready");
    EXPECT_EQ(host.messages, inLineHost.messages);
  }
}

TEST_F(BackgroundLoadTest, TheStatusBarShowsThePercentageOfRowsRead)
{
  const std::string png = Write("a.png", 16, 100);
  BackgroundLoad::HoldReadsAt(50);
  ASSERT_TRUE(doc.OpenDocumentFile(png));
  ASSERT_TRUE(Held(1));
  host.RunPostedTasks();
  // Row y of 100 read: y percent, each once.
  std::vector<std::string> shown{"Loading a.png"};
  for (int percent = 1; percent < 50; ++percent) shown.push_back("Loading a.png " + std::to_string(percent) + "%");
  EXPECT_EQ(host.statusTexts, shown);

  BackgroundLoad::HoldReadsAt(-1);
  ASSERT_TRUE(RunUntilLoaded(doc));
  for (int percent = 50; percent < 100; ++percent) shown.push_back("Loading a.png " + std::to_string(percent) + "%");
  shown.push_back("Ready");
  EXPECT_EQ(host.statusTexts, shown);
}

TEST_F(BackgroundLoadTest, ASecondOpenStopsTheFirstAndShowsTheSecond)
{
  const std::string a = Write("a.png", 16, 100), b = Write("b.tga", 8, 4);
  BackgroundLoad::HoldReadsAt(50);
  ASSERT_TRUE(doc.OpenDocumentFile(a));
  ASSERT_TRUE(Held(1));
  // The first read stops, and what it posted before is void.
  ASSERT_TRUE(doc.OpenDocumentFile(b));
  BackgroundLoad::HoldReadsAt(-1);
  ASSERT_TRUE(RunUntilLoaded(doc));

  EXPECT_EQ(doc.GetPathName(), b);
  ASSERT_EQ(doc.LayerCount(), 1);
  EXPECT_STREQ(doc.GetLayer(0)->GetName().Data(), b.c_str());
  EXPECT_EQ(doc.GetLayer(0)->LayerWidth(), 8);
  // Nothing of the first came after the second began.
  auto second = std::find(host.statusTexts.begin(), host.statusTexts.end(), "Loading b.tga");
  ASSERT_NE(second, host.statusTexts.end());
  EXPECT_EQ(std::count_if(second, host.statusTexts.end(),
                          [](const std::string &t) { return t.find("a.png") != std::string::npos; }),
            0);
  EXPECT_EQ(host.statusTexts.back(), "Ready");
  EXPECT_EQ(std::count(host.viewUpdates.begin(), host.viewUpdates.end(), ViewerHost::ViewUpdate::Opened), 1);
}

TEST_F(BackgroundLoadTest, WhatEndsTheDocumentsLoadStopsTheRead)
{
  const std::string png = Write("a.png", 16, 100);
  const std::function<void(std::unique_ptr<CMorwickDoc> &)> ends[] = {
    [](std::unique_ptr<CMorwickDoc> &d) { d.reset(); },
    [](std::unique_ptr<CMorwickDoc> &d) { d->StopLoad(); },
    [](std::unique_ptr<CMorwickDoc> &d) { ASSERT_TRUE(d->NewDocument()); },
    [](std::unique_ptr<CMorwickDoc> &d) { ASSERT_TRUE(d->GenerateProcedural(4, 4, DefaultGeneratorScript)); },
  };
  for (const auto &end : ends)
  {
    auto loading = std::make_unique<CMorwickDoc>(host);
    BackgroundLoad::HoldReadsAt(50);
    ASSERT_TRUE(loading->OpenDocumentFile(png));
    ASSERT_TRUE(Held(1));
    // Ended with the read held, and not waiting for it.
    end(loading);
    EXPECT_EQ(BackgroundLoad::HeldReads(), 0);
    EXPECT_TRUE(!loading || !loading->IsLoading());
    const size_t statuses = host.statusTexts.size(), updates = host.viewUpdates.size();
    const int layers = loading ? loading->LayerCount() : 0;
    // What the read posted before it stopped changes nothing any more.
    BackgroundLoad::HoldReadsAt(-1);
    EXPECT_GT(host.RunPostedTasks(), 0);
    EXPECT_EQ(host.statusTexts.size(), statuses);
    EXPECT_EQ(host.viewUpdates.size(), updates);
    if (loading)
    {
      EXPECT_EQ(loading->LayerCount(), layers);
    }
  }
}
} // namespace
