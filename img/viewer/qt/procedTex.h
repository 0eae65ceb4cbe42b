#pragma once
#include <QDialog>
#include <QPointer>
#include "img/viewer/morwickDoc.h"
#include "img/viewer/proceduralDialogData.h"

class CMorwickDoc;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The modeless texture-creation dialog: a script, a width and a height, and
// Execute, which asks the document to generate; it stays open while the
// user edits and runs the script again. Closing it only hides it and marks
// it closed: the document deletes it when it next looks.
class ProcedTex : public QDialog
{
public:
  ProcedTex(QWidget *parent, CMorwickDoc &doc);

  // The members; UpdateData(false) shows them, UpdateData(true) takes the
  // controls' values, false (with the message shown and the focus on the
  // field) when a size is refused.
  ProcedTexData &Data() { return _data; }
  bool UpdateData(bool save);
  // Fills unset members with the defaults and shows them.
  void OnInitDialog();
  void OnExecute();
  bool IsClosed() const { return _closed; }

  QPlainTextEdit *ScriptEdit() const { return _script; }
  QLineEdit *WidthEdit() const { return _width; }
  QLineEdit *HeightEdit() const { return _height; }
  QPushButton *ExecuteButton() const { return _execute; }

protected:
  void reject() override; // closing: the window's button or Escape

private:
  CMorwickDoc &_doc;
  ProcedTexData _data;
  bool _closed = false;
  QPlainTextEdit *_script;
  QLineEdit *_width;
  QLineEdit *_height;
  QPushButton *_execute;
};

// The document's hold on a generator dialog. The dialog is a child of the
// main window, so it may go with the window first; the hold then finds it
// gone.
class ProcedTexHandle : public ProceduralDialogHandle
{
  QPointer<ProcedTex> _dialog;

public:
  explicit ProcedTexHandle(ProcedTex *dialog) : _dialog(dialog) {}
  ~ProcedTexHandle() override { delete _dialog.data(); }
  bool IsOpen() const override { return _dialog && !_dialog->IsClosed(); }
  void Destroy() override { delete _dialog.data(); }
  void BringToTop() override;
  ProcedTex *Dialog() const { return _dialog.data(); }
};
