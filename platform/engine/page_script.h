#pragma once

#include <QString>

namespace zolvue::platform {

// The source of one of the scripts the program runs in its pages, by name: scripts/NAME.js.
QString PageScript(const char* name);

}  // namespace zolvue::platform
