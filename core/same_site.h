#pragma once

#include <string>
#include <string_view>

namespace zolvue::core {

// The part of a host name that one owner registered: "zolvue.com" for "www.zolvue.com",
// "zolvue.com.cn" for "v.zolvue.com.cn". Without the whole public suffix list, a two-letter
// country's common second levels (com, net, org, gov, edu, ac, co) count as suffixes too; the
// service is not hosted under a suffix shared with strangers (a hosting service's), which this
// would not know. An address (IPv4 or IPv6)
// or a name of one label (localhost) is its own site. Letters are compared without case and a
// final dot is ignored.
std::string RegistrableDomain(std::string_view host);

// Whether `host` is of the same site as `siteHost`, the service's own: the same registrable
// domain, so for "www.zolvue.com" also "zolvue.com" and "img.zolvue.com", never "zolvue.com.evil.io".
bool IsSameSite(std::string_view host, std::string_view siteHost);

}  // namespace zolvue::core
