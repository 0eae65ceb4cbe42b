#pragma once

// How deeply classes and arrays of config text may nest (counted together):
// deeper input ends the parse with an error instead of exhausting the stack.
constexpr int ParamMaxNesting = 256;
