// A texture that takes long to read: at the moment its file is first opened
// the window is already on screen and painted (a file dialog gone from over
// it), and the status bar names the file being loaded; once the texture is
// shown it reads "Ready" again.
#include <gtest/gtest.h>
#include <QBackingStore>
#include <QLabel>
#include <QThread>
#include <QWindow>
#include <cstring>
#include <functional>
#include <utility>
#include "engine/QStream/fileServer.h"
#include "img/Picture/textureHints.h"
#include "img/viewer/commandTable.h"
#include "img/viewer/qt/morwickViewWidget.h"
#include "tests/viewerframe/frameRig.h"

namespace
{
// Runs a check the first time a file of that name is opened for reading, on
// the window's thread: a reader on a thread of its own waits for it.
struct OpenWatch : QIFileServerFunctions
{
  std::string name;
  std::function<void()> check;
  QIFileServerFunctions *previous = QIFileServerFunctionsHook;

  OpenWatch(std::string watched, std::function<void()> f) : name(std::move(watched)), check(std::move(f))
  {
    QIFileServerFunctionsHook = this;
  }
  ~OpenWatch() override { QIFileServerFunctionsHook = previous; }

  OsFileHandle OpenReadHandle(const char *path) override
  {
    const size_t n = strlen(path);
    if (check && n >= name.size() && name == path + (n - name.size()))
    {
      std::function<void()> once = std::exchange(check, nullptr);
      if (QThread::currentThread() == qApp->thread()) once();
      else QMetaObject::invokeMethod(qApp, once, Qt::BlockingQueuedConnection);
    }
    return QIFileServerFunctions::OpenReadHandle(path);
  }
};

// Counts the paints a widget gets.
struct PaintCounter : QObject
{
  int paints = 0;
  bool eventFilter(QObject *, QEvent *e) override
  {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The window's state when the texture's file is first opened.
struct AtRead
{
  bool seen = false, exposed = false, viewPainted = false;
  int viewPaints = 0;
  std::string status;
};

// The centre of the view as the window last painted it, without running
// any events (a background grey there once the empty view was painted).
bool ViewPaintedGrey(CMainFrame &frame)
{
  QBackingStore *store = frame.backingStore();
  QPaintDevice *device = store ? store->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return false;
  QWidget *viewport = frame.ViewWidget().viewport();
  QPoint centre = viewport->mapTo(&frame, viewport->rect().center());
  return static_cast<QImage *>(device)->pixel(centre) == qRgb(0x80, 0x80, 0x80);
}

TEST(OpenOrder, TheWindowIsPaintedAndNamesTheLoadBeforeTheFileIsRead)
{
  const struct
  {
    const char *road;
    bool fromDialog;
  } cases[] = {{"command line", false}, {"File > Open", true}};
  for (const auto &c : cases)
  {
    SCOPED_TRACE(c.road);
    FrameRig rig;
    // Not yet a texture of the folder of another test's file dialog. A PAA
    // is read through the file server, whose first open is watched; its
    // colour is one that ARGB4444 holds exactly.
    const std::string texture = rig.File("slow.paa");
    const PackedColor colour(0x33, 0x99, 0xCC, 0xFF);
    TextureHints hints;
    hints._format = TexFormARGB4444;
    ASSERT_GE(SolidPicture(64, 64, colour).Save(texture.c_str(), &hints), 0);
    AtRead at;
    PaintCounter counter;
    OpenWatch watch("/slow.paa", [&] {
      CMainFrame &frame = rig.Frame();
      at.seen = true;
      at.exposed = frame.isVisible() && frame.windowHandle() && frame.windowHandle()->isExposed();
      at.viewPainted = ViewPaintedGrey(frame);
      at.viewPaints = counter.paints;
      at.status = frame.MessagePane()->text().toStdString();
    });
    if (c.fromDialog)
    {
      rig.Start();
      rig.Frame().ViewWidget().viewport()->installEventFilter(&counter);
      // The paints count from the dialog's closing.
      AnswerFileDialog(texture, nullptr, [&] { counter.paints = 0; });
      rig.Frame().RunCommand(IdFileOpen);
    }
    else rig.Start(texture);
    // The reader's open waits for the check on the window's thread.
    rig.WaitForLoad();
    ASSERT_TRUE(at.seen);
    EXPECT_TRUE(at.exposed);
    EXPECT_TRUE(at.viewPainted);
    // Painted anew once the dialog had closed.
    if (c.fromDialog)
    {
      EXPECT_GE(at.viewPaints, 1);
    }
    EXPECT_EQ(at.status, "Loading slow.paa");
    EXPECT_EQ(rig.Frame().MessagePane()->text().toStdString(), "Ready");
    EXPECT_EQ(rig.PaintedView().pixel(5, 5), qRgb(colour.R8(), colour.G8(), colour.B8()));
    rig.Frame().ViewWidget().viewport()->removeEventFilter(&counter);
  }
}
} // namespace
