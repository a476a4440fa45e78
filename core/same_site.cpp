/*
 * Decides whether two host names belong to one site by cutting the site's name down to its
 * registrable domain and matching whole labels against that. Both entry points first pass their
 * input through Normal, so case and one final dot play no part afterwards. The test is one-sided:
 * the domain comes from siteHost alone, and host must equal it or end in it.
 */
#include "core/same_site.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace zolvue::core {
namespace {

// The cast to unsigned char matters because std::tolower is undefined for negative values.
std::string Normal(std::string_view host) {
  std::string name(host);
  if (!name.empty() && name.back() == '.') name.pop_back();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

bool IsAddress(const std::string& host) {
  if (host.find(':') != std::string::npos || host.starts_with('[')) return true;
  // Digits and dots alone are enough; the number and range of the parts are not checked.
  return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isdigit(c) || c == '.'; });
}

// The labels are views into `host`, whose characters must outlive them. An empty host yields one
// empty label.
std::vector<std::string_view> Labels(std::string_view host) {
  std::vector<std::string_view> labels;
  for (std::size_t at = 0;;) {
    const std::size_t dot = host.find('.', at);
    labels.push_back(host.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at));
    if (dot == std::string_view::npos) return labels;
    at = dot + 1;
  }
}

constexpr std::array<std::string_view, 7> kCountrySecondLevels = {"com", "net", "org", "gov", "edu", "ac", "co"};

}  // namespace

std::string RegistrableDomain(std::string_view host) {
  const std::string name = Normal(host);
  if (name.empty() || IsAddress(name)) return name;
  const std::vector<std::string_view> labels = Labels(name);
  if (std::any_of(labels.begin(), labels.end(), [](std::string_view label) { return label.empty(); })) return name;
  // "v.zolvue.com.cn" ends in "cn" after "com", so three labels stay: "zolvue.com.cn".
  std::size_t keep = 2;
  if (labels.size() >= 3 && labels.back().size() == 2 &&
      std::find(kCountrySecondLevels.begin(), kCountrySecondLevels.end(), labels[labels.size() - 2]) != kCountrySecondLevels.end())
    keep = 3;
  if (labels.size() <= keep) return name;
  std::string domain;
  for (std::size_t i = labels.size() - keep; i < labels.size(); ++i) domain += (domain.empty() ? "" : ".") + std::string(labels[i]);
  return domain;
}

bool IsSameSite(std::string_view host, std::string_view siteHost) {
  const std::string name = Normal(host);
  const std::string site = Normal(siteHost);
  if (name.empty() || site.empty()) return false;
  // Tested before the address check, so that an address still matches itself.
  if (name == site) return true;
  // An address, or a name of one label, is a site of its own.
  if (IsAddress(name) || IsAddress(site) || site.find('.') == std::string::npos) return false;
  const std::string domain = RegistrableDomain(site);
  // Under the site's registrable domain, whole labels only.
  return name == domain || (name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.');
}

}  // namespace zolvue::core
