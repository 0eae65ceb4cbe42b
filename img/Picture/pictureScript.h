#pragma once

// Adds the picture and colour types, functions and operators to the
// expression language. The expression language is not part of this build
// yet, so this registers nothing; calling it again is harmless.
void RegisterPictureScript();
