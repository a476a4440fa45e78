/*
 * Picks the sites whose storage should go when room runs out, and recovers web origins from
 * database folder names or from raw text. All of it works on values the caller passes in, touching
 * no disk and keeping no state. Both origin parsers share one loose host test, so they recognise
 * the shape of an origin and do not check that it exists.
 */
#include "core/disk_room.h"

#include <algorithm>
#include <cctype>

namespace zolvue::core {
namespace {

bool IsHostCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '[' || c == ']' || c == ':'; }

bool IsPort(std::string_view text) {
  return !text.empty() && text.size() <= 5 && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

// Dividing first keeps the product from overflowing on huge disks. With the defaults,
// 10,000,000,000 bytes give 500,000,000, below the fixed 1,073,741,824.
std::int64_t DiskMargin::Of(std::int64_t total) const { return std::min(fixed, total / 100 * percent); }

std::vector<std::string> SitesToClear(const SiteUsage& now, const SiteUsage& before, std::int64_t quota, bool shortOfRoom, std::int64_t leastPush) {
  std::vector<std::string> sites;
  for (const auto& [site, bytes] : now)
    if (bytes > quota) sites.push_back(site);
  if (!shortOfRoom) return sites;
  const std::string* pusher = nullptr;
  // One below the threshold, so the strict comparison accepts growth of exactly `leastPush`: 100
  // starts at 99. The floor of 1 keeps out sites that did not grow.
  std::int64_t most = std::max<std::int64_t>(leastPush, 1) - 1;
  for (const auto& [site, bytes] : now) {
    // A site unknown to `before` counts as grown by all it holds now.
    const auto last = before.find(site);
    const std::int64_t grew = bytes - (last == before.end() ? 0 : last->second);
    if (grew > most) {
      most = grew;
      pusher = &site;
    }
  }
  // The pusher may already be listed for passing its quota.
  if (pusher && std::find(sites.begin(), sites.end(), *pusher) == sites.end()) sites.push_back(*pusher);
  return sites;
}

std::optional<std::string> IndexedDbOrigin(std::string_view folderName) {
  std::string_view name = folderName;
  for (const std::string_view suffix : {".indexeddb.leveldb", ".indexeddb.blob"}) {
    if (name.ends_with(suffix)) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  if (name.size() == folderName.size()) return std::nullopt;
  const std::size_t schemeEnd = name.find('_');
  const std::size_t portStart = name.rfind('_');
  // Both searches finding the same underscore means a part is missing.
  if (schemeEnd == std::string_view::npos || portStart <= schemeEnd) return std::nullopt;
  const std::string_view scheme = name.substr(0, schemeEnd);
  const std::string_view host = name.substr(schemeEnd + 1, portStart - schemeEnd - 1);
  const std::string_view port = name.substr(portStart + 1);
  if ((scheme != "http" && scheme != "https") || host.empty() || !IsPort(port) || !std::all_of(host.begin(), host.end(), IsHostCharacter)) return std::nullopt;
  std::string origin = std::string(scheme) + "://" + std::string(host);
  if (port != "0") origin += ":" + std::string(port);
  return origin;
}

std::optional<std::string> OriginInText(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t found = text.find("http", at);
    if (found == std::string_view::npos) return std::nullopt;
    for (const std::string_view scheme : {"https://", "http://"}) {
      if (text.substr(found).starts_with(scheme)) {
        std::size_t end = found + scheme.size();
        while (end < text.size() && IsHostCharacter(text[end])) ++end;
        std::string_view origin = text.substr(found, end - found);
        while (origin.ends_with(':')) origin.remove_suffix(1);
        if (origin.size() > scheme.size()) return std::string(origin);
      }
    }
    at = found + 4;
  }
  return std::nullopt;
}

}  // namespace zolvue::core
