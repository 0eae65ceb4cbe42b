#include "img/Picture/pictureScript.h"

void RegisterPictureScript()
{
  static bool registered = false;
  if (registered) return;
  registered = true;
}
