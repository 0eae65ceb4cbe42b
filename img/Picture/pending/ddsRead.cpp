// Not built yet: this entry moves to the format's own file when it is.
#include "img/Picture/pictureFormats.h"

int LoadDdsFile(Picture &, const char *, int) { return -1; }
