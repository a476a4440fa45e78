#include "core/page_table.h"

#include <gtest/gtest.h>

#include <set>

namespace zolvue::core {
namespace {

TEST(PageTable, AddressesAreRootPlusPath) {
  const PageTable pages("http://demo.example:8080");
  const struct {
    std::string actual;
    const char* expected;
  } cases[] = {
      {pages.Lobby(), "http://demo.example:8080/zvrom/zvplay.html"},
      {pages.Search(), "http://demo.example:8080/zvrom/ss.html"},
      {pages.Favourites(), "http://demo.example:8080/zvrom/sc.html"},
      {pages.VersionPage(), "http://demo.example:8080/zvpcs.asp"},
      {pages.StatisticsPage(), "http://demo.example:8080/zvtj.html"},
      {pages.DownloadPage(), "http://demo.example:8080/zvdl.html"},
      {pages.HomePage(), "http://demo.example:8080"},
      {pages.Address(kCategoryButtons[1].path), "http://demo.example:8080/zvrom/ty02.html"},
      {pages.Address(kCategoryButtons[15].path), "http://demo.example:8080/tv/index.asp"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(PageTable, CategoryBarRunsLeftToRightWithDistinctPages) {
  std::set<std::string_view> controls, paths, pictures;
  float previousLeft = 0;
  for (const auto& button : kCategoryButtons) {
    EXPECT_GT(button.left, previousLeft) << button.control;
    EXPECT_EQ(button.left - previousLeft, previousLeft == 0 ? button.left : 840.0f) << button.control;
    previousLeft = button.left;
    controls.insert(button.control);
    paths.insert(button.path);
    pictures.insert(button.picture);
  }
  EXPECT_EQ(controls.size(), kCategoryButtons.size());
  EXPECT_EQ(paths.size(), kCategoryButtons.size());
  EXPECT_EQ(pictures.size(), kCategoryButtons.size());
  EXPECT_EQ(paths.count("/zvrom/ty14.html"), 0u);
  EXPECT_EQ(kCategoryButtons.front().left, 1560);
  EXPECT_EQ(kCategoryButtons.back().control, "Image43");
}

struct SiteRootCase {
  const char* text;
  const char* expected;  // nullptr: refused
};

void PrintTo(const SiteRootCase& row, std::ostream* out) { *out << '"' << row.text << '"'; }

class ParseSiteRootTest : public testing::TestWithParam<SiteRootCase> {};

TEST_P(ParseSiteRootTest, ValidatesAndNormalizes) {
  const auto result = ParseSiteRoot(GetParam().text);
  if (GetParam().expected) {
    ASSERT_TRUE(result.root.has_value()) << result.error;
    EXPECT_EQ(*result.root, GetParam().expected);
    EXPECT_TRUE(result.error.empty());
  } else {
    EXPECT_FALSE(result.root.has_value()) << *result.root;
    EXPECT_NE(result.error.find(GetParam().text), std::string::npos) << result.error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseSiteRootTest,
    testing::Values(SiteRootCase{"http://www.zolvue.com", "http://www.zolvue.com"}, SiteRootCase{"https://www.zolvue.com/", "https://www.zolvue.com"},
                    SiteRootCase{"HTTP://WWW.Zolvue.COM", "http://www.zolvue.com"}, SiteRootCase{"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
                    SiteRootCase{"http://[::1]:8080/", "http://[::1]:8080"}, SiteRootCase{"http://localhost", "http://localhost"},
                    SiteRootCase{"http://[2001:DB8::1]", "http://[2001:db8::1]"}, SiteRootCase{"http://[::ffff:192.168.0.1]", "http://[::ffff:192.168.0.1]"},
                    SiteRootCase{"http://[1:2:3:4:5:6:7::]", "http://[1:2:3:4:5:6:7::]"}, SiteRootCase{"http://host:080", "http://host:80"},
                    SiteRootCase{"http://2tm.example-1.com", "http://2tm.example-1.com"},
                    SiteRootCase{"http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com",
                                 "http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com"},
                    SiteRootCase{"ftp://www.zolvue.com", nullptr}, SiteRootCase{"file:///etc/passwd", nullptr}, SiteRootCase{"javascript:alert(1)", nullptr},
                    SiteRootCase{"www.zolvue.com", nullptr}, SiteRootCase{"http://", nullptr}, SiteRootCase{"http:///", nullptr},
                    SiteRootCase{"http://host/path", nullptr}, SiteRootCase{"http://host//", nullptr}, SiteRootCase{"http://host?q=1", nullptr},
                    SiteRootCase{"http://host#top", nullptr}, SiteRootCase{"http://user:pw@host", nullptr}, SiteRootCase{"http://host:0", nullptr},
                    SiteRootCase{"http://host:65536", nullptr}, SiteRootCase{"http://host:80x", nullptr}, SiteRootCase{"http://host:", nullptr},
                    SiteRootCase{"http://bad host", nullptr}, SiteRootCase{"http://-host", nullptr}, SiteRootCase{"http://a..b", nullptr},
                    SiteRootCase{"http://host.", nullptr}, SiteRootCase{"http://a.-b", nullptr}, SiteRootCase{"http://a-.b", nullptr},
                    SiteRootCase{"http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.com", nullptr}, SiteRootCase{"http://[.]", nullptr},
                    SiteRootCase{"http://[1:2]", nullptr}, SiteRootCase{"http://[::fff8.0.1]", nullptr}, SiteRootCase{"http://[1::2::3]", nullptr},
                    SiteRootCase{"http://[1:2:3:4:5:6:7:8::]", nullptr}, SiteRootCase{"http://[::1.2.3.04]", nullptr}, SiteRootCase{"http://0", nullptr},
                    SiteRootCase{"http://1.2.3", nullptr}, SiteRootCase{"http://256.1.1.1", nullptr}, SiteRootCase{"http://01.2.3.4", nullptr},
                    SiteRootCase{"http://example.255", nullptr}, SiteRootCase{"http://example.0x1f", nullptr}, SiteRootCase{"", nullptr}));

TEST(PageTable, BuiltInRootIsValid) {
  const auto result = ParseSiteRoot(DefaultSiteRoot());
  ASSERT_TRUE(result.root.has_value()) << result.error;
  EXPECT_EQ(*result.root, DefaultSiteRoot());
}

}  // namespace
}  // namespace zolvue::core
