// The real main window offscreen: the keys and menus reach their handlers,
// the view bar's lists drive the view, the info bar and the size pane show
// the texts of the frame, the settings survive a restart, dropped files open.
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QDialog>
#include <filesystem>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include "img/Picture/textureHints.h"
#include "img/viewer/commandTable.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/qt/aboutDlg.h"
#include "img/viewer/qt/morwickViewWidget.h"
#include "img/viewer/qt/staticColorRect.h"
#include "img/viewer/viewBarLists.h"
#include "tests/viewerframe/frameRig.h"

namespace
{
// A 256 x 256 ARGB4444 PAA: the writer stores the whole chain, 256 down to
// 1 (nine levels).
std::string WriteNineLevelPaa(const FrameRig &rig)
{
  std::string path = rig.File("chain.paa");
  Picture p = SolidPicture(256, 256, PackedColor(0xCC, 0x66, 0x33, 0xFF));
  TextureHints hints;
  hints._format = TexFormARGB4444; // levels down to 1 x 1 (DXT stops at 4 x 4)
  EXPECT_GE(p.Save(path.c_str(), &hints), 0);
  return path;
}

std::string WriteTga(const FrameRig &rig, const std::string &name, int w, int h, PackedColor c)
{
  std::string path = rig.File(name);
  Picture p = SolidPicture(w, h, c);
  EXPECT_GE(p.Save(path.c_str()), 0);
  return path;
}

// The left pane's texel (0, 0) at zoom 0 is client pixel (1, 1); the right
// pane of a w wide layer begins at w + 13.
QRgb LeftPixel(const QImage &img, int x = 1, int y = 1) { return img.pixel(x, y); }


QString Line(const FrameRig &rig, int id) { return rig.Frame().InfoLine(id)->text(); }
} // namespace

TEST(MainFrame, LayerKeysAndTheSizePane)
{
  FrameRig rig;
  std::string paa = WriteNineLevelPaa(rig);
  rig.Start(paa);
  ASSERT_EQ(rig.Doc().LayerCount(), 9);
  // Both format lists show the format the file was read from.
  EXPECT_EQ(rig.Frame().ViewBarList(IdLeftFormatList)->currentText(), "ARGB4444");
  EXPECT_EQ(rig.Frame().ViewBarList(IdRightFormatList)->currentText(), "ARGB4444");
  QLabel *size = rig.Frame().SizePane();
  EXPECT_EQ(size->text(), "256x256 of 256x256");

  QTest::keyClick(&rig.Frame(), Qt::Key_Down);
  rig.app->OnIdle();
  EXPECT_EQ(size->text(), "128x128 of 256x256");
  QTest::keyClick(&rig.Frame(), Qt::Key_Down);
  rig.app->OnIdle();
  EXPECT_EQ(size->text(), "64x64 of 256x256");
  QTest::keyClick(&rig.Frame(), Qt::Key_Up);
  QTest::keyClick(&rig.Frame(), Qt::Key_Up);
  QTest::keyClick(&rig.Frame(), Qt::Key_Up); // already at the top: stays
  rig.app->OnIdle();
  EXPECT_EQ(size->text(), "256x256 of 256x256");
  for (int i = 0; i < 12; ++i) QTest::keyClick(&rig.Frame(), Qt::Key_Down);
  rig.app->OnIdle();
  EXPECT_EQ(size->text(), "1x1 of 256x256");

  // The numeric pad's plus and minus zoom.
  CMorwickView &view = rig.Frame().ViewWidget().View();
  QTest::keyClick(&rig.Frame(), Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(view.GetZoom(), 1);
  QTest::keyClick(&rig.Frame(), Qt::Key_Minus, Qt::KeypadModifier);
  QTest::keyClick(&rig.Frame(), Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(view.GetZoom(), -1);
}

TEST(MainFrame, AcceleratorsActWhileAViewBarListHasTheFocus)
{
  FrameRig rig;
  std::string paa = WriteNineLevelPaa(rig);
  std::string tga = WriteTga(rig, "x.tga", 4, 4, PackedColor(1, 2, 3, 255)); // the folder: chain.paa, x.tga
  const struct
  {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int layer, zoom;
    const std::string &path;
  } steps[] = {
    {Qt::Key_Down, Qt::NoModifier, 1, 0, paa},     {Qt::Key_Down, Qt::NoModifier, 2, 0, paa},
    {Qt::Key_Up, Qt::NoModifier, 1, 0, paa},       {Qt::Key_Plus, Qt::KeypadModifier, 1, 1, paa},
    {Qt::Key_Minus, Qt::KeypadModifier, 1, 0, paa}, {Qt::Key_PageDown, Qt::NoModifier, 0, 0, tga},
    {Qt::Key_PageUp, Qt::NoModifier, 0, 0, paa},   {Qt::Key_Down, Qt::NoModifier, 1, 0, paa},
  };
  // The window active, and not: on an X server without a window manager the
  // window is not made active again when the list's popup closes, and the
  // keys still come to the list.
  for (bool active : {true, false})
  {
    SCOPED_TRACE(active ? "active" : "not active");
    if (rig.app) rig.Stop();
    rig.Start(paa);
    CMainFrame &f = rig.Frame();
    CMorwickView &view = f.ViewWidget().View();
    QComboBox *list = f.ViewBarList(IdLeftModeList);
    Choose(list, "RGB");
    list->setFocus();
    if (!active) QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(f.focusWidget(), list);
    for (const auto &s : steps)
    {
      SCOPED_TRACE(QKeySequence(s.key | s.modifiers).toString().toStdString());
      QTest::keyClick(list, s.key, s.modifiers);
      rig.WaitForLoad();
      EXPECT_EQ(view.GetLayerIndex(), s.layer);
      EXPECT_EQ(view.GetZoom(), s.zoom);
      EXPECT_EQ(rig.Doc().GetPathName(), s.path);
      // The list kept its choice.
      EXPECT_EQ(list->currentText().toStdString(), "RGB");
      EXPECT_EQ(view.GetLeftMode(), ChannelRGB);
    }

    // A list that is dropped down keeps its own keys.
    list->showPopup();
    QAbstractItemView *items = list->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(items->window()));
    int row = items->currentIndex().row();
    QTest::keyClick(items, Qt::Key_Down);
    EXPECT_EQ(items->currentIndex().row(), row + 1);
    EXPECT_EQ(view.GetLayerIndex(), 1);
    list->hidePopup();
  }
}

TEST(MainFrame, ListsSwitchModesAndFormats)
{
  FrameRig rig;
  std::string tga = WriteTga(rig, "c.tga", 8, 8, PackedColor(0x12, 0x34, 0x56, 0x80));
  rig.Start(tga);
  CMainFrame &f = rig.Frame();
  // RGBA blends over grey 128: (c * 128 + 127 * 128) / 256.
  EXPECT_EQ(LeftPixel(rig.GrabView()), qRgb(72, 89, 106));
  Choose(f.ViewBarList(IdLeftModeList), "RGB");
  EXPECT_EQ(f.ViewBarList(IdLeftModeList)->currentText(), "RGB");
  EXPECT_EQ(LeftPixel(rig.GrabView()), qRgb(0x12, 0x34, 0x56));
  Choose(f.ViewBarList(IdLeftModeList), "Alpha");
  EXPECT_EQ(LeftPixel(rig.GrabView()), qRgb(0x80, 0x80, 0x80));
  Choose(f.ViewBarList(IdLeftModeList), "RGB");

  // The difference pane against an identical left pane is flat grey 128.
  Choose(f.ViewBarList(IdRightModeList), "RGB Difference");
  EXPECT_EQ(f.ViewBarList(IdRightModeList)->currentText(), "RGB Difference");
  EXPECT_EQ(rig.GrabView().pixel(8 + 13 + 2, 3), qRgb(128, 128, 128));
  // Stored as ARGB4444 each channel becomes round(c / 17) * 17: 17, 51, 85,
  // one below the source, so the difference reads (-1) * 4 + 128.
  QComboBox *rightFormat = f.ViewBarList(IdRightFormatList);
  ASSERT_TRUE(rightFormat->isEnabled());
  Choose(rightFormat, "ARGB4444");
  EXPECT_EQ(rightFormat->currentText(), "ARGB4444");
  EXPECT_EQ(rig.GrabView().pixel(8 + 13 + 2, 3), qRgb(124, 124, 124));
  EXPECT_EQ(f.ViewWidget().View().GetRightFormat(), TexFormARGB4444);
  // The left list's format drives the left pane.
  Choose(f.ViewBarList(IdLeftFormatList), "ARGB4444");
  EXPECT_EQ(f.ViewWidget().View().GetLeftFormat(), TexFormARGB4444);
  EXPECT_EQ(LeftPixel(rig.GrabView()), qRgb(17, 51, 85));
}

TEST(MainFrame, RightModeNoneDisablesTheRightFormatList)
{
  FrameRig rig;
  rig.Start(WriteTga(rig, "c.tga", 4, 4, PackedColor(1, 2, 3, 255)));
  CMainFrame &f = rig.Frame();
  QComboBox *rightMode = f.ViewBarList(IdRightModeList), *rightFormat = f.ViewBarList(IdRightFormatList);
  EXPECT_EQ(rightMode->currentText(), "None");
  EXPECT_FALSE(rightFormat->isEnabled()); // from the start
  Choose(rightMode, "RGBA");
  EXPECT_EQ(rightMode->currentText(), "RGBA");
  EXPECT_TRUE(rightFormat->isEnabled());
  EXPECT_EQ(f.ViewWidget().View().GetRightMode(), 2);
  Choose(rightMode, "None");
  EXPECT_FALSE(rightFormat->isEnabled());
  EXPECT_EQ(f.ViewWidget().View().GetRightMode(), 0);
  // The left lists start at RGBA and ARGB8888.
  EXPECT_EQ(f.ViewBarList(IdLeftModeList)->currentText(), "RGBA");
  EXPECT_EQ(f.ViewBarList(IdLeftFormatList)->currentText(), "ARGB8888");
}

TEST(MainFrame, ColoursAsZeroToOneSurviveARestart)
{
  FrameRig rig;
  std::string tga = WriteTga(rig, "c.tga", 4, 4, PackedColor(0x12, 0x34, 0x56, 0xFF));
  rig.Start(tga);
  const int avgLine = 1012, maxLine = 1011;
  EXPECT_EQ(Line(rig, avgLine), "Avg: 18,52,86");
  EXPECT_EQ(Line(rig, maxLine), "Max: 18,52,86");
  QAction *rgb01 = rig.Frame().Action(IdViewRgb01);
  ASSERT_NE(rgb01, nullptr);
  EXPECT_FALSE(rgb01->isChecked());
  rgb01->trigger();
  rig.app->OnIdle();
  EXPECT_TRUE(rgb01->isChecked());
  EXPECT_EQ(Line(rig, avgLine), "Avg: 0.071,0.204,0.337");
  // The swatch shows the colour itself.
  CStaticColorRect *swatch = rig.Frame().Swatch(1017);
  EXPECT_EQ(swatch->Color(), 0x563412u);
  QImage painted = swatch->grab().toImage();
  EXPECT_EQ(painted.pixel(painted.width() / 2, painted.height() / 2), qRgb(0x12, 0x34, 0x56));

  rig.Restart(tga);
  EXPECT_TRUE(rig.Frame().DisplayRgb01());
  EXPECT_TRUE(rig.Frame().Action(IdViewRgb01)->isChecked());
  EXPECT_EQ(Line(rig, avgLine), "Avg: 0.071,0.204,0.337");
  rig.Frame().Action(IdViewRgb01)->trigger();
  rig.app->OnIdle();
  rig.Restart(tga);
  EXPECT_FALSE(rig.Frame().DisplayRgb01());
  EXPECT_EQ(Line(rig, avgLine), "Avg: 18,52,86");
}

TEST(MainFrame, HiddenInfoBarStaysHiddenAfterARestart)
{
  FrameRig rig;
  rig.Start();
  CMainFrame &f = rig.Frame();
  ASSERT_TRUE(f.InfoBar()->isVisible());
  EXPECT_TRUE(f.Action(IdViewInfoBar)->isChecked());
  f.RunCommand(IdViewInfoBar);
  rig.app->OnIdle();
  EXPECT_FALSE(f.InfoBar()->isVisible());
  EXPECT_FALSE(f.Action(IdViewInfoBar)->isChecked());
  EXPECT_TRUE(f.ViewBar()->isVisible());

  rig.Restart();
  EXPECT_FALSE(rig.Frame().InfoBar()->isVisible());
  EXPECT_TRUE(rig.Frame().ViewBar()->isVisible());
  EXPECT_FALSE(rig.Frame().Action(IdViewInfoBar)->isChecked());
  // Shown again, and kept so.
  rig.Frame().RunCommand(IdViewInfoBar);
  rig.Frame().RunCommand(IdViewViewBar);
  rig.Restart();
  EXPECT_TRUE(rig.Frame().InfoBar()->isVisible());
  EXPECT_FALSE(rig.Frame().ViewBar()->isVisible());
}

TEST(MainFrame, DroppedFilesOpenInTurn)
{
  FrameRig rig;
  rig.Start();
  std::string a = WriteTga(rig, "a.tga", 4, 4, PackedColor(1, 1, 1, 255));
  std::string b = WriteTga(rig, "b.tga", 8, 8, PackedColor(2, 2, 2, 255));
  std::string c = WriteTga(rig, "c.tga", 16, 16, PackedColor(3, 3, 3, 255));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b)),
                QUrl::fromLocalFile(QString::fromStdString(rig.File("noext"))),
                QUrl::fromLocalFile(QString::fromStdString(c))});
  QPoint at(rig.Frame().width() / 2, rig.Frame().height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&rig.Frame(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&rig.Frame(), &drop);
  rig.WaitForLoad();

  EXPECT_EQ(rig.Doc().GetPathName(), c);
  ASSERT_NE(rig.Doc().GetLayer(0), nullptr);
  EXPECT_EQ(rig.Doc().GetLayer(0)->LayerWidth(), 16);
  // Each went through the open road: the recent-file list, latest first.
  EXPECT_EQ(rig.app->RecentFiles().Paths(), (std::vector<std::string>{c, b, a}));
  rig.app->OnIdle();
  EXPECT_EQ(rig.Frame().SizePane()->text(), "16x16 of 16x16");
  EXPECT_EQ(rig.Frame().windowTitle(), "c.tga - Texture Viewer");
}

TEST(MainFrame, PromptsStatesAndTheMessagePane)
{
  FrameRig rig;
  std::string tga = WriteTga(rig, "c.tga", 4, 4, PackedColor(9, 9, 9, 255));
  rig.Start(tga);
  CMainFrame &f = rig.Frame();
  QAction *reload = f.Action(IdFileReload);
  EXPECT_EQ(reload->statusTip(), "Reload the file");
  EXPECT_EQ(reload->toolTip(), "Reload");
  EXPECT_EQ(f.Action(IdPrevLayer)->statusTip(), "Move to previous set.");
  // A prompt shows in the message pane while the item is hovered.
  reload->showStatusText(&f);
  EXPECT_EQ(f.MessagePane()->text(), "Reload the file");
  QStatusTipEvent leave{QString()};
  QApplication::sendEvent(&f, &leave);
  EXPECT_EQ(f.MessagePane()->text(), "Ready");

  // Reload is offered once the file changes on disk; F5 reloads it.
  EXPECT_FALSE(reload->isEnabled());
  WriteTga(rig, "c.tga", 8, 8, PackedColor(9, 9, 9, 255));
  rig.app->OnIdle();
  EXPECT_TRUE(reload->isEnabled());
  QTest::keyClick(&f, Qt::Key_F5);
  rig.WaitForLoad();
  rig.app->OnIdle();
  EXPECT_EQ(f.SizePane()->text(), "8x8 of 8x8");
  EXPECT_FALSE(reload->isEnabled());
  // The source-control file commands have no handler.
  for (int id : {IdSccCheckIn, IdSccCheckOut, IdSccGetLatest}) EXPECT_FALSE(f.Action(id)->isEnabled()) << id;
  EXPECT_TRUE(f.Action(IdSccProperties)->isEnabled());
  // The status bar toggles like the other bars.
  f.RunCommand(IdViewStatusBar);
  EXPECT_FALSE(f.statusBar()->isVisible());
  f.RunCommand(IdViewStatusBar);
  EXPECT_TRUE(f.statusBar()->isVisible());
}

TEST(MainFrame, AboutShowsTheVersion)
{
  FrameRig rig;
  rig.Start();
  QString shown;
  bool modal = false;
  QTimer::singleShot(0, [&] {
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    modal = true;
    if (auto *version = dialog->findChild<QLabel *>("version")) shown = version->text();
    QImage img = dialog->grab().toImage();
    EXPECT_FALSE(img.isNull());
    static_cast<QDialog *>(dialog)->accept();
  });
  rig.Frame().Action(IdAppAbout)->trigger();
  EXPECT_TRUE(modal);
  EXPECT_EQ(shown, "Morwick 2.0");
}

TEST(MainFrame, ShiftAndCtrlHeldIgnoreTheSavedLayout)
{
  FrameRig rig;
  rig.Start();
  rig.Frame().RunCommand(IdViewInfoBar); // hidden, and saved so at closing
  rig.Restart();
  ASSERT_FALSE(rig.Frame().InfoBar()->isVisible());

  // Held at the start, the saved layout is not used ...
  QTest::keyPress(&rig.Frame(), Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
  ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::ShiftModifier | Qt::ControlModifier);
  rig.Restart();
  EXPECT_TRUE(rig.Frame().InfoBar()->isVisible());
  // ... and held at closing, the layout is not saved: the hidden one stays.
  rig.Stop();
  QWidget elsewhere;
  QTest::keyRelease(&elsewhere, Qt::Key_Control, Qt::NoModifier);
  ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
  rig.Start();
  EXPECT_FALSE(rig.Frame().InfoBar()->isVisible());
}

TEST(MainFrame, MenuBarOrderAndPlaces)
{
  FrameRig rig;
  rig.Start();
  QStringList menus;
  for (QAction *top : rig.Frame().menuBar()->actions()) menus << top->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Layers", "&View", "&Help"}));
  // The preview submenu is the last item of Layers.
  QMenu *layers = rig.Frame().menuBar()->actions()[2]->menu();
  ASSERT_NE(layers, nullptr);
  QAction *last = layers->actions().last();
  ASSERT_NE(last->menu(), nullptr);
  EXPECT_EQ(last->menu()->actions().size(), 5);
  EXPECT_TRUE(last->menu()->actions().contains(rig.Frame().Action(IdPreviewMipmapsNormalMap)));
}

// What a menu draws for one of its items: the label and, after a tab, the key.
QString MenuItemText(const QMenu &menu, const QAction *action)
{
  struct Peek : QMenu
  {
    static void Init(const QMenu &m, QStyleOptionMenuItem *option, const QAction *a)
    {
      (m.*(&Peek::initStyleOption))(option, a);
    }
  };
  QStyleOptionMenuItem option;
  Peek::Init(menu, &option, action);
  return option.text;
}

TEST(MainFrame, MenusShowTheKeysByTheirNames)
{
  FrameRig rig;
  rig.Start();
  const std::pair<int, const char *> keys[] = {
    {IdFileOpen, "Ctrl+O"}, {IdFileSave, "Ctrl+S"}, {IdFileReload, "F5"},  {IdFileNext, "PgDown"}, {IdFilePrev, "PgUp"},
    {IdPrevLayer, "Up"},    {IdNextLayer, "Down"},  {IdZoomIn, "Num+"}, {IdZoomOut, "Num-"},
  };
  for (auto [id, key] : keys)
  {
    QAction *action = rig.Frame().Action(id);
    ASSERT_NE(action, nullptr) << id;
    const QMenu *menu = nullptr;
    for (QObject *owner : action->associatedObjects())
      if (auto *m = qobject_cast<QMenu *>(owner)) menu = m;
    ASSERT_NE(menu, nullptr) << id;
    QString shown = MenuItemText(*menu, action);
    EXPECT_EQ(shown.mid(shown.indexOf('\t') + 1).toStdString(), key) << shown.toStdString();
  }
  // The keypad keys still zoom.
  QTest::keyClick(&rig.Frame(), Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(rig.Frame().ViewWidget().View().GetZoom(), 1);
  QTest::keyClick(&rig.Frame(), Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(rig.Frame().ViewWidget().View().GetZoom(), 0);
}

TEST(MainFrame, RecentFilesSurviveARestartAndOpenFromTheMenu)
{
  FrameRig rig;
  std::string a = WriteTga(rig, "a.tga", 4, 4, PackedColor(1, 1, 1, 255));
  std::string b = WriteTga(rig, "b.tga", 8, 8, PackedColor(2, 2, 2, 255));
  rig.Start(a);
  rig.app->OpenDocumentFile(b);
  rig.Restart();
  EXPECT_EQ(rig.app->RecentFiles().Paths(), (std::vector<std::string>{b, a}));
  // The File menu lists them, latest first, in place of the disabled entry.
  QMenu *file = rig.Frame().menuBar()->actions()[0]->menu();
  QStringList entries;
  QAction *second = nullptr;
  for (QAction *item : file->actions())
    if (item->isVisible() && item->text().startsWith('&') && item->text().size() > 2 && item->text()[2] == ' ')
    {
      entries << item->text();
      if (item->text().startsWith("&2")) second = item;
    }
  EXPECT_EQ(entries, (QStringList{"&1 " + QString::fromStdString(b), "&2 " + QString::fromStdString(a)}));
  ASSERT_NE(second, nullptr);
  second->trigger();
  EXPECT_EQ(rig.Doc().GetPathName(), a);
  EXPECT_EQ(rig.app->RecentFiles().Paths(), (std::vector<std::string>{a, b}));

  // An entry whose file is gone reports the load error and is the document
  // all the same, shown empty: it goes to the front of the list.
  std::filesystem::remove(b);
  std::vector<std::string> messages = MessageBoxesDuring([&] {
    rig.Frame().RunCommand(IdFileRecent1 + 1);
    rig.WaitForLoad();
  });
  EXPECT_EQ(messages, std::vector<std::string>{"Error loading file '" + b + "'."});
  EXPECT_EQ(rig.Doc().GetPathName(), b);
  EXPECT_EQ(rig.app->RecentFiles().Paths(), (std::vector<std::string>{b, a}));
}

TEST(MainFrame, ProbedPixelLineFollowsTheMouse)
{
  FrameRig rig;
  rig.Start(WriteTga(rig, "c.tga", 8, 8, PackedColor(0x12, 0x34, 0x56, 0x80)));
  QWidget *viewport = rig.Frame().ViewWidget().viewport();
  const int pixelLine = 1013;
  // Texel (x, y) sits at client (x + 1, y + 1) at zoom 0.
  QTest::mouseMove(viewport, QPoint(4, 3));
  EXPECT_EQ(Line(rig, pixelLine), "3,2: 18,52,86  128");
  EXPECT_TRUE(rig.Frame().Swatch(1018)->HasColor());
  rig.Frame().RunCommand(IdViewRgb01);
  EXPECT_EQ(Line(rig, pixelLine), "3,2: 0.071,0.204,0.337  0.502");
  rig.Frame().RunCommand(IdViewRgb01);
  // Opening a file clears the line and its swatch.
  rig.app->OpenDocumentFile(rig.File("c.tga"));
  EXPECT_EQ(Line(rig, pixelLine), "");
  EXPECT_FALSE(rig.Frame().Swatch(1018)->HasColor());
}

TEST(MainFrame, ProbedPixelLineFollowsTheZoomUnderAStillPointer)
{
  FrameRig rig;
  rig.Start(WriteTga(rig, "c.tga", 8, 8, PackedColor(0x12, 0x34, 0x56, 0x80)));
  QWidget *viewport = rig.Frame().ViewWidget().viewport();
  const int pixelLine = 1013;
  // From elsewhere, so that the move is one.
  QTest::mouseMove(viewport, QPoint(100, 100));
  QTest::mouseMove(viewport, QPoint(4, 3));
  EXPECT_EQ(Line(rig, pixelLine), "3,2: 18,52,86  128");
  // Zoomed in, client (4, 3) lies 3, 2 screen pixels into the pane: texel (1, 1).
  QTest::keyClick(&rig.Frame(), Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(Line(rig, pixelLine), "1,1: 18,52,86  128");
  // The pointer gone from the view: the next zoom leaves the line empty.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(viewport, &leave);
  QTest::keyClick(&rig.Frame(), Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(Line(rig, pixelLine), "");
  // Back on the same screen pixel, as a window entered without a move: the
  // line speaks of the texel there at once.
  const QPoint back(4, 3);
  QEnterEvent enter(back, viewport->mapTo(viewport->window(), back), viewport->mapToGlobal(back));
  QApplication::sendEvent(viewport, &enter);
  EXPECT_EQ(Line(rig, pixelLine), "3,2: 18,52,86  128");
}

TEST(MainFrame, ASaveErrorShowsTheOrdinaryCursor)
{
  FrameRig rig;
  rig.Start(WriteTga(rig, "c.tga", 4, 4, PackedColor(9, 9, 9, 255)));
  // The name has no writer: the save fails under its wait cursor, and the
  // box about it shows without it (MessageBoxesDuring checks).
  std::vector<std::string> boxes =
    MessageBoxesDuring([&] { EXPECT_FALSE(rig.Doc().DoSave(rig.File("x.jpg").c_str(), true)); });
  EXPECT_EQ(boxes, std::vector<std::string>{"Error while saving x.jpg (File used by another application?)"});
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(MainFrame, ASourceControlEntryOutlivesStartsWithoutAProvider)
{
  FrameRig rig;
  rig.Start();
  QtViewerHost &host = rig.app->QtHost();
  // Saved connected last time, but no provider is registered on this
  // machine: the entry stays for a start that finds the provider again.
  host.WriteProfileInt("Scc", "connected", 1);
  host.WriteProfileString("Scc", "project", "\"$/textures\"");
  rig.Restart();
  EXPECT_EQ(rig.app->QtHost().GetProfileInt("Scc", "connected", -1), 1);
  EXPECT_EQ(rig.app->QtHost().GetProfileString("Scc", "project", ""), "\"$/textures\"");
  // The properties command without a provider does nothing visible; with no
  // project open, nothing is saved at closing.
  rig.Frame().RunCommand(IdSccProperties);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  rig.Restart();
  EXPECT_EQ(rig.app->QtHost().GetProfileInt("Scc", "connected", -1), 1);
  EXPECT_EQ(rig.app->QtHost().GetProfileString("Scc", "project", ""), "\"$/textures\"");
}
