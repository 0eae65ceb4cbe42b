// Not built yet: palette ordering moves to the palette files when it is.
#include "img/Picture/picture.h"

int Picture::SortPalette() { return 0; }
