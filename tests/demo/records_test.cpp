// What the demo service counts and logs, and starting and stopping it.
#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "demo_site_fixture.h"

using namespace std::chrono_literals;
using zolvue::demo::DemoSite;
using namespace zolvue::demo::testing;

namespace {

// Sends requests to a running demo service and checks what it keeps about them: hit counts, log
// lines, cookies, logins and page loads. Within a fixture test, get(), client() and the accessors
// all work on site_, so what the /_demo endpoints print can be compared with the object itself.
// Records build up over a test, which makes the order of requests part of the expectations. The
// lifecycle tests build their own DemoSite objects to control starting, stopping and the port.
TEST_F(DemoSiteTest, CountsRequestsPerPath) {
  EXPECT_EQ(site_.Hits("/zvtj.html"), 0u);
  for (int i = 0; i < 3; ++i) {
    // The query is left out of the key: three requests for /zvtj.html?from=client count as 3 under
    // /zvtj.html.
    auto res = get("/zvtj.html?from=client");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
  auto missing = get("/zvrom/ty14.html");
  ASSERT_TRUE(missing);
  EXPECT_EQ(site_.Hits("/zvtj.html"), 3u);
  EXPECT_EQ(site_.Hits("/zvrom/ty14.html"), 1u);
  EXPECT_EQ(site_.Hits("/never"), 0u);

  auto res = get("/_demo/hits?path=/zvtj.html");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(res->body, "3\n");

  // A path that nobody requested answers 0, not an error; leaving out the path parameter, as the
  // next request does, is a 400.
  res = get("/_demo/hits?path=%2Fnever");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "0\n");

  res = get("/_demo/hits");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);

  // The control endpoints do not count themselves.
  EXPECT_EQ(site_.Hits("/_demo/hits"), 0u);
}

TEST_F(DemoSiteTest, CountersAreSafeUnderConcurrentRequests) {
  constexpr int kThreads = 4;
  constexpr int kEach = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread has its own client, so the threads meet in the service's counters and not in a
    // shared connection.
    threads.emplace_back([this] {
      auto cli = client();
      cli.set_keep_alive(true);
      for (int i = 0; i < kEach; ++i) {
        auto res = cli.Get("/zvtj.html");
        EXPECT_TRUE(res && res->status == 200);
      }
    });
  }
  // The total is final once all threads are joined: 4 threads of 10 requests give 40.
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_EQ(site_.Hits("/zvtj.html"), static_cast<std::uint64_t>(kThreads * kEach));
}

TEST_F(DemoSiteTest, LogsOneLinePerRequest) {
  ASSERT_TRUE(get("/zvpcs.asp"));
  ASSERT_TRUE(get("/zvrom/ty14.html"));
  // The query decodes to a line break followed by "evil". The entry holds the path without the
  // query, and no entry may contain a line break, so one request cannot read as two lines.
  ASSERT_TRUE(get("/zvrom/ss.html?q=%0Aevil"));
  const auto lines = log();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GET /zvpcs.asp 200"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GET /zvrom/ty14.html 404"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "GET /zvrom/ss.html 200"), lines.end());
  for (const auto& line : lines) {
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

TEST_F(DemoSiteTest, LobbyHandsOutALoginToAVisitorWithoutOne) {
  struct Case {
    const char* cookie;  // nullptr: none sent
    bool issues;
  };
  // An empty value counts as no login, and the name must match as a whole: xzolvue_login does not
  // pass for zolvue_login. A login is also found after another cookie.
  const Case cases[] = {
      {nullptr, true},
      {"theme=dark", true},
      {"zolvue_login=", true},
      {"xzolvue_login=abc", true},
      {"zolvue_login=abc", false},
      {"theme=dark; zolvue_login=abc", false},
  };
  std::size_t issued = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cookie ? c.cookie : "(none)");
    auto cli = client();
    httplib::Headers headers;
    if (c.cookie) {
      headers.emplace("Cookie", c.cookie);
    }
    auto res = cli.Get("/zvrom/zvplay.html", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const auto set = res->get_header_value("Set-Cookie");
    if (!c.issues) {
      EXPECT_EQ(set, "");
      continue;
    }
    ++issued;
    const auto logins = site_.Logins();
    // The service's list grows by one per login handed out. Stopping here on a wrong size also
    // keeps back() off an empty list.
    ASSERT_EQ(logins.size(), issued);
    EXPECT_EQ(set, "zolvue_login=" + logins.back() + "; Path=/; Max-Age=2592000; SameSite=Lax");
  }
  const auto logins = site_.Logins();
  EXPECT_EQ(std::set<std::string>(logins.begin(), logins.end()).size(), logins.size()) << "a login was handed out twice";

  // Only the lobby logs a visitor in.
  auto home = get("/");
  ASSERT_TRUE(home);
  EXPECT_FALSE(home->has_header("Set-Cookie"));
}

TEST_F(DemoSiteTest, RecordsTheCookiesEachPathWasSent) {
  auto cli = client();
  // A request without a cookie is still recorded, as an empty string in CookieHeaders() and as
  // "(none)" in the endpoint's listing.
  ASSERT_TRUE(cli.Get("/zvrom/zvplay.html"));
  ASSERT_TRUE(cli.Get("/zvrom/zvplay.html", {{"Cookie", "zolvue_login=abc; theme=dark"}}));
  ASSERT_TRUE(cli.Get("/zvtj.html", {{"Cookie", "zolvue_login=abc"}}));
  ASSERT_TRUE(cli.Get("/_demo/hits?path=/zvtj.html", {{"Cookie", "zolvue_login=abc"}}));

  EXPECT_EQ(site_.CookieHeaders("/zvrom/zvplay.html"), (std::vector<std::string>{"", "zolvue_login=abc; theme=dark"}));
  EXPECT_EQ(site_.CookieHeaders("/zvtj.html"), (std::vector<std::string>{"zolvue_login=abc"}));
  EXPECT_TRUE(site_.CookieHeaders("/never").empty());
  EXPECT_TRUE(site_.CookieHeaders("/_demo/hits").empty());

  auto res = get("/_demo/cookies?path=/zvrom/zvplay.html");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(res->body, "(none)\nzolvue_login=abc; theme=dark\n");
  res = get("/_demo/cookies");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);

  res = get("/_demo/logins");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // Only the first lobby request came without a login, so exactly one was issued; the size check
  // also guards front().
  ASSERT_EQ(site_.Logins().size(), 1u);
  EXPECT_EQ(res->body, site_.Logins().front() + "\n");
}

TEST_F(DemoSiteTest, LobbyReportsItsLoadAndTheServiceKeepsTheTime) {
  auto lobby = get("/zvrom/zvplay.html");
  ASSERT_TRUE(lobby);
  EXPECT_TRUE(contains(lobby->body, "fetch('/_demo/loaded?page=lobby'"));
  // Serving the lobby records no load by itself: the page's script reports it, and this client
  // runs no scripts.
  EXPECT_TRUE(get("/_demo/loaded")->body.empty());

  // The service stamps the report from the same steady_clock while it handles the request, so the
  // stamp must lie between these two readings.
  const auto before = std::chrono::steady_clock::now();
  auto res = get("/_demo/loaded?page=lobby");
  const auto after = std::chrono::steady_clock::now();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 204);
  const auto loads = site_.PageLoads();
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].page, "lobby");
  EXPECT_GE(loads[0].at, before);
  EXPECT_LE(loads[0].at, after);

  // Microseconds on the machine's monotonic clock, which other programs can read too.
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(loads[0].at.time_since_epoch()).count();
  res = get("/_demo/loaded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(res->body, std::to_string(micros) + " lobby\n");
  // A report is no visit: the page counts stay as the client left them.
  EXPECT_EQ(site_.Hits("/_demo/loaded"), 0u);
  EXPECT_EQ(site_.Hits("/zvrom/zvplay.html"), 1u);
}

// The lobby as Vue draws it: the catalogue as data in the page, safe inside its script element,
// and the script's time listed after the page's name.
TEST_F(DemoSiteTest, TheLobbyCanBeTheCatalogueAFrameworkDrawsAndSayHowLongItsScriptTook) {
  EXPECT_EQ(get("/_demo/lobby")->body, "catalogue=0\n");
  EXPECT_EQ(get("/_demo/lobby?catalogue=1")->body, "catalogue=1\n");
  const std::string lobby = get("/zvrom/zvplay.html")->body;
  for (const char* part :
       {"<div id=\"catalogue\"></div>", "<script type=\"application/json\" id=\"catalogue-films\">[{\"id\":101,",
        "<script src=\"/static/vue/vue.global.prod.js\"></script>", "<script src=\"/static/catalogue.js\"></script>", "fetch('/_demo/loaded?page=lobby'"}) {
    EXPECT_TRUE(contains(lobby, part)) << part;
  }
  // The range starts inside the opening tag, after its '<', and ends at the first closing tag, so
  // any '<' found would come from the film data, where it could end the script element early.
  const std::size_t data = lobby.find("catalogue-films");
  const std::size_t dataEnd = lobby.find("</script>", data);
  EXPECT_EQ(lobby.substr(data, dataEnd - data).find('<'), std::string::npos);
  EXPECT_EQ(get("/static/vue/vue.global.prod.js")->status, 200);
  EXPECT_EQ(get("/_demo/lobby?catalogue=0")->body, "catalogue=0\n");
  EXPECT_FALSE(contains(get("/zvrom/zvplay.html")->body, "catalogue"));

  ASSERT_EQ(get("/_demo/loaded?page=catalogue&took=1234.5")->status, 204);
  ASSERT_EQ(site_.PageLoads().size(), 1u);
  EXPECT_EQ(site_.PageLoads()[0].page, "catalogue 1234.5");
}

TEST_F(DemoSiteTest, StartsOnceAndStopsTwice) {
  EXPECT_TRUE(site_.Running());
  EXPECT_FALSE(site_.Start(0));
  site_.Stop();
  EXPECT_FALSE(site_.Running());
  site_.Stop();
  auto cli = client(500ms);
  EXPECT_FALSE(cli.Get("/"));
}

TEST(DemoSiteLifecycle, BusyPortFailsToStart) {
  DemoSite first;
  // Port 0 lets the system choose a free port, and Port() then tells which. The second service
  // fails on it while the first holds it.
  ASSERT_TRUE(first.Start(0));
  DemoSite second;
  EXPECT_FALSE(second.Start(first.Port()));
  EXPECT_EQ(second.Port(), 0);
  EXPECT_FALSE(second.Start(-1));
}

TEST(DemoSiteLifecycle, ComesBackOnTheSamePortAfterStop) {
  auto first = std::make_unique<DemoSite>();
  ASSERT_TRUE(first->Start(0));
  const int port = first->Port();
  {
    httplib::Client cli("127.0.0.1", port);
    auto res = cli.Get("/");  // leaves a closed connection behind on that port
    ASSERT_TRUE(res);
  }
  // The client is already gone, and the first service is stopped and destroyed before the second
  // starts. The closed connection may linger in TIME_WAIT; binding the same port has to work all
  // the same.
  first->Stop();
  first.reset();

  DemoSite second;
  ASSERT_TRUE(second.Start(port));
  EXPECT_EQ(second.Port(), port);
  httplib::Client cli("127.0.0.1", port);
  auto res = cli.Get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(second.Hits("/zvpcs.asp"), 1u);
}

TEST(DemoSiteLifecycle, StopBeforeStartIsHarmless) {
  DemoSite site;
  site.Stop();
  EXPECT_FALSE(site.Running());
  // Stop is final even for a service that never ran: the later Start is refused.
  EXPECT_FALSE(site.Start(0));
}

}  // namespace
