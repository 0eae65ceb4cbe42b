#include "essentials/Containers/array.h"
#include "essentials/appFrame.h"

void ReportArrayIndexOutOfRange()
{
  ReportFailure("%s(%d) : %s", "Containers/array", 816, "Array index out of range");
}
