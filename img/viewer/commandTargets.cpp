/*
 * Adapts the view and the document, held by reference and so required to outlive their targets, to
 * command routing.
 */
#include "img/viewer/commandTargets.h"
#include "img/viewer/morwickDoc.h"
#include "img/viewer/morwickView.h"

bool ViewCommandTarget::OnCommand(int id) { return _view.OnCommand(id); }

bool ViewCommandTarget::OnUpdateCommand(int id, CommandState &state)
{
  // An id missing here counts as unhandled, so its command shows disabled even if the view can run
  // it.
  switch (id)
  {
  case IdNextLayer:
  case IdPrevLayer:
  case IdZoomIn:
  case IdZoomOut:
  case IdPreviewMipmapsHints:
  case IdPreviewMipmapsFadeOut:
  case IdPreviewMipmapsDefault:
  case IdPreviewMipmapsNormalMap:
  case IdPreviewMipmapsNormalMapFade:
  case IdPreviewMipmapsAlphaNoise: state.enabled = true; return true;
  default: return false;
  }
}

bool DocumentCommandTarget::OnCommand(int id) { return _doc.OnCommand(id); }

bool DocumentCommandTarget::OnUpdateCommand(int id, CommandState &state)
{
  return _doc.OnUpdateCommand(id, state.enabled);
}
