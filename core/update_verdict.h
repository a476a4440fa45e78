#pragma once

#include <string>
#include <string_view>

namespace zolvue::core {

// What the start-up check concluded from the service's version page.
enum class UpdateVerdict { ConnectionFailed, UpToDate, UpdateAvailable };

// Decides from the first characters of the version page's root-element markup (upper-case tag
// names, as NormalizeRootMarkup produces) whether the service answered and whether this client
// is current. Exact, case-sensitive comparison; nothing is trimmed.
UpdateVerdict ClassifyVersionPage(std::string_view markup);

// Brings an engine's serialization of the root element into the form ClassifyVersionPage
// compares against: tag names upper case; attribute names and values, text, comments and white
// space untouched. Contents of raw-text elements (script, style...) are left alone, so a '<' in
// a script is never mistaken for a tag.
std::string NormalizeRootMarkup(std::string_view serialization);

const char* ToString(UpdateVerdict verdict);

}  // namespace zolvue::core
