#pragma once
#include "engine/QStream/qstream.h"

// Text input step of the preprocessor: a stream that starts with a UTF-16
// byte-order signature is converted to UTF-8, a UTF-8 signature is skipped,
// anything else is read from position 0 unchanged. Answers in itself, or out
// (a new stream owned by the caller when out is null) holding the converted
// text. The streams library provides the real function; the definition in
// utf8Input.cpp is a weak stand-in with the same behaviour.
QIStrStream *ConvertToUtf8(QIStrStream &in, QIStrStream *out);
