#pragma once

class QWebEnginePage;

namespace zolvue::testing_support {

// Kills the process that draws the page at once, as a crash or the system's out-of-memory killer
// would; false when the page has no such process.
bool KillRenderer(QWebEnginePage& page);

}  // namespace zolvue::testing_support
