/*
 * Builds the texture dialog and, on Execute, takes the script and size from the controls and
 * passes them to the document. A refused size stops the run before the document is called. The
 * document's handle reaches the dialog through a guarded pointer, which turns null when the dialog
 * is deleted elsewhere.
 */
#include "img/viewer/qt/procedTex.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Moves a size field into its member; a refused value shows why and puts
// the focus on the field.
bool ExchangeSize(QWidget *dialog, QLineEdit *edit, int &value)
{
  std::string message;
  if (ExchangeGeneratorSize(edit->text().toStdString(), value, message)) return true;
  // The box is modal and returns when dismissed, so the focus set after it stays on the field,
  // with its text selected for retyping.
  QMessageBox::warning(dialog, dialog->windowTitle(), QString::fromStdString(message));
  edit->setFocus();
  edit->selectAll();
  return false;
}
} // namespace

ProcedTex::ProcedTex(QWidget *parent, CMorwickDoc &doc) : QDialog(parent), _doc(doc)
{
  setObjectName(QStringLiteral("ProcedTex"));
  setWindowTitle(QStringLiteral("Create procedural texture"));
  setModal(false);
  auto *hint = new QLabel(QStringLiteral("Coordinates are pixels. The script sets r, g, b and a (0..1) from\n"
                                         "u, v (-1..1 across the texture) and ux, vy (the pixel's column and row)."));
  _script = new QPlainTextEdit;
  _script->setObjectName(QStringLiteral("script"));
  _script->setMinimumSize(360, 280);
  _width = new QLineEdit;
  _width->setObjectName(QStringLiteral("width"));
  _height = new QLineEdit;
  _height->setObjectName(QStringLiteral("height"));
  for (QLineEdit *edit : {_width, _height}) edit->setMaximumWidth(70);
  _execute = new QPushButton(QStringLiteral("&Execute"));
  _execute->setObjectName(QStringLiteral("execute"));
  // Push buttons in a dialog are auto-default, so Enter in a size field would otherwise run the
  // script.
  _execute->setAutoDefault(false);
  connect(_execute, &QPushButton::clicked, this, [this] { OnExecute(); });

  auto *size = new QHBoxLayout;
  size->addWidget(new QLabel(QStringLiteral("Size:")));
  size->addWidget(_width);
  size->addWidget(new QLabel(QStringLiteral("x")));
  size->addWidget(_height);
  size->addStretch(1);
  size->addWidget(_execute);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(hint);
  layout->addWidget(_script, 1);
  layout->addLayout(size);
}

bool ProcedTex::UpdateData(bool save)
{
  if (!save)
  {
    _script->setPlainText(QString::fromStdString(EditText(_data.script)));
    _width->setText(QString::number(_data.width));
    _height->setText(QString::number(_data.height));
    return true;
  }
  // The script is taken before the sizes are checked, so it is kept even when a size is refused. A
  // refused height leaves the width untried, giving one message at a time; a refused width comes
  // after the height has been stored.
  _data.script = ScriptFromEditText(_script->toPlainText().toStdString(), _data.script);
  // In the order of the fields' exchange: the height first.
  return ExchangeSize(this, _height, _data.height) && ExchangeSize(this, _width, _data.width);
}

void ProcedTex::OnInitDialog()
{
  _data.OnInitDialog();
  UpdateData(false);
}

void ProcedTex::OnExecute()
{
  if (!UpdateData(true)) return;
  _doc.GenerateProcedural(_data.width, _data.height, _data.script);
}

// The window's close button and Escape both end here.
void ProcedTex::reject()
{
  // QDialog::reject only hides the dialog here; the flag is what makes the handle's IsOpen false
  // while the object still exists.
  _closed = true;
  QDialog::reject();
}

void ProcedTexHandle::BringToTop()
{
  if (!_dialog) return;
  // Showing a visible window does not bring it forward, so raise and activateWindow follow.
  _dialog->show();
  _dialog->raise();
  _dialog->activateWindow();
}
