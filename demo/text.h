// Small pieces of text handling that the demo server's files share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zolvue::demo {

inline constexpr const char* kHtml = "text/html; charset=utf-8";
inline constexpr const char* kText = "text/plain; charset=utf-8";

// A small non-negative decimal number, the whole of `digits`; nothing for anything else.
std::optional<int> ParseNumber(std::string_view digits);
// Without leading and trailing white space.
std::string Trim(std::string_view text);
// Control characters as '?': paths and parameters are decoded, so they may carry line breaks,
// and every log line and listing must stay one line.
std::string Printable(std::string_view text);

}  // namespace zolvue::demo
