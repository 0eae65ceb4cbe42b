#pragma once
#include "engine/QStream/qostream.h"
#include "essentials/Strings/rString.h"

class ParamEntry;
class ParamClass;

// Helpers of the config text writer. The writer only appends bytes; errors of
// the stream stay in the stream.

void ParamSaveText(QOStream &out, const char *text);
// indent tab characters.
void ParamSaveIndent(QOStream &out, int indent);
// A double-quoted text: '"' doubled, '\r' dropped, '\n' written as a closed
// string continued with \n (" \n "), which the parser reads as a line feed.
void SaveQuotedText(QOStream &out, const char *text);

// The shortest text that the parser reads back as the same float (and as a
// float, never as an int): "0.5", "2.0", "1e-09". Infinities are written as
// numbers that overflow to them; NaN has no such text and is written "0.0".
RString ParamFloatText(float value);

// True when the parser reads the text back as this very name: identifier
// characters only, and for a value or an array not one of the words that
// begin other statements.
bool ParamNameWritable(const char *name, bool isClass);
// Checks the name of a member of owner (and a class's base name) before it
// is written; reports a name that cannot be written and answers false.
bool ParamSaveCheckName(const ParamClass &owner, const ParamEntry &entry);
// Checks every entry of a tree before a whole file is written: names, base
// names and float values that have no text. Reports each one found.
bool ParamSaveCheckTree(const ParamClass &cls);
