/*
 * Parses and cleans short strings; each function returns a new value and leaves its input alone.
 */
#include "text.h"

#include <charconv>

namespace zolvue::demo {

std::optional<int> ParseNumber(std::string_view digits) {
  // Six characters at most keep the value far inside int's range.
  if (digits.empty() || digits.size() > 6) {
    return std::nullopt;
  }
  int value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Parsing "12a" stops at the 'a' without an error, so the end must be checked too.
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

std::string Trim(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(space);
  return std::string(text.substr(first, last - first + 1));
}

std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Without the cast, UTF-8 bytes would be negative where char is signed, and turn into '?'.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      c = '?';
    }
  }
  return out;
}

}  // namespace zolvue::demo
