#include "core/page_table.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace zolvue::core {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool AllOf(std::string_view text, bool (*test)(char)) { return std::all_of(text.begin(), text.end(), test); }

// Four decimal numbers from 0 to 255 without leading zeros: the one IPv4 form every browser
// and resolver reads alike.
bool ValidIpv4(std::string_view text) {
  for (int parts = 1;; ++parts) {
    const size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || part.size() > 3 || !AllOf(part, IsDigit) || (part.size() > 1 && part.front() == '0')) return false;
    if (std::stoi(std::string(part)) > 255) return false;
    if (dot == std::string_view::npos) return parts == 4;
    text.remove_prefix(dot + 1);
  }
}

// The text forms of RFC 4291: eight groups of one to four hex digits, of which one run of one or
// more zero groups may be written "::", and the last two may be an IPv4 address.
bool ValidIpv6(std::string_view text) {
  int groups = 0;
  bool compressed = false;
  size_t pos = 0;
  if (text.substr(0, 2) == "::") {
    compressed = true;
    pos = 2;
  }
  while (pos < text.size()) {
    const size_t colon = text.find(':', pos);
    const std::string_view group = text.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos);
    if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
      if (!ValidIpv4(group)) return false;
      groups += 2;
      break;
    }
    if (group.empty() || group.size() > 4 || !AllOf(group, IsHexDigit)) return false;
    ++groups;
    if (colon == std::string_view::npos) break;
    pos = colon + 1;
    if (pos == text.size()) return false;  // a lone ':' at the end
    if (text[pos] == ':') {
      if (compressed) return false;
      compressed = true;
      ++pos;
    }
  }
  return compressed ? groups < 8 : groups == 8;
}

bool ValidIpv6Literal(std::string_view host) {
  return host.size() >= 2 && host.front() == '[' && host.back() == ']' && ValidIpv6(host.substr(1, host.size() - 2));
}

bool ValidLabel(std::string_view label) {
  return !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
         AllOf(label, [](char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; });
}

// Browsers read a host whose last label is a number (decimal, or hexadecimal after "0x") as an
// IPv4 address, and refuse the address when it is not one.
bool EndsInNumber(std::string_view lastLabel) {
  if (AllOf(lastLabel, IsDigit)) return true;
  return lastLabel.size() >= 2 && lastLabel[0] == '0' && (lastLabel[1] == 'x' || lastLabel[1] == 'X') && AllOf(lastLabel.substr(2), IsHexDigit);
}

// DNS labels of 1 to 63 letters, digits and hyphens, no hyphen at either end; nothing empty,
// not even after a final dot.
bool ValidHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  size_t start = 0;
  for (size_t dot; (dot = host.find('.', start)) != std::string_view::npos; start = dot + 1)
    if (!ValidLabel(host.substr(start, dot - start))) return false;
  const std::string_view last = host.substr(start);
  if (!ValidLabel(last)) return false;
  return !EndsInNumber(last) || ValidIpv4(host);
}

bool ValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5 || !AllOf(port, IsDigit)) return false;
  const int value = std::stoi(std::string(port));
  return value >= 1 && value <= 65535;
}

}  // namespace

SiteRootResult ParseSiteRoot(std::string_view text) {
  const auto refuse = [&](std::string why) { return SiteRootResult{std::nullopt, "invalid site root \"" + std::string(text) + "\": " + why}; };

  const auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos) return refuse("expected http://host or https://host");
  const std::string scheme = Lower(text.substr(0, schemeEnd));
  if (scheme != "http" && scheme != "https") return refuse("the scheme must be http or https");

  std::string_view rest = text.substr(schemeEnd + 3);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.find_first_of("/?#") != std::string_view::npos) return refuse("it must not have a path, a query or a fragment");
  if (rest.find('@') != std::string_view::npos) return refuse("it must not carry user information");
  if (rest.empty()) return refuse("the host is missing");

  std::string_view host = rest;
  std::string_view port;
  const auto bracketEnd = rest.rfind(']');
  const auto colon = rest.rfind(':');
  if (colon != std::string_view::npos && (bracketEnd == std::string_view::npos || colon > bracketEnd)) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (!ValidPort(port)) return refuse("the port must be a number from 1 to 65535");
  }
  if (!ValidHostName(host) && !ValidIpv6Literal(host)) return refuse("the host name is not valid");

  // The port without leading zeros, so that every spelling of a root gives one address.
  return SiteRootResult{scheme + "://" + Lower(host) + (port.empty() ? "" : ":" + std::to_string(std::stoi(std::string(port)))), {}};
}

std::string_view DefaultSiteRoot() { return ZOLVUE_DEFAULT_SITE_ROOT; }

PageTable::PageTable(std::string siteRoot) : root_(std::move(siteRoot)) {}

}  // namespace zolvue::core
