#include "core/download_name.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace zolvue::core {
namespace {

constexpr std::string_view kFallbackName = "download";
// Characters some file systems refuse, kept out so a saved name works wherever it is copied.
constexpr std::string_view kReserved = "<>:\"|?*";
// Longer extensions are not worth keeping whole when a name has to be shortened.
constexpr std::size_t kLongestKeptExtension = 20;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsCompression(std::string_view extension) {
  constexpr std::string_view kCompressions[] = {".gz", ".bz2", ".xz", ".zst", ".lz", ".z"};
  return std::any_of(std::begin(kCompressions), std::end(kCompressions), [extension](std::string_view c) { return EqualsIgnoringCase(c, extension); });
}

// At most `bytes` bytes of `text`, cut before a UTF-8 continuation byte rather than inside a character.
std::string_view Utf8Prefix(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

std::string Trimmed(std::string_view text, std::string_view characters) {
  const auto first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(characters) - first + 1));
}

}  // namespace

std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  if (IsCompression(name.substr(dot))) {
    const auto before = name.rfind('.', dot - 1);
    if (before != std::string_view::npos && before > 0 && EqualsIgnoringCase(name.substr(before, dot - before), ".tar")) dot = before;
  }
  return {name.substr(0, dot), name.substr(dot)};
}

std::string SafeFileName(std::string_view offered) {
  const auto slash = offered.find_last_of("/\\");
  if (slash != std::string_view::npos) offered.remove_prefix(slash + 1);
  std::string name(offered);
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || kReserved.find(c) != std::string_view::npos) c = '_';
  }
  name = Trimmed(name, " .");
  if (name.empty()) return std::string(kFallbackName);
  if (name.size() <= kMaxFileNameBytes) return name;
  auto [stem, extension] = SplitExtension(name);
  if (extension.size() > kLongestKeptExtension) extension = {};
  return std::string(Utf8Prefix(stem, kMaxFileNameBytes - extension.size())) + std::string(extension);
}

std::string FreeFileName(std::string_view name, const std::function<bool(const std::string&)>& taken) {
  std::string candidate(name);
  const auto [stem, extension] = SplitExtension(name);
  for (std::uint64_t n = 1; taken(candidate); ++n) candidate = std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
  return candidate;
}

}  // namespace zolvue::core
