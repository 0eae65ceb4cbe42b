#pragma once
#include "engine/QStream/qistream.h"

// Detects a byte-order signature: UTF-16 text (either byte order) is
// converted to UTF-8 into out (or, when out is null, into a new stream the
// caller owns), which is answered; after a UTF-8 signature in itself is
// answered, positioned after it; any other text is answered as in,
// positioned at 0. Never fails: lone surrogates become U+FFFD.
QIStrStream *ConvertToUtf8(QIStrStream &in, QIStrStream *out);
