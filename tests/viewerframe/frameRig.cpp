/*
 * Runs the real viewer window offscreen for the tests. TestApp makes the one QApplication that has
 * to exist before FrameRig can start a CMorwickApp; Start, WaitForLoad and Stop then take that
 * object through one run. GrabView and PaintedView turn the view into images to compare by pixel.
 * MessageBoxesDuring and AnswerFileDialog answer modal windows from a timer, since the modal loop
 * holds the caller, and ClosesWithoutWaiting watches from a second thread, since the close itself
 * may block.
 */
#include "tests/viewerframe/frameRig.h"
#include <QAbstractItemView>
#include <QBackingStore>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include "img/viewer/qt/morwickViewWidget.h"

QApplication &TestApp()
{
  // QApplication goes on referring to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "test_viewerframe";
  static char *argv[] = {name, nullptr};
  // Never destroyed: Qt's own globals may be gone by the time static
  // destructors run.
  static QApplication *app = [] {
    // One screen of 1600 x 1000, room for the main window and a dialog
    // beside it; the file stays for programs the tests start.
    static TempDir dir;
    std::string config = dir.File("screen.json");
    WriteFileText(config, R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
                          R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // The QApplication constructor picks the platform, so this has to be set before it runs.
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    setenv("MORWICK_NO_SHELL_REGISTRATION", "1", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

Picture SolidPicture(int w, int h, PackedColor c)
{
  Picture p;
  p.AllocPixels(w, h);
  for (int i = 0; i < w * h; ++i) p.Pixels()[i] = c;
  p.SetFormat(TexFormARGB8888);
  return p;
}

FrameRig::FrameRig() { TestApp(); }

FrameRig::~FrameRig()
{
  if (app) Stop();
}

void FrameRig::Start(const std::string &file)
{
  // A running app must go through Stop first, or this assignment drops it without a close or
  // ExitInstance.
  app = std::make_unique<CMorwickApp>(argc, argv);
  ASSERT_TRUE(app->OpenDisplay());
  ASSERT_TRUE(app->InitInstance(file));
  Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
  WaitForLoad();
  app->OnIdle();
}

void FrameRig::WaitForLoad() const
{
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Doc().IsLoading() && !Frame().ViewWidget().View().IsBuilding(); }, 10000))
    << "the load did not end";
}

void FrameRig::Stop()
{
  Frame().close();
  app->ExitInstance();
  app.reset();
}

QImage FrameRig::GrabView() const
{
  QWidget *viewport = app->MainFrame()->ViewWidget().viewport();
  return viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage FrameRig::PaintedView() const
{
  QApplication::processEvents();
  QWidget *viewport = app->MainFrame()->ViewWidget().viewport();
  QBackingStore *store = app->MainFrame()->backingStore();
  // The offscreen platform keeps the window's content in an image.
  QPaintDevice *device = store ? store->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return QImage();
  // The backing store covers the whole window, so the viewport's corner is mapped into it; at the
  // screen's dpr of 1, widget units are image pixels.
  QRect area(viewport->mapTo(app->MainFrame(), QPoint(0, 0)), viewport->size());
  return static_cast<QImage *>(device)->copy(area).convertToFormat(QImage::Format_RGB32);
}

void ExpectAResizePaintedGrey(const FrameRig &rig)
{
  CMainFrame &frame = rig.Frame();
  QWidget *viewport = frame.ViewWidget().viewport();
  const QSize small = viewport->size();
  frame.resize(frame.width() + 60, frame.height() + 40);
  const QImage shown = rig.PaintedView();
  ASSERT_EQ(shown.size(), viewport->size());
  EXPECT_GT(shown.width(), small.width());
  EXPECT_GT(shown.height(), small.height());
  EXPECT_EQ(shown.pixel(shown.width() - 2, shown.height() - 2), qRgb(0x80, 0x80, 0x80));
}

bool ClosesWithoutWaiting(FrameRig &rig, const std::function<void()> &lift)
{
  std::atomic<bool> closed{false}, lifted{false};
  // 1000 sleeps of 10 ms make the ten seconds; polling closed lets join return soon after an early
  // close. lift runs on this thread, not the window's.
  std::thread watchdog([&] {
    for (int i = 0; i < 1000 && !closed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (closed) return;
    lifted = true;
    lift();
  });
  rig.Frame().close();
  closed = true;
  watchdog.join();
  return !lifted;
}

std::vector<std::string> MessageBoxesDuring(const std::function<void()> &f, const std::function<void()> &whileShown)
{
  std::vector<std::string> texts;
  auto timer = std::make_unique<QTimer>();
  // A modal box runs its event loop inside f, and the timer fires there.
  QObject::connect(timer.get(), &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) return;
    texts.push_back(box->text().toStdString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor over " << texts.back();
    if (whileShown) whileShown();
    box->accept();
  });
  timer->start(10);
  f();
  return texts;
}

void AnswerFileDialog(const std::string &path, std::string *folder, std::function<void()> answering)
{
  // On the heap because the dialog opens after this function returns; path and answering are
  // copied for that reason, and folder must stay valid until then.
  auto *timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, path, folder, answering] {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog) return;
    // Stopped before anything below can run events, so the dialog is answered once; deleteLater,
    // as the timer is still emitting.
    timer->stop();
    timer->deleteLater();
    // Read before selectFile, which can change the directory when given a full path.
    if (folder) *folder = dialog->directory().absolutePath().toStdString();
    const QString chosen = QString::fromStdString(path);
    dialog->selectFile(chosen);
    // A name box that has the focus keeps the name proposed: typed over, as
    // a user would.
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
      name->setText(QFileInfo(chosen).fileName());
    if (answering) answering();
    // accept() is protected in QFileDialog but public in QDialog; it is virtual, so the file
    // dialog's own version runs.
    static_cast<QDialog *>(dialog)->accept();
    // A dialog that keeps another name would wait for the user for ever.
    if (dialog->isVisible())
    {
      ADD_FAILURE() << "the file dialog did not take " << path;
      dialog->reject();
    }
  });
  timer->start(10);
}

void Choose(QComboBox *list, const QString &text)
{
  int index = list->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  list->showPopup();
  QAbstractItemView *items = list->view();
  // The popup is a window of its own, and the click needs it laid out and shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(items->window()));
  QRect r = items->visualRect(items->model()->index(index, 0));
  QTest::mouseClick(items->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  ASSERT_EQ(list->currentIndex(), index);
}
