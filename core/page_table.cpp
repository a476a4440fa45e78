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

bool ValidHostName(std::string_view host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-' || host.back() == '-') return false;
  return std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

bool ValidIpv6Literal(std::string_view host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  const auto inner = host.substr(1, host.size() - 2);
  return std::all_of(inner.begin(), inner.end(), [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
}

bool ValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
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

  return SiteRootResult{scheme + "://" + Lower(host) + (port.empty() ? "" : ":" + std::string(port)), {}};
}

std::string_view DefaultSiteRoot() { return ZOLVUE_DEFAULT_SITE_ROOT; }

PageTable::PageTable(std::string siteRoot) : root_(std::move(siteRoot)) {}

}  // namespace zolvue::core
