#pragma once
#include <functional>

// Runs start (the making of the QApplication) so that a toolkit that cannot
// start any of its platforms (an unknown platform name, a display that the
// platform cannot reach) ends the process with the no-display message and
// status 1, instead of the toolkit's abort. The toolkit's messages of the
// start are held back: on failure they go to the engine log, otherwise they
// are passed on as the toolkit would have written them.
void StartPlatform(const std::function<void()> &start);
