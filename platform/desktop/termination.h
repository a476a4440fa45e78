#pragma once

#include <functional>

namespace zolvue::platform {

// Runs `quit` on the UI thread when the system asks the program to end (a session logging out,
// a service manager stopping it, Ctrl+C in a terminal), so it leaves the way QuitNow does and
// the browser engine still writes its profile. Call once, after the application object exists.
void QuitOnTerminationRequest(std::function<void()> quit);

}  // namespace zolvue::platform
