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

// Unicode's invisible format characters (category Cf): bidirectional overrides and isolates,
// zero-width characters, joiners, tags. In a name they make it read other than it is
// ("holiday\u202Egpj.desktop" shows as "holidayktop.jpg").
bool IsFormatCharacter(char32_t c) {
  constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
      {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
      {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  return std::any_of(std::begin(kRanges), std::end(kRanges), [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// The length of the well-formed UTF-8 sequence at the start of `text` and the character it
// stands for; a length of 0 where the bytes are no such sequence.
std::pair<std::size_t, char32_t> DecodeUtf8(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) return {1, lead};
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, c = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, c = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, c = lead & 0x07;
  else
    return {0, 0};
  if (text.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (byte(i) & 0x3F);
  }
  const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < shortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {length, c};
}

std::string WithoutFormatCharacters(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  while (!text.empty()) {
    const auto [length, c] = DecodeUtf8(text);
    const std::size_t take = length == 0 ? 1 : length;
    if (length == 0 || !IsFormatCharacter(c)) kept.append(text.substr(0, take));
    text.remove_prefix(take);
  }
  return kept;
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
  std::string name = WithoutFormatCharacters(offered);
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
