#pragma once

namespace zolvue::platform {

// Whether a screen reader or other assistive technology is at work on the session: the
// accessibility bus says so (a screen reader sets IsEnabled or ScreenReaderEnabled as it starts),
// the user asked Qt for its bridge regardless, or Qt has already been asked about the program.
// One short read of the session bus, that never starts a service; no bus means no.
bool AssistiveTechnologyActive();

}  // namespace zolvue::platform
