// Searching the demo catalogue.
#include <httplib.h>

#include <gtest/gtest.h>

#include "demo_site_fixture.h"

using namespace zolvue::demo::testing;

namespace {

// Sends queries to the search page and checks the HTML that comes back: the result line, the links
// of matching films and the query echoed into the form. Play links identify films by number, so a
// test can tell a match from a film that must stay out.
TEST_F(DemoSiteTest, SearchDecodesChineseQueries) {
  auto cli = client();
  auto res = cli.Get("/zvrom/ss.html", httplib::Params{{"q", "快递"}}, httplib::Headers{});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_TRUE(contains(res->body, "找到 2 部与“快递”相关的影片"));
  EXPECT_TRUE(contains(res->body, play_link(104)));
  EXPECT_TRUE(contains(res->body, play_link(124)));
  EXPECT_FALSE(contains(res->body, play_link(101)));
  EXPECT_TRUE(contains(res->body, "value=\"快递\""));

  // Percent-encoded by hand, with '+' for the space, as a form submits it.
  cli.set_url_encode(false);
  // The client's own encoding is off, or it would encode the '%' signs again. The service must
  // turn '+' into a space to find the film.
  auto raw = cli.Get("/zvrom/ss.html?q=%E9%9C%93%E8%99%B9+dj");
  ASSERT_TRUE(raw);
  EXPECT_TRUE(contains(raw->body, "找到 1 部与“霓虹 dj”相关的影片"));
  EXPECT_TRUE(contains(raw->body, play_link(130)));
}

TEST_F(DemoSiteTest, SearchIsCaseInsensitiveForLatin) {
  auto cli = client();
  auto res = cli.Get("/zvrom/ss.html", httplib::Params{{"q", "sky PIRATES"}}, httplib::Headers{});
  ASSERT_TRUE(res);
  EXPECT_TRUE(contains(res->body, play_link(119)));
}

TEST_F(DemoSiteTest, SearchEscapesTheEchoedQuery) {
  auto cli = client();
  auto res = cli.Get("/zvrom/ss.html", httplib::Params{{"q", "<script>alert(\"x\")</script>"}}, httplib::Headers{});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_FALSE(contains(res->body, "<script>alert"));
  // The echo must be there, but escaped; the check above alone would also pass if the query were
  // missing.
  EXPECT_TRUE(contains(res->body, "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"));
  EXPECT_TRUE(contains(res->body, "没有找到"));
  EXPECT_TRUE(contains(res->body, "value=\"&lt;script&gt;"));
}

TEST_F(DemoSiteTest, EmptySearchShowsOnlyTheForm) {
  // Two spaces count as no query, so there is neither a result line nor a film card.
  auto res = get("/zvrom/ss.html?q=%20%20");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_FALSE(contains(res->body, "id=\"result-count\""));
  EXPECT_FALSE(contains(res->body, "class=\"card\""));
}

}  // namespace
