// The procedural dialogs in the real main window offscreen: the generator
// beside the window with its defaults, Execute and the status bar's row
// count, a generated texture saved and reopened with its script, the size
// check, the filter dialog inverting a texture, Load and Save as of filter
// scripts, and failing scripts that change nothing.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include "img/viewer/commandTable.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/proceduralDialogData.h"
#include "img/viewer/qt/morwickViewWidget.h"
#include "img/viewer/qt/procedFilter.h"
#include "img/viewer/qt/procedTex.h"
#include "tests/viewerframe/frameRig.h"

namespace
{
ProcedTex *Generator(FrameRig &rig) { return rig.Frame().findChild<ProcedTex *>("ProcedTex"); }

void Type(QLineEdit *edit, const QString &text)
{
  edit->selectAll();
  QTest::keyClicks(edit, text);
  EXPECT_EQ(edit->text(), text);
}

// Records the message pane's text each time it is painted.
// Its parent is the pane, so it goes with the window.
struct PaintedTexts : QObject
{
  QLabel *pane;
  std::vector<std::string> texts;
  explicit PaintedTexts(QLabel *label) : QObject(label), pane(label) { pane->installEventFilter(this); }
  bool eventFilter(QObject *, QEvent *event) override
  {
    if (event->type() == QEvent::Paint) texts.push_back(pane->text().toStdString());
    return false;
  }
};

bool AllPixels(const Picture &p, PackedColor c)
{
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x)
      if (!(p.GetPixel(x, y) == c)) return false;
  return true;
}

std::string WriteTga(const FrameRig &rig, const std::string &name, int w, int h, PackedColor c)
{
  std::string path = rig.File(name);
  Picture p = SolidPicture(w, h, c);
  EXPECT_GE(p.Save(path.c_str()), 0);
  return path;
}

QRect WorkArea(FrameRig &rig) { return rig.Frame().screen()->availableGeometry(); }

// Moves and sizes the main window so that its frame covers outer.
void SetFrameGeometry(FrameRig &rig, const QRect &outer)
{
  CMainFrame &f = rig.Frame();
  QRect frame = f.frameGeometry(), inner = f.geometry();
  f.setGeometry(outer.adjusted(inner.left() - frame.left(), inner.top() - frame.top(),
                               inner.right() - frame.right(), inner.bottom() - frame.bottom()));
}

// The generator on an untitled document, opened and raised.
ProcedTex *OpenGenerator(FrameRig &rig)
{
  rig.Frame().RunCommand(IdProceduralTexture);
  ProcedTex *dialog = Generator(rig);
  EXPECT_NE(dialog, nullptr);
  if (dialog)
  {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
  }
  return dialog;
}

TEST(ProceduralDialogs, GeneratorOnAnUntitledDocumentShowsTheDefaultsBesideTheWindow)
{
  FrameRig rig;
  rig.Start();
  // With room for the dialog on its right.
  QRect work = WorkArea(rig);
  SetFrameGeometry(rig, QRect(work.topLeft(), QSize(work.width() / 3, work.height() / 2)));
  ProcedTex *dialog = OpenGenerator(rig);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->ScriptEdit()->toPlainText(), "r=1;\ng=1;\nb=1;\na=1;");
  EXPECT_EQ(dialog->WidthEdit()->text(), "128");
  EXPECT_EQ(dialog->HeightEdit()->text(), "128");
  // It opens beside the main window, not over it, and draws its controls.
  EXPECT_GE(dialog->frameGeometry().left(), rig.Frame().frameGeometry().right());
  EXPECT_TRUE(work.contains(dialog->frameGeometry()));
  QImage shown = dialog->grab().toImage();
  ASSERT_FALSE(shown.isNull());
  EXPECT_GE(shown.width(), dialog->ScriptEdit()->width());

  // Raised, not doubled; closed by the user, it is forgotten and a new one
  // opens.
  rig.Frame().RunCommand(IdProceduralTexture);
  EXPECT_EQ(rig.Frame().findChildren<ProcedTex *>().size(), 1);
  dialog->close();
  EXPECT_TRUE(dialog->IsClosed());
  EXPECT_FALSE(rig.Doc().IsProceduralDialogOpen());
  EXPECT_EQ(Generator(rig), nullptr);
  ASSERT_NE(OpenGenerator(rig), nullptr);
  // Opening a file closes it.
  rig.Doc().OpenDocumentFile(WriteTga(rig, "a.tga", 4, 4, PackedColor(1, 2, 3, 255)));
  EXPECT_EQ(Generator(rig), nullptr);
}

TEST(ProceduralDialogs, GeneratorBesideAWindowAsWideAsTheScreenStaysWholeOnTheScreen)
{
  FrameRig rig;
  rig.Start();
  QRect work = WorkArea(rig);
  SetFrameGeometry(rig, QRect(work.topLeft(), QSize(work.width(), work.height() / 2)));
  ASSERT_EQ(rig.Frame().frameGeometry().width(), work.width());
  ProcedTex *dialog = OpenGenerator(rig);
  ASSERT_NE(dialog, nullptr);
  QRect shown = dialog->frameGeometry();
  EXPECT_TRUE(work.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
  QPushButton *execute = dialog->ExecuteButton();
  EXPECT_TRUE(work.contains(QRect(execute->mapToGlobal(QPoint(0, 0)), execute->size())));
}

TEST(ProceduralDialogs, SizesOutsideTheRangeAreRefusedAndNothingIsGenerated)
{
  FrameRig rig;
  std::string tga = WriteTga(rig, "keep.tga", 8, 8, PackedColor(0x12, 0x34, 0x56, 0xFF));
  rig.Start(tga);
  ProcedTex *dialog = OpenGenerator(rig);
  ASSERT_NE(dialog, nullptr);
  const char *range = "Please enter an integer between 4 and 65536.";
  struct
  {
    const char *width, *height, *message;
    QLineEdit *(ProcedTex::*focus)() const;
  } cases[] = {
    {"3", "64", range, &ProcedTex::WidthEdit},
    {"64", "65537", range, &ProcedTex::HeightEdit},
    {"64", "sixty", "Please enter an integer.", &ProcedTex::HeightEdit},
    {"0x10", "64", "Please enter an integer.", &ProcedTex::WidthEdit},
  };
  for (const auto &c : cases)
  {
    Type(dialog->WidthEdit(), c.width);
    Type(dialog->HeightEdit(), c.height);
    std::vector<std::string> boxes =
      MessageBoxesDuring([&] { QTest::mouseClick(dialog->ExecuteButton(), Qt::LeftButton); });
    EXPECT_EQ(boxes, std::vector<std::string>{c.message}) << c.width << "x" << c.height;
    EXPECT_EQ(dialog->focusWidget(), (dialog->*c.focus)()) << c.width << "x" << c.height;
    EXPECT_EQ(rig.Doc().GetPathName(), tga);
    EXPECT_EQ(rig.Doc().GetLayer(0)->LayerWidth(), 8);
    EXPECT_FALSE(rig.Doc().IsModified());
  }
}

TEST(ProceduralDialogs, GeneratorMakesAWhiteUntitledTextureAndKeepsItsScriptInAPaa)
{
  FrameRig rig;
  rig.Start();
  ProcedTex *dialog = OpenGenerator(rig);
  ASSERT_NE(dialog, nullptr);

  Type(dialog->WidthEdit(), "64");
  Type(dialog->HeightEdit(), "64");
  auto *painted = new PaintedTexts(rig.Frame().MessagePane());
  QTest::mouseClick(dialog->ExecuteButton(), Qt::LeftButton);

  // The status bar was drawn with every row's count as the rows finished.
  for (int row = 1; row <= 64; ++row)
  {
    std::string text = "Generating " + std::to_string(row) + " of 64";
    EXPECT_NE(std::find(painted->texts.begin(), painted->texts.end(), text), painted->texts.end()) << text;
  }
  CMorwickDoc &doc = rig.Doc();
  ASSERT_EQ(doc.LayerCount(), 1);
  const PictureData *top = doc.GetLayer(0)->GetPicture();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->Width(), 64);
  EXPECT_EQ(top->Height(), 64);
  EXPECT_TRUE(AllPixels(*top, PackedColor(0xFFFFFFFFu)));
  EXPECT_EQ(doc.GetTitle(), "Untitled");
  EXPECT_TRUE(doc.IsModified());
  // Modified: the title says so.
  EXPECT_EQ(rig.Frame().windowTitle(), "Untitled* - Texture Viewer");
  // The view shows the white texture from its first to its last texel.
  QImage view = rig.GrabView();
  EXPECT_EQ(view.pixel(1, 1), qRgb(255, 255, 255));
  EXPECT_EQ(view.pixel(64, 64), qRgb(255, 255, 255));
  EXPECT_NE(view.pixel(66, 66), qRgb(255, 255, 255));
  // The dialog stays open for the next run.
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(doc.IsProceduralDialogOpen());

  // An edited script runs too; it is stored with CR LF.
  dialog->ScriptEdit()->setPlainText("r=1;\ng=1;\nb=1;\na=1;\nw=64;");
  QTest::mouseClick(dialog->ExecuteButton(), Qt::LeftButton);
  const char *stored = "r=1;\r\ng=1;\r\nb=1;\r\na=1;\r\nw=64;";
  ASSERT_NE(doc.GetLayer(0)->GetPicture(), nullptr);
  EXPECT_STREQ(doc.GetLayer(0)->GetPicture()->GetProcedural().Data(), stored);

  // Saved as PAA, the file keeps the script: started again on it, the
  // generator shows that script and size.
  std::string path = rig.File("white.paa");
  ASSERT_TRUE(doc.DoSave(path.c_str(), true));
  rig.Restart(path);
  ASSERT_STREQ(rig.Doc().GetLayer(0)->GetPicture()->GetProcedural().Data(), stored);
  EXPECT_EQ(Generator(rig), nullptr);
  rig.Frame().RunCommand(IdProceduralTexture);
  dialog = Generator(rig);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->ScriptEdit()->toPlainText(), "r=1;\ng=1;\nb=1;\na=1;\nw=64;");
  EXPECT_EQ(dialog->WidthEdit()->text(), "64");
  EXPECT_EQ(dialog->HeightEdit()->text(), "64");
}

// Steps through the modal windows that open while f runs: each step gets
// the active modal window and returns true once it has handled (closed) it.
// A step that never comes, or a modal window left open, fails the test after
// ten seconds and every modal window is closed, so the test cannot hang.
using ModalStep = std::function<bool(QWidget *)>;
void DuringModalSteps(std::vector<ModalStep> steps, const std::function<void()> &f)
{
  size_t next = 0;
  bool timedOut = false;
  QTimer poll, bound;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (timedOut || next >= steps.size())
    {
      if (!timedOut) ADD_FAILURE() << "Unexpected modal window " << modal->metaObject()->className();
      if (auto *dialog = qobject_cast<QDialog *>(modal)) dialog->reject();
      else modal->close();
      return;
    }
    if (steps[next](modal)) ++next;
  });
  QObject::connect(&bound, &QTimer::timeout, [&] {
    ADD_FAILURE() << "Modal steps timed out after step " << next << " of " << steps.size();
    timedOut = true;
  });
  poll.start(10);
  bound.setSingleShot(true);
  bound.start(10000);
  f();
  EXPECT_EQ(next, steps.size()) << "modal windows handled";
}

// A step that sets the filter dialog's script and accepts it.
ModalStep AcceptFilter(const QString &script)
{
  return [script](QWidget *modal) {
    auto *dialog = dynamic_cast<ProcedFilter *>(modal);
    if (!dialog) return false;
    dialog->ScriptEdit()->setPlainText(script);
    static_cast<QDialog *>(dialog)->accept();
    return true;
  };
}

// A step that records a message box's text and closes it with OK. The box
// waits on the user: it shows the ordinary cursor.
ModalStep CloseMessageBox(std::string &text)
{
  return [&text](QWidget *modal) {
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box) return false;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    text = box->text().toStdString();
    box->accept();
    return true;
  };
}

// Runs f on the filter dialog once it is the active modal window.
void WhenFilterDialogShows(std::function<void(ProcedFilter *)> f)
{
  auto *timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, f] {
    auto *dialog = dynamic_cast<ProcedFilter *>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    f(dialog);
  });
  timer->start(10);
}

// Answers the next file prompt with path; startFolder, when given, receives
// the folder it started in.
void AnswerFilePrompt(const std::string &path, std::string *startFolder = nullptr)
{
  QTimer::singleShot(0, [path, startFolder] {
    auto *prompt = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(prompt, nullptr);
    if (startFolder) *startFolder = prompt->directory().absolutePath().toStdString();
    EXPECT_EQ(prompt->defaultSuffix(), "vandrel");
    EXPECT_EQ(prompt->nameFilters(), (QStringList{"Filters (*.vandrel)", "All files (*)"}));
    prompt->selectFile(QString::fromStdString(path));
    static_cast<QDialog *>(prompt)->accept();
  });
}

TEST(ProceduralDialogs, FilterScriptsSaveAndLoadWithTheirCrLf)
{
  FrameRig rig;
  rig.Start(WriteTga(rig, "c.tga", 4, 4, PackedColor(0x12, 0x34, 0x56, 0xFF)));
  std::string path = rig.File("blur.vandrel");
  std::string loaded;
  WhenFilterDialogShows([&](ProcedFilter *dialog) {
    QPushButton *saveAs = dialog->findChild<QPushButton *>("saveAs");
    QPushButton *load = dialog->findChild<QPushButton *>("load");
    ASSERT_TRUE(saveAs && load);
    // The default script as stored: CR LF, no terminator.
    AnswerFilePrompt(path);
    saveAs->click();
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), DefaultFilterScript);

    dialog->ScriptEdit()->setPlainText("c = 1;");
    AnswerFilePrompt(path);
    load->click();
    loaded = dialog->ScriptEdit()->toPlainText().toStdString();
    dialog->reject();
  });
  rig.Frame().RunCommand(IdProceduralFilter);
  EXPECT_EQ(loaded, EditText(DefaultFilterScript));
  // Cancelled: the texture and the last script stay.
  EXPECT_TRUE(rig.Doc().LastFilterScript().IsEmpty());
  EXPECT_FALSE(rig.Doc().IsModified());
}

TEST(ProceduralDialogs, FilterScriptPromptsStartInTheLastScriptsFolderElseTheTextures)
{
  FrameRig rig;
  const std::string textures = rig.File("textures"), scripts = rig.File("scripts");
  ASSERT_TRUE(std::filesystem::create_directory(textures) && std::filesystem::create_directory(scripts));
  rig.Start(WriteTga(rig, "textures/c.tga", 4, 4, PackedColor(0x12, 0x34, 0x56, 0xFF)));
  const std::string blur = scripts + "/blur.vandrel", sharp = scripts + "/sharp.vandrel";
  const struct
  {
    int run;            // the filter dialog's run
    const char *button; // "saveAs" or "load"
    std::string answer, startsIn;
  } steps[] = {
    {1, "saveAs", blur, textures}, // no script yet: the texture's folder
    {1, "load", blur, scripts},    // then the folder of the script saved
    {2, "load", blur, scripts},    // also in the next run of the dialog
    {2, "saveAs", sharp, scripts},
  };
  for (int run : {1, 2})
  {
    WhenFilterDialogShows([&](ProcedFilter *dialog) {
      for (const auto &s : steps)
      {
        if (s.run != run) continue;
        std::string folder;
        AnswerFilePrompt(s.answer, &folder);
        dialog->findChild<QPushButton *>(s.button)->click();
        EXPECT_EQ(folder, s.startsIn) << "run " << run << " " << s.button;
      }
      dialog->reject();
    });
    rig.Frame().RunCommand(IdProceduralFilter);
  }
}

// The filter dialog's buttons answer to Alt and their underlined letter,
// each its own, also while the script has the focus; Alt+O is OK, not an "o"
// typed into the script.
TEST(ProceduralDialogs, FilterDialogButtonsHaveMnemonicsOfTheirOwn)
{
  FrameRig rig;
  rig.Start(WriteTga(rig, "c.tga", 4, 4, PackedColor(0x12, 0x34, 0x56, 0xFF)));
  const QString script = "c = (color [1,1,1,2]) - (src pixel [u,v])";
  QStringList texts;
  WhenFilterDialogShows([&](ProcedFilter *dialog) {
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) texts << button->text();
    dialog->ScriptEdit()->setPlainText(script);
    // Keys go by the application's active window. (A dialog's own window
    // reads as active already while its parent is, before the dialog is.)
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }, 10000));
    dialog->ScriptEdit()->setFocus();
    QTest::keyClick(dialog->ScriptEdit(), Qt::Key_O, Qt::AltModifier);
    // A mnemonic clicks its button as a user sees it pressed, a moment later.
    // The wait ends as soon as the dialog closes; the long limit is for a busy machine.
    if (!QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 10000)) dialog->reject();
  });
  rig.Frame().RunCommand(IdProceduralFilter);
  EXPECT_EQ(rig.Doc().LastFilterScript().Data(), script.toStdString());
  rig.Doc().SetModifiedFlag(false); // closes without asking
  QString letters;
  for (const QString &text : texts)
  {
    int amp = text.indexOf('&');
    ASSERT_GE(amp, 0) << text.toStdString();
    letters += text.at(amp + 1).toLower();
  }
  for (QChar letter : letters) EXPECT_EQ(letters.count(letter), 1) << texts.join(", ").toStdString();
}

TEST(ProceduralDialogs, FilterInvertsTheOpenTexture)
{
  FrameRig rig;
  rig.Start(WriteTga(rig, "c.tga", 16, 16, PackedColor(0x12, 0x34, 0x56, 0xFF)));
  DuringModalSteps({AcceptFilter("c = (color [1,1,1,2]) - (src pixel [u,v])")},
                   [&] { rig.Frame().RunCommand(IdProceduralFilter); });
  // 1 - x of each channel: 0xFF - 0x12 = 0xED and so on; 2 - 1 keeps alpha
  // opaque.
  const PackedColor inverted(0xED, 0xCB, 0xA9, 0xFF);
  CMorwickDoc &doc = rig.Doc();
  ASSERT_NE(doc.GetLayer(0)->GetPicture(), nullptr);
  EXPECT_TRUE(AllPixels(*doc.GetLayer(0)->GetPicture(), inverted));
  EXPECT_TRUE(doc.IsModified());
  EXPECT_STREQ(doc.LastFilterScript().Data(), "c = (color [1,1,1,2]) - (src pixel [u,v])");
  QImage view = rig.GrabView();
  EXPECT_EQ(view.pixel(1, 1), qRgb(0xED, 0xCB, 0xA9));
  EXPECT_EQ(view.pixel(16, 16), qRgb(0xED, 0xCB, 0xA9));

  // Closing the window asks to save the filtered texture; No closes it.
  std::string prompt;
  DuringModalSteps({[&](QWidget *modal) {
                     auto *box = qobject_cast<QMessageBox *>(modal);
                     if (!box || !box->button(QMessageBox::No)) return false;
                     prompt = box->text().toStdString();
                     box->button(QMessageBox::No)->click();
                     return true;
                   }},
                   [&] { rig.Stop(); });
  EXPECT_NE(prompt.find("c.tga"), std::string::npos) << prompt;
}

TEST(ProceduralDialogs, FailingFilterShowsItsErrorAndChangesNothing)
{
  FrameRig rig;
  const PackedColor colour(0x12, 0x34, 0x56, 0xFF);
  rig.Start(WriteTga(rig, "c.tga", 16, 16, colour));
  QImage before = rig.GrabView();
  QString status = rig.Frame().MessagePane()->text();
  std::string message;
  DuringModalSteps({AcceptFilter("c = color [1, 1]"), CloseMessageBox(message)},
                   [&] { rig.Frame().RunCommand(IdProceduralFilter); });
  EXPECT_EQ(message, "Error STR_EVAL_DIM in expression c = color [1, 1]");
  CMorwickDoc &doc = rig.Doc();
  ASSERT_NE(doc.GetLayer(0)->GetPicture(), nullptr);
  EXPECT_TRUE(AllPixels(*doc.GetLayer(0)->GetPicture(), colour));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(rig.Frame().MessagePane()->text(), status);
  EXPECT_EQ(rig.GrabView(), before);
  EXPECT_EQ(before.pixel(1, 1), qRgb(0x12, 0x34, 0x56));
}

TEST(ProceduralDialogs, GeneratorRefusesATextureTooLargeToHold)
{
  FrameRig rig;
  std::string tga = WriteTga(rig, "keep.tga", 8, 8, PackedColor(0x12, 0x34, 0x56, 0xFF));
  rig.Start(tga);
  ProcedTex *dialog = OpenGenerator(rig);
  ASSERT_NE(dialog, nullptr);
  // Both sides are accepted by the dialog; 4 bytes a pixel of 65536 x 65536
  // do not fit in 32 bits, so the generator refuses it.
  Type(dialog->WidthEdit(), "65536");
  Type(dialog->HeightEdit(), "65536");
  QImage before = rig.GrabView();
  std::string message;
  DuringModalSteps({CloseMessageBox(message)},
                   [&] { QTest::mouseClick(dialog->ExecuteButton(), Qt::LeftButton); });
  EXPECT_EQ(message, "Error picture size 65536x65536 not supported by procedural textures");
  CMorwickDoc &doc = rig.Doc();
  EXPECT_EQ(doc.GetPathName(), tga);
  EXPECT_EQ(doc.GetLayer(0)->LayerWidth(), 8);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(rig.GrabView(), before);
  EXPECT_TRUE(dialog->isVisible());
}
} // namespace
