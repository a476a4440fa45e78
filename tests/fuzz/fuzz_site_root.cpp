// ParseSiteRoot on any text a command line or a build setting may carry. What it accepts must
// be a root a browser takes as it stands: the system's own address parser (inet_pton) is the
// judge of IP addresses.
#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/page_table.h"
#include "fuzz_check.h"

namespace {

using zolvue::core::PageTable;
using zolvue::core::ParseSiteRoot;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z'); }

bool SystemTakesAddress(int family, const std::string& text) {
  unsigned char address[16];
  return text.find('\0') == std::string::npos && inet_pton(family, text.c_str(), address) == 1;
}

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// A host name of DNS labels: 1 to 63 letters, digits and hyphens each, no hyphen at either end.
// One whose last label is a number (decimal, or hexadecimal after "0x") is an IPv4 address to a
// browser, and must be one.
bool ValidName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::string_view last;
  for (std::string_view rest = host;;) {
    const size_t dot = rest.find('.');
    const std::string_view label = rest.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    if (!std::all_of(label.begin(), label.end(), [](char c) { return IsLowerAlnum(c) || c == '-'; })) return false;
    last = label;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  const bool number = std::all_of(last.begin(), last.end(), IsDigit) || (last.substr(0, 2) == "0x" && std::all_of(last.begin() + 2, last.end(), IsHexDigit));
  return !number || SystemTakesAddress(AF_INET, std::string(host));
}

void CheckAcceptedRoot(const std::string& root) {
  const size_t schemeEnd = root.find("://");
  CHECK(schemeEnd != std::string::npos);
  const std::string_view scheme = std::string_view(root).substr(0, schemeEnd);
  CHECK(scheme == "http" || scheme == "https");
  std::string_view authority = std::string_view(root).substr(schemeEnd + 3);

  const size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    CHECK(!port.empty() && port.size() <= 5 && port.front() != '0' && std::all_of(port.begin(), port.end(), IsDigit));
    CHECK(std::stoi(std::string(port)) <= 65535);
    authority = authority.substr(0, colon);
  }
  if (!authority.empty() && authority.front() == '[') {
    CHECK(authority.size() >= 2 && authority.back() == ']');
    const std::string inside(authority.substr(1, authority.size() - 2));
    CHECK(SystemTakesAddress(AF_INET6, inside));
    CHECK(std::none_of(inside.begin(), inside.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
  } else {
    CHECK(ValidName(authority));
  }

  // The root is its own canonical form, also with the trailing slash the parser allows.
  CHECK(ParseSiteRoot(root).root == root);
  CHECK(ParseSiteRoot(root + "/").root == root);
  std::string shouted = root;
  std::transform(shouted.begin(), shouted.end(), shouted.begin(), [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
  CHECK(ParseSiteRoot(shouted).root == root);

  // Every address is the root followed by its path; the home page is the root itself.
  const PageTable pages(root);
  CHECK(pages.HomePage() == root);
  for (const std::string& address : {pages.Lobby(), pages.Search(), pages.Favourites(), pages.VersionPage(), pages.StatisticsPage(), pages.DownloadPage()}) {
    CHECK(address.size() > root.size() && address.compare(0, root.size(), root) == 0 && address[root.size()] == '/');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto result = ParseSiteRoot(text);
  CHECK(result.root.has_value() == result.error.empty());
  if (result.root) CheckAcceptedRoot(*result.root);

  // The same bytes as the inside of an IPv6 literal and, if they can be one, as an IPv4 host:
  // accepted exactly when the system's parser takes them.
  CHECK(ParseSiteRoot("http://[" + text + "]").root.has_value() == SystemTakesAddress(AF_INET6, text));
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || c == '.'; }))
    CHECK(ParseSiteRoot("http://" + text).root.has_value() == SystemTakesAddress(AF_INET, text));
  return 0;
}
