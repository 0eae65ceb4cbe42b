#pragma once
#include "img/viewer/commandTable.h"

class CMorwickDoc;
class CMorwickView;

// The view's commands: layers, zoom and the mipmap previews; always enabled.
class ViewCommandTarget : public CommandTarget
{
  CMorwickView &_view;

public:
  explicit ViewCommandTarget(CMorwickView &view) : _view(view) {}
  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CommandState &state) override;
};

// The document's commands: open, save, reload, next and previous file.
class DocumentCommandTarget : public CommandTarget
{
  CMorwickDoc &_doc;

public:
  explicit DocumentCommandTarget(CMorwickDoc &doc) : _doc(doc) {}
  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CommandState &state) override;
};
