// After a change of the document the window shows the level it showed where
// the new document has it, else the top level, never an empty view; a
// preview that changed the top level marks the document in the title and
// closing asks about it. What the window painted on its own once its events
// ran, read from its backing store.
#include <gtest/gtest.h>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include "img/Picture/textureHints.h"
#include "img/viewer/commandTable.h"
#include "img/viewer/qt/morwickViewWidget.h"
#include "tests/viewerframe/frameRig.h"

namespace
{
const PackedColor Solid(0x33, 0x99, 0xCC, 0xFF); // ARGB4444 holds it exactly

void SavePaa4444(const Picture &picture, const std::string &path)
{
  Picture copy(picture);
  TextureHints hints;
  hints._format = TexFormARGB4444; // the whole chain, 16 down to 1
  ASSERT_GE(copy.Save(path.c_str(), &hints), 0);
}

// The folder: checker.paa, other.paa (16 x 16, five levels each), then
// colour.tga (16 x 16, one level).
void WriteFolder(const FrameRig &rig)
{
  Picture checker = SolidPicture(16, 16, PackedColor(0, 0, 0, 0xFF));
  for (int y = 0; y < 16; ++y)
    for (int x = (y + 1) % 2; x < 16; x += 2) checker.Pixels()[y * 16 + x] = PackedColor(0xFF, 0xFF, 0xFF, 0xFF);
  SavePaa4444(checker, rig.File("checker.paa"));
  SavePaa4444(SolidPicture(16, 16, Solid), rig.File("other.paa"));
  Picture colour = SolidPicture(16, 16, Solid);
  for (int i = 0; i < 16 * 16; ++i) colour.Pixels()[i] = PackedColor(16 * (i % 16), 200, 16 * (i / 16), 0xFF);
  ASSERT_GE(colour.Save(rig.File("colour.tga").c_str()), 0);
}

void Key(FrameRig &rig, Qt::Key key, int times = 1)
{
  for (int i = 0; i < times; ++i) QTest::keyClick(&rig.Frame(), key);
}

QRgb Rgb(PackedColor c) { return qRgb(c.R8(), c.G8(), c.B8()); }

// The first two texels of the shown level at zoom 0: client (1, 1), (2, 1).
using Expect = std::function<void(QRgb first, QRgb second)>;
const Expect CheckerTop = [](QRgb first, QRgb second) {
  EXPECT_EQ(first, qRgb(0, 0, 0));
  EXPECT_EQ(second, qRgb(255, 255, 255));
};
// A lower level of the checkerboard: a grey mixed from black and white.
const Expect CheckerHalved = [](QRgb first, QRgb second) {
  EXPECT_EQ(first, second);
  EXPECT_NE(first, qRgb(0, 0, 0));
  EXPECT_NE(first, qRgb(255, 255, 255));
};
const Expect SolidLevel = [](QRgb first, QRgb second) {
  EXPECT_EQ(first, Rgb(Solid));
  EXPECT_EQ(second, Rgb(Solid));
};
// Not the background: some texel of the texture.
const Expect SomeTexture = [](QRgb first, QRgb) { EXPECT_NE(first, qRgb(0x80, 0x80, 0x80)); };

TEST(DocumentChange, TheSameLevelWhereTheNewDocumentHasItElseTheTop)
{
  using Step = std::function<void(FrameRig &)>;
  const struct
  {
    const char *what, *start;
    Step prepare, act;
    int level; // shown after the change
    const char *size;
    Expect expect;
  } cases[] = {
    // The saved file is read back: a TGA has the top level only.
    {"Save As a TGA at level 3", "checker.paa", [](FrameRig &rig) { Key(rig, Qt::Key_Down, 3); },
     [](FrameRig &rig) {
       AnswerFileDialog(rig.File("copy.tga"));
       rig.Frame().RunCommand(IdFileSaveAs);
     },
     0, "16x16 of 16x16", CheckerTop},
    // A DXT1 PAA of 16 x 16 holds levels down to 4 x 4.
    {"Save As a PAA at level 2", "checker.paa", [](FrameRig &rig) { Key(rig, Qt::Key_Down, 2); },
     [](FrameRig &rig) {
       AnswerFileDialog(rig.File("copy.paa"));
       rig.Frame().RunCommand(IdFileSaveAs);
     },
     2, "4x4 of 16x16", CheckerHalved},
    // The preview changed the top level; the TGA written has no level 3.
    {"Ctrl+S after a preview at its last level", "colour.tga",
     [](FrameRig &rig) {
       rig.Frame().RunCommand(IdPreviewMipmapsNormalMap);
       Key(rig, Qt::Key_Down, 3);
     },
     [](FrameRig &rig) { QTest::keyClick(&rig.Frame(), Qt::Key_S, Qt::ControlModifier); }, 0, "16x16 of 16x16",
     SomeTexture},
    {"Page Down at level 2 onto a PAA that has it", "checker.paa", [](FrameRig &rig) { Key(rig, Qt::Key_Down, 2); },
     [](FrameRig &rig) { Key(rig, Qt::Key_PageDown); }, 2, "4x4 of 16x16", SolidLevel},
    {"Page Down at level 2 onto a TGA", "other.paa", [](FrameRig &rig) { Key(rig, Qt::Key_Down, 2); },
     [](FrameRig &rig) { Key(rig, Qt::Key_PageDown); }, 0, "16x16 of 16x16", SomeTexture},
    {"Reload at level 2", "checker.paa",
     [](FrameRig &rig) {
       Key(rig, Qt::Key_Down, 2);
       ASSERT_TRUE(WriteFileBytes(rig.File("checker.paa"), ReadFileBytes(rig.File("other.paa"))));
       rig.app->OnIdle();
     },
     [](FrameRig &rig) { Key(rig, Qt::Key_F5); }, 2, "4x4 of 16x16", SolidLevel},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.what);
    FrameRig rig;
    WriteFolder(rig);
    rig.Start(rig.File(c.start));
    c.prepare(rig);
    c.act(rig);
    rig.WaitForLoad();
    const QImage shown = rig.PaintedView();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(rig.Frame().ViewWidget().View().GetLayerIndex(), c.level);
    c.expect(shown.pixel(1, 1), shown.pixel(2, 1));
    rig.app->OnIdle();
    EXPECT_EQ(rig.Frame().SizePane()->text().toStdString(), c.size);
    EXPECT_NE(rig.Frame().InfoLine(1011)->text(), "Max: -");
  }
}

// Closes the window; a question that comes up is answered with Cancel and
// its text handed back.
std::vector<std::string> QuestionsOnClose(FrameRig &rig)
{
  std::vector<std::string> questions;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->button(QMessageBox::Cancel)) return;
    questions.push_back(box->text().toStdString());
    box->button(QMessageBox::Cancel)->click();
  });
  timer.start(10);
  rig.Frame().close();
  return questions;
}

TEST(DocumentChange, APreviewThatChangedTheTopLevelIsInTheTitleAndAsksOnClose)
{
  const struct
  {
    int command;
    bool changes;
  } cases[] = {{IdPreviewMipmapsNormalMap, true}, {IdPreviewMipmapsDefault, false}};
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.command);
    FrameRig rig;
    WriteFolder(rig);
    rig.Start(rig.File("colour.tga"));
    rig.Frame().RunCommand(c.command);
    EXPECT_EQ(rig.Frame().windowTitle().toStdString(),
              std::string(c.changes ? "colour.tga*" : "colour.tga") + " - Texture Viewer");
    std::vector<std::string> questions = QuestionsOnClose(rig);
    if (!c.changes)
    {
      EXPECT_TRUE(questions.empty());
      EXPECT_FALSE(rig.Frame().isVisible());
      continue;
    }
    // Cancel keeps the window and the change.
    EXPECT_EQ(questions, std::vector<std::string>{"Save changes to colour.tga?"});
    EXPECT_TRUE(rig.Frame().isVisible());
    EXPECT_TRUE(rig.Doc().IsModified());
    // Saved, the title is plain again and closing asks nothing.
    QTest::keyClick(&rig.Frame(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(rig.Frame().windowTitle().toStdString(), "colour.tga - Texture Viewer");
    EXPECT_TRUE(QuestionsOnClose(rig).empty());
  }
}
} // namespace
