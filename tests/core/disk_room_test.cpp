/*
 * Checks the decisions about disk room: how much to keep free, which sites' stored data to clear,
 * and which web origin a storage folder or its index belongs to. The functions get plain numbers
 * and strings, so no test touches a real disk. Rows of a table are independent, and a failing one
 * does not stop those after it.
 */
#include "core/disk_room.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvue::core {
namespace {

constexpr std::int64_t kGiB = std::int64_t{1} << 30;

TEST(DiskMargin, TheSmallerOfOneGibibyteAndFivePercent) {
  // The two limits meet at 20 GiB: 5% of 30 GiB would be 1.5 GiB, so 1 GiB wins. Dividing before
  // multiplying is part of the expected value: 10 GiB gives 536870910, two bytes less than the
  // other order.
  const struct {
    std::int64_t total;
    std::int64_t margin;
  } cases[] = {
      {200 * kGiB, kGiB}, {30 * kGiB, kGiB}, {10 * kGiB, 10 * kGiB / 100 * 5}, {256 << 20, (256 << 20) / 100 * 5}, {0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DiskMargin{}.Of(c.total), c.margin) << c.total;
}

TEST(SitesToClear, ThosePastTheQuotaAndTheOneThatFilledTheDisk) {
  using Sites = std::vector<std::string>;
  const struct {
    const char* what;
    SiteUsage now;
    SiteUsage before;
    bool shortOfRoom;
    Sites cleared;
  } cases[] = {
      {"all within", {{"a", 10}, {"b", 100}}, {}, false, {}},
      {"one past the quota", {{"a", 10}, {"b", 101}}, {}, false, {"b"}},
      {"short: the one that grew most", {{"a", 90}, {"b", 50}}, {{"a", 80}, {"b", 20}}, true, {"b"}},
      {"short: growth of exactly the least push counts", {{"a", 90}, {"b", 50}}, {{"a", 80}, {"b", 45}}, true, {"a"}},
      {"short: none grew, none cleared", {{"a", 90}, {"b", 50}}, {{"a", 90}, {"b", 50}}, true, {}},
      {"short: growth below the least push is no push", {{"a", 90}, {"b", 50}}, {{"a", 85}, {"b", 41}}, true, {}},
      {"short: a new site grew from nothing", {{"a", 90}, {"c", 30}}, {{"a", 90}}, true, {"c"}},
      {"short and past the quota: named once", {{"a", 10}, {"b", 150}}, {{"a", 10}, {"b", 20}}, true, {"b"}},
      {"short with nothing stored", {}, {}, true, {}},
      {"a site that shrank is not the one", {{"a", 5}, {"b", 40}}, {{"a", 60}, {"b", 20}}, true, {"b"}},
  };
  // The quota is 100 and the least push 10. Exactly 100 is still within the quota, while growth of
  // exactly 10 already counts.
  for (const auto& c : cases) EXPECT_EQ(SitesToClear(c.now, c.before, 100, c.shortOfRoom, 10), c.cleared) << c.what;
}

TEST(StorageFolders, TheOriginOfAnIndexedDbFolder) {
  // The last part is the port, and 0 stands for the scheme's default, so it is left out of the
  // origin.
  const struct {
    const char* folder;
    std::optional<std::string> origin;
  } cases[] = {
      {"http_127.0.0.1_8080.indexeddb.leveldb", "http://127.0.0.1:8080"},
      {"http_localhost_39127.indexeddb.blob", "http://localhost:39127"},
      {"https_www.zolvue.com_0.indexeddb.leveldb", "https://www.zolvue.com"},
      {"http_127.0.0.1_8080", std::nullopt},
      {"file__0.indexeddb.leveldb", std::nullopt},
      {"http__0.indexeddb.leveldb", std::nullopt},
      {"http_a_b_c.indexeddb.leveldb", std::nullopt},
      {".indexeddb.leveldb", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(IndexedDbOrigin(c.folder), c.origin) << c.folder;
}

TEST(StorageFolders, TheOriginNamedInAnIndex) {
  using namespace std::string_literals;
  // The s suffix keeps the zero byte inside a text, where a plain C string would end. The first
  // literal is split because "ca" would otherwise be read as further hex digits of \x05.
  const struct {
    std::string text;
    std::optional<std::string> origin;
  } cases[] = {
      {"\x08\x01\x12\x05"
       "cache\x1a\x16http://127.0.0.1:8080/\x20"s,
       "http://127.0.0.1:8080"},
      {"\x12https://www.zolvue.com\x00"s, "https://www.zolvue.com"},
      {"httpx http:// then http://localhost:1"s, "http://localhost:1"},
      {"no origin"s, std::nullopt},
      {""s, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(OriginInText(c.text), c.origin);
}

}  // namespace
}  // namespace zolvue::core
