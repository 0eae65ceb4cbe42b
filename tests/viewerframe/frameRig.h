#pragma once
#include <QApplication>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "img/Picture/picture.h"
#include "img/viewer/qt/mainFrame.h"
#include "img/viewer/qt/morwickApp.h"
#include "tests/support/testSupport.h"

class QComboBox;

// The one QApplication of the test program, on the offscreen platform.
QApplication &TestApp();

// A w x h picture of one colour, or of f(x, y).
Picture SolidPicture(int w, int h, PackedColor c);

// The windowed program over a profile and registry of its own: started,
// closed and started again as a user would.
struct FrameRig
{
  TempDir dir;
  RegistrySandbox registry{dir.Path()};
  int argc = 1;
  char arg0[8] = "morwick";
  char *argv[2] = {arg0, nullptr};
  std::unique_ptr<CMorwickApp> app;

  FrameRig();
  ~FrameRig();
  // Starts the window on a file (or an empty document), shown and active,
  // once the file's levels are in.
  void Start(const std::string &file = "");
  // Runs the events until the file being read off the window's thread is
  // in and the view's panes are built (at once when nothing is under way).
  void WaitForLoad() const;
  // Closes the window as File > Exit does and ends the application object.
  void Stop();
  void Restart(const std::string &file = "")
  {
    Stop();
    Start(file);
  }
  CMainFrame &Frame() const { return *app->MainFrame(); }
  CMorwickDoc &Doc() const { return *app->Document(); }
  // The view's client area as drawn.
  QImage GrabView() const;
  // The view's client area as the window last painted it on its own: the
  // window's backing store once the pending events have run, no paint forced.
  QImage PaintedView() const;
  // A file of the test folder.
  std::string File(const std::string &name) const { return dir.File(name); }
};

// Grows the window while work goes on off its thread: the view paints the
// grown client area whole by itself, grey at its far corner (nothing of a
// texture drawn yet).
void ExpectAResizePaintedGrey(const FrameRig &rig);

// Closes the window while work held by a test hook goes on off its thread:
// true when the close ended the work at once. Should it wait instead, lift
// lets the work go on after ten seconds.
bool ClosesWithoutWaiting(FrameRig &rig, const std::function<void()> &lift);

// The texts of the message boxes that open while f runs, each closed with OK;
// whileShown, when given, looks at the window while each box is up. A box
// waits on the user: the wait cursor over it fails the test.
std::vector<std::string> MessageBoxesDuring(const std::function<void()> &f,
                                            const std::function<void()> &whileShown = {});

// Answers the next file dialog with path once it is shown; folder, when
// given, receives the folder it started in, and answering runs just before
// the dialog closes.
void AnswerFileDialog(const std::string &path, std::string *folder = nullptr, std::function<void()> answering = {});

// Picks an item as a user does: opens the list and clicks the item. (The
// arrow keys are the frame's accelerators, as in every window of the program.)
void Choose(QComboBox *list, const QString &text);
