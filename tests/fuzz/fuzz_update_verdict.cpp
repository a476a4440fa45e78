// The start-up check on whatever markup an engine or a stranger's server may hand back:
// NormalizeRootMarkup, then ClassifyVersionPage.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/update_verdict.h"
#include "fuzz_check.h"

namespace {

using zolvue::core::ClassifyVersionPage;
using zolvue::core::NormalizeRootMarkup;
using zolvue::core::UpdateVerdict;

constexpr std::string_view kOpeningTags = "<HTML><HEAD><TITLE>";
constexpr std::string_view kSiteTitle = "qorva";
constexpr std::string_view kCurrentTitle = "qorvav11";

bool EndsTagName(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether `at` can lie in a tag's name: a run of name characters back to a "<" or "</" that is
// followed by a letter.
bool CanBeInTagName(std::string_view text, size_t at) {
  for (size_t p = at + 1; p-- > 0;) {
    if (p < at && text[p] == '<' && IsAsciiLetter(text[p + 1])) return true;
    if (text[p] == '/' && p > 0 && text[p - 1] == '<' && p < at && IsAsciiLetter(text[p + 1])) return true;
    if (EndsTagName(text[p])) return false;
  }
  return false;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string normalized = NormalizeRootMarkup(input);

  // Only letters of tag names change, and only to upper case: length and all text stay.
  CHECK(normalized.size() == input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    if (normalized[i] == input[i]) continue;
    CHECK(input[i] >= 'a' && input[i] <= 'z' && normalized[i] == Upper(input[i]));
    CHECK(CanBeInTagName(input, i));
  }
  // Normalizing what is already normal changes nothing.
  CHECK(NormalizeRootMarkup(normalized) == normalized);

  // The verdict says exactly what the first 27 characters say.
  const UpdateVerdict verdict = ClassifyVersionPage(normalized);
  const std::string_view head = std::string_view(normalized).substr(0, kOpeningTags.size() + kCurrentTitle.size());
  const bool site = head.size() >= kOpeningTags.size() + kSiteTitle.size() && head.substr(0, kOpeningTags.size()) == kOpeningTags &&
                    head.substr(kOpeningTags.size(), kSiteTitle.size()) == kSiteTitle;
  const bool current = site && head.substr(kOpeningTags.size()) == kCurrentTitle;
  CHECK(verdict == (!site ? UpdateVerdict::ConnectionFailed : current ? UpdateVerdict::UpToDate : UpdateVerdict::UpdateAvailable));

  // A page that starts with the three tags in any case, then the title, is understood.
  if (input.size() >= kOpeningTags.size() && EqualsIgnoringAsciiCase(input.substr(0, kOpeningTags.size()), kOpeningTags)) {
    const std::string_view title = input.substr(kOpeningTags.size());
    if (title.substr(0, kSiteTitle.size()) == kSiteTitle) CHECK(verdict != UpdateVerdict::ConnectionFailed);
    if (title.substr(0, kCurrentTitle.size()) == kCurrentTitle) CHECK(verdict == UpdateVerdict::UpToDate);
  }

  // The raw markup, as an engine that already writes upper case would hand it over.
  ClassifyVersionPage(input);
  return 0;
}
