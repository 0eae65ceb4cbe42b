/*
 * Builds the filter dialog and moves its two scripts between the edit controls and _data. Opening
 * it fills the controls from the members; OK and Save as take the controls back first, and a
 * successful Load shows what was read. File names come from the host's prompt, and a cancelled
 * prompt changes nothing.
 */
#include "img/viewer/qt/procedFilter.h"
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "essentials/Strings/pathNames.h"
#include "img/viewer/documentStrings.h"
#include "img/viewer/formatString.h"
#include "img/viewer/viewerHost.h"

namespace
{
ViewerHost::FilePrompt ScriptPrompt(bool open, const ProcedFilterData &data)
{
  ViewerHost::FilePrompt prompt;
  prompt.open = open;
  prompt.initialFolder = data.PromptFolder();
  prompt.defaultExtension = FilterScriptExtension;
  prompt.filter = FilterScriptFilter;
  // Only loading needs an existing file; saving may name a new one.
  prompt.fileMustExist = open;
  return prompt;
}

QString EditString(const RString &script) { return QString::fromStdString(EditText(script)); }
} // namespace

ProcedFilter::ProcedFilter(QWidget *parent, ViewerHost &host) : QDialog(parent), _host(host)
{
  setObjectName(QStringLiteral("ProcedFilter"));
  setWindowTitle(QStringLiteral("Programmable filter"));
  _initScript = new QPlainTextEdit;
  _initScript->setObjectName(QStringLiteral("initScript"));
  _initScript->setFixedHeight(48);
  _script = new QPlainTextEdit;
  _script->setObjectName(QStringLiteral("script"));
  _script->setMinimumSize(420, 200);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // Each button has a letter of its own, so that Alt and a letter never
  // types into the script.
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
  // The action role emits neither accepted nor rejected, so Load and Save as leave the dialog
  // open.
  QPushButton *load = buttons->addButton(QStringLiteral("&Load..."), QDialogButtonBox::ActionRole);
  load->setObjectName(QStringLiteral("load"));
  QPushButton *saveAs = buttons->addButton(QStringLiteral("&Save as..."), QDialogButtonBox::ActionRole);
  saveAs->setObjectName(QStringLiteral("saveAs"));
  connect(load, &QPushButton::clicked, this, [this] { OnLoad(); });
  connect(saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The layout belongs to the dialog, and the widgets added to it become the dialog's children,
  // which is why they are created without a parent and never deleted here.
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Initialisation (run once):")));
  layout->addWidget(_initScript);
  layout->addWidget(new QLabel(QStringLiteral("Processing of every pixel; it sets c from\n"
                                              "u, v, avg, min, max, du, dv, ux, vy and src:")));
  layout->addWidget(_script, 1);
  layout->addWidget(buttons);
}

void ProcedFilter::UpdateData(bool save)
{
  if (save)
  {
    // The previous script goes in along with the edited text, and the result replaces it.
    _data.script = ScriptFromEditText(_script->toPlainText().toStdString(), _data.script);
    _data.initScript = ScriptFromEditText(_initScript->toPlainText().toStdString(), _data.initScript);
    return;
  }
  _script->setPlainText(EditString(_data.script));
  _initScript->setPlainText(EditString(_data.initScript));
}

void ProcedFilter::OnInitDialog()
{
  _data.OnInitDialog();
  UpdateData(false);
}

int ProcedFilter::exec()
{
  // Runs on each call, so a dialog object used again shows the current members and not the text
  // left in the controls.
  OnInitDialog();
  return QDialog::exec();
}

void ProcedFilter::accept()
{
  // The members must be filled before the modal run ends, as the caller reads them afterwards.
  // Cancel does not pass through here, but a Load or Save as made before it has already changed
  // the members.
  UpdateData(true);
  QDialog::accept();
}

void ProcedFilter::OnLoad()
{
  std::string path;
  if (!_host.PromptFileName(ScriptPrompt(true, _data), path)) return;
  // Takes the new path whether or not the load succeeds; only the controls wait for success.
  _data.scriptFile = path;
  // A file that cannot be read whole leaves everything as it is.
  if (_data.Load(path.c_str())) UpdateData(false);
}

void ProcedFilter::OnSaveAs()
{
  std::string path;
  if (!_host.PromptFileName(ScriptPrompt(false, _data), path)) return;
  _data.scriptFile = path;
  // Without this, the file would get the scripts of the last exchange and miss what was typed
  // since.
  UpdateData(true);
  if (!_data.Save(path.c_str()))
    _host.ShowMessage(FormatString2(DocText::ErrorSaving, GetFileName(path.c_str()), nullptr));
}
