#pragma once
// The part of a script quoted in an error line: a long script is cut to a
// window around the error, so that a failing script of megabytes does not
// print itself back whole.
#include <cstddef>
#include <string>
#include <string_view>

// Bytes of script quoted at most; a script this long or shorter is quoted
// whole, exactly as it stands.
constexpr size_t ScriptQuoteBytes = 320;

// The script's text around byte position (clamped to the text): at most
// ScriptQuoteBytes of it, centred on the position where the text allows,
// with "..." in place of each end that was cut. The cuts fall between UTF-8
// characters, never inside one.
std::string QuoteScript(std::string_view script, size_t position);
