// Every change of the document or of the shown layer ends with the view
// painted from the new picture: what the window painted on its own once its
// events ran, read from its backing store (a grab would paint afresh).
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include "img/Picture/textureHints.h"
#include "img/viewer/commandTable.h"
#include "img/viewer/morwickView.h"
#include "img/viewer/viewBarLists.h"
#include "img/viewer/qt/morwickViewWidget.h"
#include "img/viewer/qt/procedFilter.h"
#include "img/viewer/qt/procedTex.h"
#include "tests/viewerframe/frameRig.h"

namespace
{
const PackedColor ColourA(0x20, 0x60, 0xA0, 0xFF), ColourB(0xC0, 0x30, 0x10, 0xFF), ColourC(0x10, 0xB0, 0x50, 0xFF);

QRgb Rgb(PackedColor c) { return qRgb(c.R8(), c.G8(), c.B8()); }

void WriteTga(const FrameRig &rig, const std::string &name, int side, PackedColor c)
{
  ASSERT_GE(SolidPicture(side, side, c).Save(rig.File(name).c_str()), 0);
}

// A 16 x 16 checkerboard of single black and white texels, black at (0, 0),
// stored as ARGB4444 (both exact) with its mipmap chain.
void WriteCheckerPaa(const FrameRig &rig)
{
  Picture p = SolidPicture(16, 16, PackedColor(0, 0, 0, 0xFF));
  for (int y = 0; y < 16; ++y)
    for (int x = (y + 1) % 2; x < 16; x += 2) p.Pixels()[y * 16 + x] = PackedColor(0xFF, 0xFF, 0xFF, 0xFF);
  TextureHints hints;
  hints._format = TexFormARGB4444;
  ASSERT_GE(p.Save(rig.File("checker.paa").c_str(), &hints), 0);
}

// The view's first two texels at zoom 0 lie at client (1, 1) and (2, 1).
struct Shown
{
  QRgb first, second;
};

void ExpectSolid(const Shown &s, PackedColor c)
{
  EXPECT_EQ(s.first, Rgb(c));
  EXPECT_EQ(s.second, Rgb(c));
}

// Level 0 of the checkerboard: a black texel, then a white one.
void ExpectChecker(const Shown &s)
{
  EXPECT_EQ(s.first, qRgb(0, 0, 0));
  EXPECT_EQ(s.second, qRgb(255, 255, 255));
}

// A lower level: one texel stretched over both points, a grey mixed from
// the black and the white.
void ExpectHalved(const Shown &s)
{
  EXPECT_EQ(s.first, s.second);
  EXPECT_NE(s.first, qRgb(0, 0, 0));
  EXPECT_NE(s.first, qRgb(255, 255, 255));
}

// Accepts the filter dialog with script once it is shown.
void AcceptFilterWhenShown(const QString &script)
{
  auto *timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, script] {
    auto *dialog = dynamic_cast<ProcedFilter *>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    dialog->ScriptEdit()->setPlainText(script);
    static_cast<QDialog *>(dialog)->accept();
  });
  timer->start(10);
}

void Key(FrameRig &rig, Qt::Key key) { QTest::keyClick(&rig.Frame(), key); }

// The generator dialog, opened and set to 16 x 16; Execute runs it.
void OpenGenerator16(FrameRig &rig)
{
  rig.Frame().RunCommand(IdProceduralTexture);
  auto *dialog = rig.Frame().findChild<ProcedTex *>("ProcedTex");
  ASSERT_NE(dialog, nullptr);
  dialog->WidthEdit()->setText("16");
  dialog->HeightEdit()->setText("16");
}

void Execute(FrameRig &rig)
{
  QTest::mouseClick(rig.Frame().findChild<ProcedTex *>("ProcedTex")->ExecuteButton(), Qt::LeftButton);
}

// The default generator script's opaque white.
void ExpectWhite(const Shown &s) { ExpectSolid(s, PackedColor(0xFF, 0xFF, 0xFF, 0xFF)); }

TEST(ViewRefresh, EveryChangeEndsWithTheViewPaintedFromTheNewPicture)
{
  using Step = std::function<void(FrameRig &)>;
  const Step nothing = [](FrameRig &) {};
  const Step toLevel3 = [](FrameRig &rig) {
    for (int i = 0; i < 3; ++i) Key(rig, Qt::Key_Down);
  };
  const Step invert = [](FrameRig &rig) {
    AcceptFilterWhenShown("c = (color [1,1,1,2]) - (src pixel [u,v])");
    rig.Frame().RunCommand(IdProceduralFilter);
  };
  const struct
  {
    const char *trigger;
    const char *start;
    Step prepare, act;
    std::function<void(const Shown &)> expect;
  } cases[] = {
    {"open", "a.tga", nothing, [](FrameRig &rig) { rig.app->OpenDocumentFile(rig.File("b.tga")); },
     [](const Shown &s) { ExpectSolid(s, ColourB); }},
    {"reload", "a.tga",
     [](FrameRig &rig) {
       WriteTga(rig, "a.tga", 16, ColourC); // another size: the reload is offered
       rig.app->OnIdle();
     },
     [](FrameRig &rig) { Key(rig, Qt::Key_F5); }, [](const Shown &s) { ExpectSolid(s, ColourC); }},
    // The folder lists checker.paa, a.tga, b.tga.
    {"next file", "a.tga", nothing, [](FrameRig &rig) { Key(rig, Qt::Key_PageDown); },
     [](const Shown &s) { ExpectSolid(s, ColourB); }},
    {"previous file", "b.tga", nothing, [](FrameRig &rig) { Key(rig, Qt::Key_PageUp); },
     [](const Shown &s) { ExpectSolid(s, ColourA); }},
    // Alpha as grey: the opaque texture shows white.
    {"mode", "a.tga", nothing, [](FrameRig &rig) { Choose(rig.Frame().ViewBarList(IdLeftModeList), "Alpha"); },
     [](const Shown &s) { ExpectSolid(s, PackedColor(0xFF, 0xFF, 0xFF, 0xFF)); }},
    {"layer down", "checker.paa", nothing, [](FrameRig &rig) { Key(rig, Qt::Key_Down); }, ExpectHalved},
    {"layer up", "checker.paa", [](FrameRig &rig) { Key(rig, Qt::Key_Down); },
     [](FrameRig &rig) { Key(rig, Qt::Key_Up); }, ExpectChecker},
    // From level 2, the preview goes back to the top level.
    {"preview", "checker.paa",
     [](FrameRig &rig) {
       Key(rig, Qt::Key_Down);
       Key(rig, Qt::Key_Down);
     },
     [](FrameRig &rig) { rig.Frame().RunCommand(IdPreviewMipmapsHints); }, ExpectChecker},
    {"generate", "a.tga", OpenGenerator16, Execute, ExpectWhite},
    // What a script makes or changes is on the top level: shown there, not
    // on the level shown before.
    {"generate at level 3", "checker.paa",
     [=](FrameRig &rig) {
       toLevel3(rig);
       OpenGenerator16(rig);
     },
     Execute, ExpectWhite},
    {"filter at level 3", "checker.paa", toLevel3, invert,
     // The checkerboard inverted: white, then black.
     [](const Shown &s) {
       EXPECT_EQ(s.first, qRgb(255, 255, 255));
       EXPECT_EQ(s.second, qRgb(0, 0, 0));
     }},
    {"filter", "a.tga", nothing, invert,
     // 1 - x of each channel.
     [](const Shown &s) { ExpectSolid(s, PackedColor(0xFF - 0x20, 0xFF - 0x60, 0xFF - 0xA0, 0xFF)); }},
    // Saving a changed document loads the file back, and the panes return to
    // its own format from the ARGB4444 the left one showed.
    {"save", "a.tga",
     [](FrameRig &rig) {
       rig.Doc().SetModifiedFlag();
       rig.Frame().ViewWidget().View().SetLeftFormat(TexFormARGB4444);
     },
     [](FrameRig &rig) { rig.Frame().RunCommand(IdFileSave); }, [](const Shown &s) { ExpectSolid(s, ColourA); }},
  };
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.trigger);
    FrameRig rig;
    WriteCheckerPaa(rig);
    WriteTga(rig, "a.tga", 8, ColourA);
    WriteTga(rig, "b.tga", 8, ColourB);
    rig.Start(rig.File(c.start));
    c.prepare(rig);
    // The window shows the state before the change.
    QImage before = rig.PaintedView();
    ASSERT_FALSE(before.isNull());
    c.act(rig);
    rig.WaitForLoad();
    QImage after = rig.PaintedView();
    ASSERT_FALSE(after.isNull());
    c.expect({after.pixel(1, 1), after.pixel(2, 1)});
    EXPECT_NE(after, before);
    // A fresh paint shows the same.
    EXPECT_EQ(after, rig.GrabView());
    // The info bar speaks of the texture shown, and the status bar is idle.
    EXPECT_NE(rig.Frame().InfoLine(1011)->text(), "Max: -");
    EXPECT_EQ(rig.Frame().MessagePane()->text(), "Ready");
    // A generated or filtered texture closes without asking.
    rig.Doc().SetModifiedFlag(false);
  }
}
} // namespace
