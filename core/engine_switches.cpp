#include "core/engine_switches.h"

#include <cstddef>

namespace zolvue::core {

std::string WithFeatureDisabled(std::string_view switches, std::string_view feature) {
  constexpr std::string_view kSwitch = "--disable-features=";
  std::string result(switches);
  for (std::size_t at = 0; at < result.size();) {
    const std::size_t start = result.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    std::size_t end = result.find(' ', start);
    if (end == std::string::npos) end = result.size();
    if (std::string_view(result).substr(start, end - start).starts_with(kSwitch)) {
      const bool empty = end == start + kSwitch.size();
      result.insert(end, (empty ? "" : ",") + std::string(feature));
      return result;
    }
    at = end;
  }
  if (!result.empty() && result.back() != ' ') result += ' ';
  return result + std::string(kSwitch) + std::string(feature);
}

}  // namespace zolvue::core
