#pragma once

// A display can be opened: the Qt platform is named (QT_QPA_PLATFORM), a
// Wayland display is named, or an X display is named and, when it is a local
// one, its socket answers.
bool CanOpenDisplay();
