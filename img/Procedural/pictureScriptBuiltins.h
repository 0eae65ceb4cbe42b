#pragma once
// The picture and colour built-ins: 6 functions and 9 operators, in
// registration order.
#include "engine/Evaluator/gameFunctions.h"
#include "essentials/Containers/array.h"
#include "img/Picture/packedColor.h"

const AutoArray<GameFunction> &PictureFunctionTable();
const AutoArray<GameOperator> &PictureOperatorTable();

// The channels of c chosen by the characters of text (see the table in the
// source); an empty text gives c.
ColorP SwizzleColor(const ColorP &c, const char *text);
