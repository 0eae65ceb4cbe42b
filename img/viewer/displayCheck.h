#pragma once

// Whether a window can be opened, decided from the environment before the
// window toolkit is loaded. The platforms are those QT_QPA_PLATFORM names (a
// list separated by ';', each name maybe followed by ':' and options), or,
// when it names none, the display servers that WAYLAND_DISPLAY and DISPLAY
// name. One of them must be reachable: xcb needs an X server (a local one,
// ":N" or ":N.S", must answer on its socket; a remote one is the toolkit's
// to reach), wayland a compositor answering on the socket WAYLAND_DISPLAY
// names (default wayland-0, under XDG_RUNTIME_DIR unless it is a path). Any
// other platform name (offscreen, minimal, vnc, ...) is the toolkit's to
// start; one that it does not know ends the start as cleanly as no display.
bool CanOpenDisplay();
