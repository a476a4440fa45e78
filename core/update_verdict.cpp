/*
 * Judges the service's version page by the first characters of its markup. Engines may write tag
 * names in either case while the markers are compared exactly, so NormalizeRootMarkup has to run
 * before ClassifyVersionPage. The normalizer makes one forward pass, using the helpers here to
 * jump over comments, attributes and raw text, and changes letters only inside tag names.
 */
#include "core/update_verdict.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zolvue::core {
namespace {

constexpr std::string_view kSiteMarker = "<HTML><HEAD><TITLE>qorva";
constexpr std::string_view kCurrentVersionMarker = "<HTML><HEAD><TITLE>qorvav11";

// Elements whose contents the HTML serializer writes out verbatim, without escaping '<'.
constexpr std::array<std::string_view, 8> kRawTextElements = {"script", "style", "xmp", "iframe", "noembed", "noframes", "plaintext", "noscript"};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ToUpperAscii(x) == ToUpperAscii(y); });
}

bool IsRawTextElement(std::string_view name) {
  return std::any_of(kRawTextElements.begin(), kRawTextElements.end(), [&](std::string_view raw) { return EqualsIgnoringAsciiCase(raw, name); });
}

bool EndsTagName(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>'; }

// Position just past the '>' that ends the tag being read from `pos`, honouring quoted values.
size_t SkipTagRest(std::string_view in, size_t pos) {
  char quote = 0;
  for (; pos < in.size(); ++pos) {
    const char c = in[pos];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return pos + 1;
    }
  }
  return pos;
}

// Position of the "</name" that closes a raw-text element, or the end of the input.
size_t FindRawTextEnd(std::string_view in, size_t pos, std::string_view name) {
  for (size_t at = in.find("</", pos); at != std::string_view::npos; at = in.find("</", at + 2)) {
    const size_t after = at + 2 + name.size();
    if (after <= in.size() && EqualsIgnoringAsciiCase(in.substr(at + 2, name.size()), name) && (after == in.size() || EndsTagName(in[after]))) {
      return at;
    }
  }
  return in.size();
}

}  // namespace

UpdateVerdict ClassifyVersionPage(std::string_view markup) {
  // substr clamps to the length, so a short or empty page is safe to cut and simply fails the
  // comparisons below.
  const std::string_view head = markup.substr(0, kCurrentVersionMarker.size());
  if (head.substr(0, kSiteMarker.size()) != kSiteMarker) return UpdateVerdict::ConnectionFailed;
  if (head == kCurrentVersionMarker) return UpdateVerdict::UpToDate;
  // The site marker matched but the full one did not: "qorvav10" lands here, and so does a page
  // that stops right after "qorva".
  return UpdateVerdict::UpdateAvailable;
}

std::string NormalizeRootMarkup(std::string_view in) {
  // Upper-casing keeps the length, so a position found in `in` is the same position in `out`.
  std::string out(in);
  size_t pos = 0;
  while ((pos = in.find('<', pos)) != std::string_view::npos) {
    if (in.substr(pos, 4) == "<!--") {
      const size_t end = in.find("-->", pos + 4);
      pos = end == std::string_view::npos ? in.size() : end + 3;
      continue;
    }
    const bool closing = pos + 1 < in.size() && in[pos + 1] == '/';
    const size_t nameStart = pos + (closing ? 2 : 1);
    // A '<' before anything but a letter, as in "a < b" or "<!DOCTYPE", opens no tag and is
    // stepped over.
    if (nameStart >= in.size() || !IsAsciiLetter(in[nameStart])) {
      ++pos;
      continue;
    }
    size_t nameEnd = nameStart;
    while (nameEnd < in.size() && !EndsTagName(in[nameEnd])) {
      out[nameEnd] = ToUpperAscii(in[nameEnd]);
      ++nameEnd;
    }
    const std::string_view name = in.substr(nameStart, nameEnd - nameStart);
    pos = SkipTagRest(in, nameEnd);
    // The position returned is that of the "</" itself, so the next round upper-cases the closing
    // tag as well.
    if (!closing && IsRawTextElement(name)) pos = FindRawTextEnd(in, pos, name);
  }
  return out;
}

const char* ToString(UpdateVerdict verdict) {
  switch (verdict) {
    case UpdateVerdict::ConnectionFailed:
      return "ConnectionFailed";
    case UpdateVerdict::UpToDate:
      return "UpToDate";
    case UpdateVerdict::UpdateAvailable:
      return "UpdateAvailable";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

}  // namespace zolvue::core
