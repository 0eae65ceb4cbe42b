#include "img/viewer/commandTargets.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/morwickView.h"

bool ViewCommandTarget::OnCommand(int id)
{
  switch (id)
  {
  case IdNextLayer: _view.OnNextLayer(); return true;
  case IdPrevLayer: _view.OnPrevLayer(); return true;
  case IdZoomIn: _view.OnZoomIn(); return true;
  case IdZoomOut: _view.OnZoomOut(); return true;
  case IdPreviewHints: _view.OnPreviewMipmapsHints(); return true;
  case IdPreviewFadeOut: _view.OnPreviewMipmapsFadeOut(); return true;
  case IdPreviewDefault: _view.OnPreviewMipmapsDefault(); return true;
  case IdPreviewNormalMap: _view.OnPreviewMipmapsNormalMap(); return true;
  case IdPreviewNormalMapFade: _view.OnPreviewMipmapsNormalMapFade(); return true;
  case IdPreviewAlphaNoise: _view.OnPreviewMipmapsAlphaNoise(); return true;
  default: return false;
  }
}

bool ViewCommandTarget::OnUpdateCommand(int id, CommandState &state)
{
  switch (id)
  {
  case IdNextLayer:
  case IdPrevLayer:
  case IdZoomIn:
  case IdZoomOut:
  case IdPreviewHints:
  case IdPreviewFadeOut:
  case IdPreviewDefault:
  case IdPreviewNormalMap:
  case IdPreviewNormalMapFade:
  case IdPreviewAlphaNoise: state.enabled = true; return true;
  default: return false;
  }
}

bool DocumentCommandTarget::OnCommand(int id) { return _doc.OnCommand(id); }

bool DocumentCommandTarget::OnUpdateCommand(int id, CommandState &state)
{
  return _doc.OnUpdateCommand(id, state.enabled);
}
