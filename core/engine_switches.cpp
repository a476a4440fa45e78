/*
 * Edits a space-separated string of switches, returning a new string and leaving the input alone.
 * One helper extends the first switch with the wanted name or appends a new one; the public
 * functions differ only in the name and separator they hand it. Features already listed are not
 * looked for, so adding one twice lists it twice.
 */
#include "core/engine_switches.h"

#include <cstddef>

namespace zolvue::core {
namespace {

// Adds `feature` to the list, joined by `separator`, of the switch `name` ("--name="), or adds the
// switch.
std::string WithListEntry(std::string_view switches, std::string_view name, std::string_view feature, char separator = ',') {
  std::string result(switches);
  for (std::size_t at = 0; at < result.size();) {
    const std::size_t start = result.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    std::size_t end = result.find(' ', start);
    if (end == std::string::npos) end = result.size();
    if (std::string_view(result).substr(start, end - start).starts_with(name)) {
      // An empty list takes no separator: "--disable-features=" gains "B", while
      // "--disable-features=A" gains ",B".
      const bool empty = end == start + name.size();
      result.insert(end, (empty ? std::string() : std::string(1, separator)) + std::string(feature));
      return result;
    }
    at = end;
  }
  if (!result.empty() && result.back() != ' ') result += ' ';
  return result + std::string(name) + std::string(feature);
}

}  // namespace

std::string WithFeatureDisabled(std::string_view switches, std::string_view feature) { return WithListEntry(switches, "--disable-features=", feature); }

std::string WithBlinkFeatureDisabled(std::string_view switches, std::string_view feature) {
  return WithListEntry(switches, "--disable-blink-features=", feature);
}

std::string WithJavaScriptFlag(std::string_view switches, std::string_view flag) { return WithListEntry(switches, "--js-flags=", flag, '\t'); }

}  // namespace zolvue::core
