#pragma once

// Adds the PICTURE and COLOR types, the picture functions and the picture
// operators to the program's engine, behind the core rows of the same names.
// Registers once; calling it again is harmless.
void RegisterPictureScript();
