#pragma once

#include <string>
#include <string_view>

namespace zolvue::core {

// The engine's switches as the user gave them (space-separated, as in QTWEBENGINE_CHROMIUM_FLAGS)
// with `feature` added to those it turns off. The engine honours only one --disable-features
// switch, so a list the user already gave is extended rather than given a second switch that
// would replace it.
std::string WithFeatureDisabled(std::string_view switches, std::string_view feature);
// The same for Blink's own features (web interfaces a page sees), under --disable-blink-features.
std::string WithBlinkFeatureDisabled(std::string_view switches, std::string_view feature);
// The same for V8's own flags, under --js-flags. V8 splits that switch's value at white space,
// but the switches in the variable are split at spaces, so a flag is added after a tab.
std::string WithJavaScriptFlag(std::string_view switches, std::string_view flag);

}  // namespace zolvue::core
