#pragma once
#include <QDialog>
#include "img/viewer/proceduralDialogData.h"

class QPlainTextEdit;
class QPushButton;
class ViewerHost;

// The modal programmable-filter dialog: the initialisation script, the
// per-pixel script, Load and Save as for script files, OK and Cancel.
class ProcedFilter : public QDialog
{
public:
  ProcedFilter(QWidget *parent, ViewerHost &host);

  ProcedFilterData &Data() { return _data; }
  // false: the members into the controls; true: the controls into the members.
  void UpdateData(bool save);
  // Fills an empty script with the default and shows the members.
  void OnInitDialog();
  void OnLoad();
  void OnSaveAs();
  // OnInitDialog, then the modal run; on OK the members hold the controls.
  int exec() override;

  QPlainTextEdit *ScriptEdit() const { return _script; }
  QPlainTextEdit *InitScriptEdit() const { return _initScript; }

protected:
  void accept() override;

private:
  ViewerHost &_host;
  ProcedFilterData _data;
  QPlainTextEdit *_initScript;
  QPlainTextEdit *_script;
};
