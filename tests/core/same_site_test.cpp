/*
 * Checks two host functions against tables: RegistrableDomain, which cuts a host down to the
 * domain above its subdomains, and IsSameSite, which tells whether a host belongs to the service's
 * site. Case and one trailing dot do not count, and an address or a single label stands for
 * itself.
 */
#include "core/same_site.h"

#include <gtest/gtest.h>

namespace zolvue::core {
namespace {

TEST(SameSite, TheServicesHostAndItsRegistrableDomainOnly) {
  // Matching goes by whole labels, so "evilzolvue.com" fails although it ends in the same letters.
  // Under com.cn the domain takes three labels: "v.zolvue.com.cn" matches through zolvue.com.cn,
  // while "evil.com.cn" shares only the suffix.
  const struct {
    const char* host;
    const char* site;
    bool same;
  } cases[] = {
      {"www.zolvue.com", "www.zolvue.com", true},
      {"zolvue.com", "www.zolvue.com", true},
      {"img.cdn.zolvue.com", "www.zolvue.com", true},
      {"WWW.Zolvue.COM.", "www.zolvue.com", true},
      {"evilzolvue.com", "www.zolvue.com", false},
      {"zolvue.com.evil.io", "www.zolvue.com", false},
      {"www.zolvue.net", "www.zolvue.com", false},
      {"com", "www.zolvue.com", false},
      {"", "www.zolvue.com", false},
      {"v.zolvue.com.cn", "www.zolvue.com.cn", true},
      {"evil.com.cn", "www.zolvue.com.cn", false},
      {"com.cn", "www.zolvue.com.cn", false},
      {"zolvue.co.uk", "www.zolvue.co.uk", true},
      // The loopback demo, and any address, is a site of its own: its host exactly.
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.2", "127.0.0.1", false},
      {"localhost", "127.0.0.1", false},
      {"1.0.0.127", "0.0.127", false},
      {"[::1]", "[::1]", true},
      {"localhost", "localhost", true},
      {"a.localhost", "localhost", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSameSite(c.host, c.site), c.same) << c.host << " on " << c.site;
}

TEST(SameSite, RegistrableDomain) {
  const struct {
    const char* host;
    // An empty label, as in "a..b.com", leaves the host as it was instead of giving "b.com".
    const char* domain;
  } cases[] = {
      {"www.zolvue.com", "zolvue.com"}, {"zolvue.com", "zolvue.com"}, {"a.b.zolvue.com.cn", "zolvue.com.cn"}, {"zolvue.cn", "zolvue.cn"},
      {"127.0.0.1", "127.0.0.1"},       {"localhost", "localhost"},   {"Www.Zolvue.Com.", "zolvue.com"},      {"a..b.com", "a..b.com"},
  };
  for (const auto& c : cases) EXPECT_EQ(RegistrableDomain(c.host), c.domain) << c.host;
}

}  // namespace
}  // namespace zolvue::core
