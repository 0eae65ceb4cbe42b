/*
 * Reports a bad index for AutoArray's Insert and Delete.
 */
#include "essentials/Containers/array.h"
#include "essentials/appFrame.h"

void ReportArrayIndexOutOfRange()
{
  ReportFailureAt("Containers/array", 816, "Array index out of range");
}
