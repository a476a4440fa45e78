/*
 * Records what the demo site sees under one non-recursive mutex. Each method holds it for its
 * whole body, so none may call another. Readers return copies, which stay valid once the lock is
 * gone.
 */
#include "records.h"

#include <string_view>
#include <utility>

namespace zolvue::demo {

void SiteRecords::Count(const std::string& path, std::string cookieHeader) {
  std::lock_guard lock(mutex);
  ++hits[path];
  cookies[path].push_back(std::move(cookieHeader));
}

std::uint64_t SiteRecords::Hits(const std::string& path) const {
  std::lock_guard lock(mutex);
  auto it = hits.find(path);
  return it == hits.end() ? 0 : it->second;
}

std::vector<std::string> SiteRecords::CookieHeaders(const std::string& path) const {
  std::lock_guard lock(mutex);
  const auto it = cookies.find(path);
  return it == cookies.end() ? std::vector<std::string>{} : it->second;
}

std::string SiteRecords::IssueLogin() {
  constexpr std::string_view digits = "0123456789abcdef";
  std::lock_guard lock(mutex);
  std::string value = "demo-";
  // Sixteen hex digits follow the five characters of "demo-", lowest four bits first, using up the
  // 64-bit draw: one ending in 0x2f gives "demo-f2...".
  for (auto bits = random(); value.size() < 21; bits >>= 4) {
    value += digits[bits & 0xf];
  }
  logins.push_back(value);
  return value;
}

VersionState SiteRecords::State() const {
  std::lock_guard lock(mutex);
  return state;
}

std::string SiteRecords::AwayAddress() const {
  std::lock_guard lock(mutex);
  return awayAddress;
}

}  // namespace zolvue::demo
