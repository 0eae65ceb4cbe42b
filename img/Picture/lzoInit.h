#pragma once

// The LZO library's initialisation check, made once with the version the
// texture files were written with (2.03) and the sizes of its basic types.
bool LzoReady();
