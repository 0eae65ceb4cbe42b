#pragma once

// How deep classes and arrays may nest in a config file (text or binarized):
// deeper input is an error, so outside input never exhausts the stack.
constexpr int ParamMaxNesting = 256;
