/*
 * Checks the demo web service end to end: the fixture starts it in-process on a free loopback
 * port, and the tests send real HTTP requests and compare the answers with the catalogue and with
 * what the service recorded. Tests steer the service by calls on site_ or through addresses under
 * /_demo/, and several check that both show the same state. The version page can be made to hang,
 * trickle or break off, and such answers are read through a callback, which keeps what arrived
 * before the failure. The lifecycle tests build their own services because they control starting
 * and stopping themselves.
 */
#include "demo_site.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using zolvue::demo::DemoSite;
using zolvue::demo::VersionState;

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
// The title is included up to its closing tag, so a page titled qorvav12 does not pass as this
// one.
constexpr std::string_view kMarker = "<html><head><title>qorvav11</title>";

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Builds the whole attribute including its closing quote, so an id cannot match as the beginning
// of a longer one.
std::string play_link(int id) { return "href=\"/zvrom/play/" + std::to_string(id) + ".html\""; }

// Gives each test a fresh running service, so counters, cookies and reports start empty and no
// test depends on another.
class DemoSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before Start, or early requests could go unrecorded. The callback may run on a
    // server thread, which is why log_ is read and written under the mutex.
    site_.SetRequestLog([this](const std::string& line) {
      std::lock_guard lock(log_mutex_);
      log_.push_back(line);
    });
    // Port 0 asks the system for any free port, so tests can run side by side. Port() then tells
    // which one it was.
    ASSERT_TRUE(site_.Start(0));
    ASSERT_GT(site_.Port(), 0);
  }

  // read_timeout limits how long the client waits for more data. Tests of held answers choose it
  // on purpose: short to see the timeout, long to be sure that something else ended the request.
  httplib::Client client(std::chrono::milliseconds read_timeout = 5s) const {
    httplib::Client cli("127.0.0.1", site_.Port());
    cli.set_connection_timeout(2s);
    cli.set_read_timeout(read_timeout);
    return cli;
  }

  // Each call makes its own client and drops it on return, so no open connection from here is left
  // for Stop to wait on.
  httplib::Result get(const std::string& path) const {
    auto cli = client();
    return cli.Get(path);
  }

  // Returns a copy, since the server may append to log_ after the lock is released.
  std::vector<std::string> log() {
    std::lock_guard lock(log_mutex_);
    return log_;
  }

  DemoSite site_;
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

// ---------------------------------------------------------------- catalogue

TEST(DemoCatalogue, FifteenListingsEachWithFilms) {
  const auto& cats = zolvue::demo::Categories();
  ASSERT_EQ(cats.size(), 15u);
  // Pages rely on this null: the listing address for ty14 is expected to answer 404 further down.
  EXPECT_EQ(zolvue::demo::FindCategory("ty14"), nullptr);
  const auto& films = zolvue::demo::Catalogue();
  EXPECT_GE(films.size(), 24u);
  EXPECT_LE(films.size(), 32u);
  std::set<int> ids;
  for (const auto& film : films) {
    // The second of two films with the same id fails here, since insert then reports false. Player
    // and detail addresses are built from the id alone, so it has to be unique.
    EXPECT_TRUE(ids.insert(film.id).second) << "duplicate id " << film.id;
    EXPECT_NE(zolvue::demo::FindCategory(film.category), nullptr) << film.title;
    EXPECT_FALSE(film.description.empty());
    EXPECT_GE(film.year, 1950);
  }
  // A category without a film would have an empty listing page, which the loop over the films
  // cannot notice.
  for (const auto& category : cats) {
    EXPECT_TRUE(std::any_of(films.begin(), films.end(), [&](const auto& f) { return f.category == category.code; })) << category.code << " has no film";
  }
}

TEST(DemoCatalogue, SearchFoldsLatinCaseAndMatchesChineseSubstrings) {
  using zolvue::demo::SearchFilms;
  EXPECT_TRUE(SearchFilms("").empty());
  const auto dj = SearchFilms("dj");
  ASSERT_EQ(dj.size(), 1u);
  // The results point to films rather than being ids. Film 130 has "DJ" in capitals in its title,
  // so finding it by "dj" shows the case folding.
  EXPECT_EQ(dj[0]->id, 130);
  EXPECT_EQ(SearchFilms("SIGNAL-7").size(), 1u);
  const auto courier = SearchFilms("快递");  // in two titles
  EXPECT_EQ(courier.size(), 2u);
  const auto robot = SearchFilms("机器人");  // in descriptions
  EXPECT_EQ(robot.size(), 2u);
  EXPECT_TRUE(SearchFilms("不存在的影片名").empty());
}

TEST(DemoCatalogue, VersionStateNamesRoundTrip) {
  for (auto name : zolvue::demo::VersionStateNames()) {
    const auto state = zolvue::demo::ParseVersionState(name);
    ASSERT_TRUE(state.has_value()) << name;
    EXPECT_EQ(zolvue::demo::ToString(*state), name);
  }
  // Parsing does not fold case as the film search does, and an empty name is no state.
  EXPECT_FALSE(zolvue::demo::ParseVersionState("Current").has_value());
  EXPECT_FALSE(zolvue::demo::ParseVersionState("").has_value());
}

// ---------------------------------------------------------------- pages

struct PageCase {
  std::string path;
  int status;
  // Has to occur somewhere in the body, which may hold much more.
  std::string text;
};

TEST_F(DemoSiteTest, EverySitePathAnswersWithItsPage) {
  // The refused addresses include near misses. A category code has to match in full, so ty1 and
  // ty010 are unknown pages and are not read as numbers, and a play address needs the id of an
  // existing film.
  std::vector<PageCase> cases{
      {"/", 200, "欢迎来到左悦影视"},
      {"/zvrom/zvplay.html", 200, "影片大厅"},
      {"/tv/index.asp", 200, "电视直播"},
      {"/zvrom/ss.html", 200, "name=\"q\""},
      {"/zvrom/sc.html", 200, "id=\"fav-list\""},
      {"/zvrom/play/101.html", 200, "烈焰追击"},
      {"/zvrom/detail/130.html", 200, "霓虹 DJ 之夜"},
      {"/zvpcs.asp", 200, "qorvav11"},
      {"/zvtj.html", 200, "感谢使用左悦客户端"},
      {"/zvdl.html", 200, "左悦客户端 1.2"},
      {"/zvrom/ty14.html", 404, "页面不存在"},
      {"/zvrom/ty1.html", 404, "页面不存在"},
      {"/zvrom/ty010.html", 404, "页面不存在"},
      {"/zvrom/play/999.html", 404, "页面不存在"},
      {"/zvrom/play/abc.html", 404, "页面不存在"},
      {"/index.html", 404, "页面不存在"},
      {"/zvrom/", 404, "页面不存在"},
      {"/static/", 404, "页面不存在"},
      {"/no/such/page", 404, "页面不存在"},
  };
  // The listings are taken from the catalogue itself. With its fifteen categories, the 19 fixed
  // cases grow to 34.
  for (const auto& category : zolvue::demo::Categories()) {
    cases.push_back({"/zvrom/" + category.code + ".html", 200, "<h1>" + category.name + "</h1>"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = get(c.path);
    // A Result is false when no response came at all. Its fields must not be read then, so this
    // check has to end the test.
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("Content-Type"), kHtml);
    EXPECT_TRUE(contains(res->body, c.text)) << res->body.substr(0, 300);
  }
}

TEST_F(DemoSiteTest, PagesShareTheStylesheetAndAreDocuments) {
  // "/missing" is here because the 404 page must have the same frame as the others. The version
  // page is not, since it has to begin with its marker and not with a doctype.
  for (const char* path :
       {"/", "/zvrom/zvplay.html", "/zvrom/ty04.html", "/tv/index.asp", "/zvrom/ss.html", "/zvrom/sc.html", "/zvrom/play/107.html", "/zvdl.html", "/missing"}) {
    SCOPED_TRACE(path);
    auto res = get(path);
    ASSERT_TRUE(res);
    EXPECT_TRUE(res->body.starts_with("<!DOCTYPE html>\n<html lang=\"zh-CN\">"));
    EXPECT_TRUE(contains(res->body, "<meta charset=\"utf-8\">"));
    EXPECT_TRUE(contains(res->body, "href=\"/static/zolvue.css\""));
    EXPECT_TRUE(contains(res->body, "</html>"));
  }
}

TEST_F(DemoSiteTest, LobbyLinksEveryFilmToItsPlayer) {
  auto res = get("/zvrom/zvplay.html");
  ASSERT_TRUE(res);
  for (const auto& film : zolvue::demo::Catalogue()) {
    EXPECT_TRUE(contains(res->body, play_link(film.id))) << film.id;
    EXPECT_TRUE(contains(res->body, film.title)) << film.title;
  }
  for (const auto& category : zolvue::demo::Categories()) {
    EXPECT_TRUE(contains(res->body, "href=\"/zvrom/" + category.code + ".html\"")) << category.code;
  }
}

TEST_F(DemoSiteTest, ListingsShowExactlyTheirCategory) {
  for (const auto& category : zolvue::demo::Categories()) {
    SCOPED_TRACE(category.code);
    auto res = get("/zvrom/" + category.code + ".html");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    for (const auto& film : zolvue::demo::Catalogue()) {
      // Compares two truth values, so it fails both when a film of this category is missing and
      // when a film of another one is listed.
      EXPECT_EQ(contains(res->body, play_link(film.id)), film.category == category.code) << film.id;
    }
  }
}

TEST_F(DemoSiteTest, PlayerPageHasVideoFullscreenFavouriteAndNewWindows) {
  auto res = get("/zvrom/play/104.html");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const auto& body = res->body;
  // The text stops after "controls" because further attributes, such as autoplay, may follow it.
  EXPECT_TRUE(contains(body, "<video id=\"player\" controls"));
  EXPECT_TRUE(contains(body, "src=\"/films/film.webm\""));
  EXPECT_TRUE(contains(body, "data-film=\"104\""));
  EXPECT_TRUE(contains(body, "document.getElementById('player').requestFullscreen()"));
  // The page offers two ways to a new window, a link with a target and a script call, and both
  // must lead to the detail page of the same film.
  EXPECT_TRUE(contains(body, "href=\"/zvrom/detail/104.html\" target=\"_blank\""));
  EXPECT_TRUE(contains(body, "window.open('/zvrom/detail/104.html'"));
  EXPECT_TRUE(contains(body, "id=\"fav-toggle\" data-fav-id=\"104\""));
  EXPECT_TRUE(contains(body, "加入收藏"));
  EXPECT_TRUE(contains(body, "id=\"download-film\" href=\"/zvrom/download/zolvue-104.webm\""));
  EXPECT_TRUE(contains(body, "src=\"/static/zolvue.js\""));
}

TEST_F(DemoSiteTest, DownloadsAreAttachmentsOfTheDemoVideoUnderTheNameAskedFor) {
  // Serves as the reference for the bodies below. The name in the address changes only the file
  // name offered: notes_2.txt is still sent as video/webm with the same bytes.
  auto video = get("/static/media/demo.webm");
  ASSERT_TRUE(video);
  for (const std::string name : {"zolvue-101.webm", "notes_2.txt", "A-b.c"}) {
    SCOPED_TRACE(name);
    auto res = get("/zvrom/download/" + name);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Disposition"), "attachment; filename=\"" + name + "\"");
    EXPECT_EQ(res->get_header_value("Content-Type"), "video/webm");
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(res->body, video->body);
  }
  EXPECT_EQ(site_.Hits("/zvrom/download/zolvue-101.webm"), 1u);

  // The name is repeated in a response header, so it is restricted. Refused here are an empty
  // name, a leading dot, a space, an encoded slash, a non-ASCII letter, a climb to the parent
  // folder and a name of 101 characters.
  for (const std::string& path :
       std::vector<std::string>{"/zvrom/download/", "/zvrom/download/.hidden", "/zvrom/download/a%20b.webm", "/zvrom/download/a%2Fb.webm",
                                "/zvrom/download/%E5%BD%B1.webm", "/zvrom/download/../zvplay.html", "/zvrom/download/" + std::string(101, 'a')}) {
    SCOPED_TRACE(path);
    auto res = get(path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_FALSE(res->has_header("Content-Disposition"));
  }
}

TEST_F(DemoSiteTest, AHeldDownloadStopsHalfWayUntilLetGo) {
  // Half of this is rounded down by integer division: of 100,001 bytes, 50,000 would have to
  // arrive before the pause.
  const auto size = get("/static/media/demo.webm")->body.size();
  site_.HoldDownloads(true);
  std::atomic<std::size_t> received{0};
  // Get blocks while the download is held, so it runs on another thread and counts into an atomic
  // that this thread watches. Its 30 s timeout is longer than the 10 s wait below, so the client
  // does not give up during the pause.
  auto download = std::async(std::launch::async, [&] {
    auto cli = client(30s);
    return cli.Get("/zvrom/download/held.webm", [&](const char*, std::size_t length) {
      received += length;
      return true;
    });
  });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (received < size / 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  // The loop ends at half or more. The exact comparison then shows that nothing beyond the half
  // was sent.
  EXPECT_EQ(received.load(), size / 2);
  // A wait of zero only asks whether the task has finished. The answer "timeout" means that the
  // request is still open.
  EXPECT_EQ(download.wait_for(0s), std::future_status::timeout) << "the download did not wait";

  // Has to come before download.get(), which would otherwise wait for an answer that is being
  // held.
  site_.HoldDownloads(false);
  auto res = download.get();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(received.load(), size);

  // The same through the control endpoint.
  EXPECT_EQ(get("/_demo/downloads?hold=1")->body, "hold=1\n");
  // Without the parameter the endpoint reports the setting and leaves it as it is. With one it
  // accepts 1 or 0, and "yes" is an error.
  EXPECT_EQ(get("/_demo/downloads")->body, "hold=1\n");
  EXPECT_EQ(get("/_demo/downloads?hold=0")->body, "hold=0\n");
  EXPECT_EQ(get("/_demo/downloads?hold=yes")->status, 400);
}

TEST_F(DemoSiteTest, TelevisionPlaysTheDemoVideo) {
  auto res = get("/tv/index.asp");
  ASSERT_TRUE(res);
  EXPECT_TRUE(contains(res->body, "<video id=\"tv\""));
  EXPECT_TRUE(contains(res->body, "src=\"/static/media/demo.webm\""));
  EXPECT_TRUE(contains(res->body, "data-channel="));
}

TEST_F(DemoSiteTest, StaticFilesHaveTheirTypes) {
  auto css = get("/static/zolvue.css");
  ASSERT_TRUE(css);
  EXPECT_EQ(css->status, 200);
  EXPECT_EQ(css->get_header_value("Content-Type"), "text/css; charset=utf-8");

  auto js = get("/static/zolvue.js");
  ASSERT_TRUE(js);
  EXPECT_EQ(js->status, 200);
  EXPECT_EQ(js->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  // Favourites live in the browser, under this key.
  EXPECT_TRUE(contains(js->body, "'zolvue.favourites'"));
  EXPECT_TRUE(contains(js->body, "localStorage"));
  EXPECT_TRUE(contains(js->body, "取消收藏"));

  // The path climbs out of the static folder. Which error comes back is left open; it just must
  // not be a success.
  auto escape = get("/static/../demo_site.h");
  ASSERT_TRUE(escape);
  EXPECT_NE(escape->status, 200);
}

TEST_F(DemoSiteTest, VideoIsSmallWebmAndAnswersRanges) {
  auto full = get("/static/media/demo.webm");
  ASSERT_TRUE(full);
  ASSERT_EQ(full->status, 200);
  EXPECT_EQ(full->get_header_value("Content-Type"), "video/webm");
  EXPECT_EQ(full->get_header_value("Accept-Ranges"), "bytes");
  const auto size = full->body.size();
  // The lower limit also makes sure that the range asked for below, bytes 100 to 199, lies inside
  // the file.
  EXPECT_GT(size, 10'000u);
  EXPECT_LT(size, 150'000u);
  ASSERT_GE(size, 4u);
  EXPECT_EQ(full->body.substr(0, 4), std::string("\x1A\x45\xDF\xA3"));  // EBML header

  auto cli = client();
  auto part = cli.Get("/static/media/demo.webm", {{"Range", "bytes=100-199"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->get_header_value("Content-Type"), "video/webm");
  // Both ends of an HTTP range are included, so 100-199 is 100 bytes, the same piece as
  // substr(100, 100).
  EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 100-199/" + std::to_string(size));
  EXPECT_EQ(part->body, full->body.substr(100, 100));

  // What a media element asks first.
  auto open = cli.Get("/static/media/demo.webm", {{"Range", "bytes=0-"}});
  ASSERT_TRUE(open);
  // An open range from 0 covers the whole file, yet it is still answered as partial content with
  // 206 and not with 200.
  EXPECT_EQ(open->status, 206);
  EXPECT_EQ(open->body.size(), size);
}

TEST_F(DemoSiteTest, PlayersPlayFilmsMadeAtBuildTimeInEachFormat) {
  struct Case {
    // Empty means that the address carries no format at all, which has to give the same as webm.
    std::string format;
    std::string source;  // in the page
    std::string type;
    std::string start;  // how the file begins
  };
  const Case cases[] = {
      {"", "src=\"/films/film.webm\"", "video/webm", "\x1A\x45\xDF\xA3"},
      {"webm", "src=\"/films/film.webm\"", "video/webm", "\x1A\x45\xDF\xA3"},
      {"mp4", "src=\"/films/film.mp4\"", "video/mp4", "ftyp"},
      {"hls", "data-hls=\"/films/hls/film.m3u8\"", "application/vnd.apple.mpegurl", "#EXTM3U"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    auto page = get("/zvrom/play/101.html" + (c.format.empty() ? std::string() : "?format=" + c.format));
    ASSERT_TRUE(page);
    ASSERT_TRUE(contains(page->body, c.source));
    // Both sides are truth values: the HLS script has to be loaded for hls and must be absent for
    // the other formats.
    EXPECT_EQ(contains(page->body, "src=\"/static/hls/hls.min.js\""), c.format == "hls");
    // Finds where the address begins. In src="/films/film.webm" the quote has index 4, so with the
    // attribute found at P the address starts at P + 5; for data-hls the quote has index 9 and the
    // address starts at P + 10. The next line cuts it off at the closing quote.
    const auto at = page->body.find('"', page->body.find(c.source) + c.source.find('"')) + 1;
    const auto file = get(page->body.substr(at, page->body.find('"', at) - at));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->get_header_value("Content-Type"), c.type);
    EXPECT_EQ(file->get_header_value("Accept-Ranges"), "bytes");
    // Searched within the first 12 bytes and not compared at 0, because an MP4 file has the four
    // length bytes of its first box before "ftyp".
    EXPECT_NE(file->body.substr(0, 12).find(c.start), std::string::npos);
    EXPECT_LT(file->body.size(), 2'000'000u) << "test films stay small";
  }
  // MP4 with its index first, so playback starts before the whole file is in.
  const auto mp4 = get("/films/film.mp4");
  ASSERT_TRUE(mp4);
  EXPECT_LT(mp4->body.find("moov"), mp4->body.find("mdat"));
  const auto hls = get("/static/hls/hls.min.js");
  ASSERT_TRUE(hls);
  EXPECT_EQ(hls->status, 200);
}

TEST_F(DemoSiteTest, TheServiceSetsWhatAPlayerWithoutAFormatPlaysAndWhetherItStartsByItself) {
  // The settings before anything has changed them: webm, not starting by itself.
  EXPECT_EQ(get("/_demo/player")->body, "format=webm autoplay=0\n");
  // The spaces on both sides look for the bare attribute, so the word inside a longer name does
  // not count.
  EXPECT_FALSE(contains(get("/zvrom/play/101.html")->body, " autoplay "));
  EXPECT_EQ(get("/_demo/player?format=mp4&autoplay=1")->body, "format=mp4 autoplay=1\n");
  const auto page = get("/zvrom/play/101.html");
  EXPECT_TRUE(contains(page->body, "<video id=\"player\" controls autoplay "));
  EXPECT_TRUE(contains(page->body, "src=\"/films/film.mp4\""));
  // A format asked for in the address still wins.
  EXPECT_TRUE(contains(get("/zvrom/play/101.html?format=webm")->body, "src=\"/films/film.webm\""));
}

TEST_F(DemoSiteTest, ThePlayerReportsItsFilmAndTheServiceKeepsEveryReport) {
  const auto js = get("/static/zolvue.js");
  ASSERT_TRUE(js);
  EXPECT_TRUE(contains(js->body, "getVideoPlaybackQuality"));
  EXPECT_TRUE(contains(js->body, "/_demo/playback?"));

  // Plays the part of the page's script, as no browser runs here. A stored report is answered with
  // 204, which has no body.
  ASSERT_EQ(get("/_demo/playback?film=101&event=play&paused=0&time=1.500&decoded=45&dropped=2&stalls=1")->status, 204);
  ASSERT_EQ(get("/_demo/playback?film=101&event=pause&paused=1&time=2.000&decoded=60&dropped=2&stalls=1")->status, 204);
  // Reports are kept in the order they came, so the play report is first.
  const auto reports = site_.PlaybackReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].film, "101");
  EXPECT_EQ(reports[0].event, "play");
  EXPECT_FALSE(reports[0].paused);
  EXPECT_DOUBLE_EQ(reports[0].time, 1.5);
  EXPECT_EQ(reports[0].decoded, 45u);
  EXPECT_EQ(reports[0].dropped, 2u);
  EXPECT_EQ(reports[0].stalls, 1u);
  EXPECT_TRUE(reports[1].paused);
  EXPECT_EQ(reports[1].event, "pause");
  const auto listed = get("/_demo/playback");
  ASSERT_TRUE(listed);
  // A listed line ends with film, event, state, time, decoded, dropped and stalls. paused=0 is
  // shown as "playing" and 1.500 with six decimals. The leading space stands where an earlier
  // column ends, whose value is not checked.
  EXPECT_TRUE(contains(listed->body, " 101 play playing 1.500000 45 2 1\n"));
  EXPECT_TRUE(contains(listed->body, " 101 pause paused 2.000000 60 2 1\n"));
}

// ---------------------------------------------------------------- search

TEST_F(DemoSiteTest, SearchDecodesChineseQueries) {
  auto cli = client();
  // Passing the query as Params leaves the percent-encoding of the Chinese text to the client.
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
  // The client's own encoding is off so that the address goes out as written. It decodes to "霓虹
  // dj", which matches the title "霓虹 DJ 之夜" once case is folded, while the heading repeats it as
  // typed.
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
  // Looks for the tag together with alert, so a script tag belonging to the page itself would not
  // count.
  EXPECT_FALSE(contains(res->body, "<script>alert"));
  EXPECT_TRUE(contains(res->body, "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"));
  EXPECT_TRUE(contains(res->body, "没有找到"));
  // The query is also put back into the search field. There the quotes have to be escaped as well,
  // or the first one would end the attribute.
  EXPECT_TRUE(contains(res->body, "value=\"&lt;script&gt;"));
}

TEST_F(DemoSiteTest, EmptySearchShowsOnlyTheForm) {
  // Two encoded spaces. A query of nothing but blanks counts as none, so there is neither a result
  // count nor a film card.
  auto res = get("/zvrom/ss.html?q=%20%20");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_FALSE(contains(res->body, "id=\"result-count\""));
  EXPECT_FALSE(contains(res->body, "class=\"card\""));
}

// ---------------------------------------------------------------- version page

TEST_F(DemoSiteTest, VersionPageStartsWithTheMarker) {
  auto res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), kHtml);
  // The state can change between two requests, and a stored copy would hide the change.
  EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");
  EXPECT_TRUE(res->body.starts_with(kMarker)) << res->body;
  EXPECT_TRUE(res->body.ends_with("</body></html>"));

  // Takes effect with the next request; the service is not restarted.
  site_.SetVersionState(VersionState::Other);
  res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(res->body.starts_with("<html><head><title>qorvav12</title>")) << res->body;
  EXPECT_FALSE(contains(res->body, "qorvav11"));
}

TEST_F(DemoSiteTest, VersionPageOtherStates) {
  site_.SetVersionState(VersionState::Foreign);
  auto res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), kHtml);
  // Looks for the name without its number, so a page with any version of it would fail too.
  EXPECT_FALSE(contains(res->body, "qorvav"));
  EXPECT_TRUE(contains(res->body, "<title>路由器登录</title>"));

  site_.SetVersionState(VersionState::Error);
  res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_FALSE(contains(res->body, "qorvav"));
  EXPECT_TRUE(contains(res->body, "服务器"));

  site_.SetVersionState(VersionState::NotHtml);
  res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_FALSE(contains(res->body, "<"));
  EXPECT_FALSE(res->body.empty());
}

// The answers a broken or misplaced service gives, as a client that follows no redirects sees them.
TEST_F(DemoSiteTest, VersionPageBadStates) {
  // The default target of the Away state is on another loopback address but uses this service's
  // own port, which differs from run to run.
  const auto port = std::to_string(site_.Port());
  const struct {
    VersionState state;
    int status;
    // Empty for the redirects, whose type is then not compared.
    std::string content_type;
    std::string starts;  // the body's beginning
    // Empty where no redirect is expected. A missing header reads as an empty string, so one
    // comparison serves both kinds of row.
    std::string location;
  } cases[] = {
      {VersionState::NotFound, 404, kHtml, "<!DOCTYPE html>", ""},
      {VersionState::Image, 200, "image/gif", "GIF89a", ""},
      {VersionState::Json, 200, "application/json", "{\"page\":\"<html><head><title>qorvav11", ""},
      {VersionState::Empty, 200, kHtml, "", ""},
      {VersionState::Extra, 200, kHtml, "<html><head><meta charset=\"utf-8\"><title>qorvav11</title>", ""},
      {VersionState::Loop, 302, "", "", "/zvpcs.asp"},
      {VersionState::Away, 302, "", "", "http://127.0.0.2:" + port + "/zvpcs.asp"},
      {VersionState::File, 200, "application/octet-stream", "<html><head><title>qorvav11</title>", ""},
  };
  for (const auto& c : cases) {
    const auto name = std::string(zolvue::demo::ToString(c.state));
    site_.SetVersionState(c.state);
    auto res = get("/zvpcs.asp");
    ASSERT_TRUE(res) << name;
    EXPECT_EQ(res->status, c.status) << name;
    if (!c.content_type.empty()) {
      EXPECT_EQ(res->get_header_value("Content-Type"), c.content_type) << name;
    }
    EXPECT_TRUE(res->body.starts_with(c.starts)) << name << ": " << res->body.substr(0, 80);
    // Any body starts with an empty string, so the check above says nothing about the Empty state.
    // The status keeps the two redirects, which also have an empty start, out of this branch.
    if (c.starts.empty() && c.status == 200) {
      EXPECT_EQ(res->body, "") << name;
      EXPECT_EQ(res->get_header_value("Content-Length"), "0") << name;
    }
    EXPECT_EQ(res->get_header_value("Location"), c.location) << name;
    if (c.state == VersionState::File) {
      EXPECT_EQ(res->get_header_value("Content-Disposition"), "attachment; filename=\"zvpcs.bin\"");
    } else if (c.state != VersionState::Json && c.state != VersionState::Extra) {
      // Json and Extra are left out because they carry the name in the wrong place: inside a JSON
      // string, or after a meta tag. In both the body does not begin with the marker.
      EXPECT_FALSE(contains(res->body, "qorvav")) << name;
    }
  }

  site_.SetVersionState(VersionState::Away);
  // Replaces the default target. Nothing has to listen at the new address, since the client reads
  // the Location header and does not follow it.
  site_.SetAwayAddress("http://127.0.0.1:9/elsewhere");
  auto res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Location"), "http://127.0.0.1:9/elsewhere");
}

TEST_F(DemoSiteTest, ADroppedVersionPageEndsShortAfterTheMarker) {
  site_.SetVersionState(VersionState::Dropped);
  auto cli = client();
  std::string received;
  // The request fails as a whole, so the part that did arrive is collected through the callback.
  auto res = cli.Get("/zvpcs.asp", [&](const char* data, std::size_t length) {
    received.append(data, length);
    return true;
  });
  EXPECT_FALSE(res) << "the connection closes before the announced length";
  EXPECT_TRUE(received.starts_with(kMarker)) << received;
  EXPECT_FALSE(contains(received, "</html>"));
}

TEST_F(DemoSiteTest, TheHugeVersionPageIsFiftyMegabytesWithoutTheMarker) {
  site_.SetVersionState(VersionState::Huge);
  auto cli = client();
  std::size_t received = 0;
  std::string start;
  std::string end;
  auto res = cli.Get("/zvpcs.asp", [&](const char* data, std::size_t length) {
    // Adds at most 200 bytes at a time and only while there are fewer than 200, so start never
    // grows beyond 399.
    if (start.size() < 200) {
      start.append(data, std::min<std::size_t>(length, 200));
    }
    // Keeps the last 200 bytes seen, so the page is checked at both ends without holding all of it
    // in memory.
    end.append(data, length);
    if (end.size() > 200) {
      end.erase(0, end.size() - 200);
    }
    received += length;
    return true;
  });
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(received));
  // The page consists of whole lines, so it may stop a little short of the limit. Accepted are
  // 52,428,737 to 52,428,800 bytes.
  EXPECT_GT(received, 50u * 1024 * 1024 - 64);
  EXPECT_LE(received, 50u * 1024 * 1024);
  EXPECT_TRUE(start.starts_with("<!DOCTYPE html>")) << start;
  EXPECT_FALSE(contains(start, "qorvav"));
  EXPECT_TRUE(end.ends_with("--></body></html>\n")) << end;
  EXPECT_TRUE(contains(end, "client 1.1 ok\n-->")) << "the lines are whole: " << end;
}

// The client hangs up while the server still has most of the page to write: the server stops
// writing it and goes on serving.
TEST_F(DemoSiteTest, AClientThatHangsUpMidAnswerLeavesTheServerServing) {
  site_.SetVersionState(VersionState::Huge);
  for (int i = 0; i < 3; ++i) {
    auto cli = client();
    std::size_t received = 0;
    auto res = cli.Get("/zvpcs.asp", [&](const char*, std::size_t length) {
      received += length;
      // Returning false makes the client cancel the transfer after the first piece, which is why
      // the result below is a failure.
      return false;
    });
    EXPECT_FALSE(res);
    EXPECT_GT(received, 0u);
  }
  auto home = get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
}

TEST_F(DemoSiteTest, TheTricklingVersionPageKeepsSendingAndNeverEnds) {
  site_.SetVersionState(VersionState::Trickle);
  auto cli = client();
  std::string received;
  auto res = cli.Get("/zvpcs.asp", [&](const char* data, std::size_t length) {
    received.append(data, length);
    // Gives up once the text ends in three dots. They come after the marker, so the page was still
    // being sent and had not stalled at its beginning.
    return !received.ends_with("...");
  });
  EXPECT_FALSE(res) << "the client gave up; the page had not ended";
  EXPECT_TRUE(received.starts_with(kMarker)) << received;
  EXPECT_FALSE(contains(received, "</html>"));
  // Other pages are still served meanwhile.
  auto home = get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
}

TEST_F(DemoSiteTest, ControlEndpointSwitchesTheVersionState) {
  EXPECT_EQ(site_.CurrentVersionState(), VersionState::Current);
  auto res = get("/_demo/state?version=error");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(site_.CurrentVersionState(), VersionState::Error);
  res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);

  // An unknown name is refused and the state set before it stays, here still Error.
  res = get("/_demo/state?version=sideways");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(site_.CurrentVersionState(), VersionState::Error);

  res = get("/_demo/state?version=current");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  res = get("/_demo/state");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "version=current\n");
  res = get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_TRUE(res->body.starts_with(kMarker));
}

TEST_F(DemoSiteTest, ControlEndpointRedirectsAnywhereItIsTold) {
  for (const std::string to : {"/zvrom/zvplay.html", "mailto:someone@example.com", "file:///etc/passwd", "x-unknown:thing?a=1&b=2"}) {
    SCOPED_TRACE(to);
    // The target has to be encoded as a single value. Otherwise the "&" in x-unknown:thing?a=1&b=2
    // would end it, and "b=2" would arrive as a parameter of its own.
    auto res = get("/_demo/redirect?to=" + httplib::detail::encode_query_param(to));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302);
    EXPECT_EQ(res->get_header_value("Location"), to);
  }
  // Refused are a missing target, an empty one and one with an encoded line break, which would end
  // the Location header and begin a second one.
  for (const std::string query : {"", "?to=", "?to=http://a%0d%0aSet-Cookie:%20x%3D1"}) {
    auto res = get("/_demo/redirect" + query);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << query;
    EXPECT_FALSE(res->has_header("Location")) << query;
  }
}

TEST_F(DemoSiteTest, HangingVersionPageTimesOutTheClient) {
  site_.SetVersionState(VersionState::Hang);
  auto cli = client(300ms);
  std::string received;
  const auto begin = std::chrono::steady_clock::now();
  auto res = cli.Get("/zvpcs.asp", [&](const char* data, std::size_t length) {
    received.append(data, length);
    return true;
  });
  const auto waited = std::chrono::steady_clock::now() - begin;
  EXPECT_FALSE(res);
  // A read error and not a connection error: the service accepted the request and then fell
  // silent.
  EXPECT_EQ(res.error(), httplib::Error::Read);
  // The client should give up after about 300 ms of silence. The limit leaves room for a slow
  // machine.
  EXPECT_LT(waited, 3s);
  // Headers and the start of the page arrived; the rest never does.
  EXPECT_TRUE(received.starts_with(kMarker)) << received;
  EXPECT_FALSE(contains(received, "</html>"));
  // Other pages are still served meanwhile.
  auto home = get("/");
  ASSERT_TRUE(home);
  EXPECT_EQ(home->status, 200);
}

// The version states whose answer never ends by itself.
class OpenEndedVersionTest : public DemoSiteTest, public ::testing::WithParamInterface<VersionState> {};

// The last argument names each run after its state, so a failure shows the state instead of a
// number. GoogleTest allows only letters, digits and underscores in such names.
INSTANTIATE_TEST_SUITE_P(States, OpenEndedVersionTest, ::testing::Values(VersionState::Hang, VersionState::Trickle),
                         [](const ::testing::TestParamInfo<VersionState>& state) { return std::string(zolvue::demo::ToString(state.param)); });

TEST_P(OpenEndedVersionTest, StopReturnsPromptlyWhileResponsesAreOpen) {
  site_.SetVersionState(GetParam());
  std::atomic<bool> done{false};
  std::vector<std::thread> clients;
  for (int i = 0; i < 3; ++i) {
    clients.emplace_back([this, &done] {
      // 20 s is far more than the test takes, so a request that ends was cut off by the service
      // and did not time out by itself.
      auto cli = client(20s);
      auto res = cli.Get("/zvpcs.asp");
      EXPECT_FALSE(res);  // cut off by stop()
      done = true;
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // A hit is counted although the answer never finishes, so three hits mean that all three
  // requests have reached the service.
  while (site_.Hits("/zvpcs.asp") < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(site_.Hits("/zvpcs.asp"), 3u);
  std::this_thread::sleep_for(100ms);  // let the handlers reach the held part
  // done is set by whichever client returns first, so this shows that none of the three has ended
  // yet.
  EXPECT_FALSE(done);

  const auto begin = std::chrono::steady_clock::now();
  site_.Stop();
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_LT(took, 1500ms);
  EXPECT_FALSE(site_.Running());
  // The clients return only when their connections are cut, so joining them before Stop would wait
  // for their timeouts.
  for (auto& t : clients) {
    t.join();
  }
  EXPECT_TRUE(done);
}

TEST_F(DemoSiteTest, StopWaitsAtMostAboutASecondForIdleConnections) {
  // A browser keeps its connections open between requests.
  auto cli = client();
  cli.set_keep_alive(true);
  auto res = cli.Get("/");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);

  // cli lives until the end of the test, so its idle connection is still open while Stop runs.
  const auto begin = std::chrono::steady_clock::now();
  site_.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1500ms);
}

// ---------------------------------------------------------------- counters, log, lifecycle

TEST_F(DemoSiteTest, CountsRequestsPerPath) {
  EXPECT_EQ(site_.Hits("/zvtj.html"), 0u);
  for (int i = 0; i < 3; ++i) {
    // The query string is not part of the counted path, so these three requests are found under
    // /zvtj.html alone.
    auto res = get("/zvtj.html?from=client");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
  auto missing = get("/zvrom/ty14.html");
  ASSERT_TRUE(missing);
  EXPECT_EQ(site_.Hits("/zvtj.html"), 3u);
  // Requests answered with 404 are counted as well.
  EXPECT_EQ(site_.Hits("/zvrom/ty14.html"), 1u);
  EXPECT_EQ(site_.Hits("/never"), 0u);

  auto res = get("/_demo/hits?path=/zvtj.html");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(res->body, "3\n");

  // The path is decoded before the lookup. One that was never asked for gives 0, while leaving out
  // the parameter is an error.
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
    threads.emplace_back([this] {
      auto cli = client();
      // Each thread sends its ten requests over one connection, so up to four connections are busy
      // at the same time.
      cli.set_keep_alive(true);
      for (int i = 0; i < kEach; ++i) {
        auto res = cli.Get("/zvtj.html");
        EXPECT_TRUE(res && res->status == 200);
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  // 4 threads with 10 requests each make 40. An increment lost between two threads would leave the
  // count lower.
  EXPECT_EQ(site_.Hits("/zvtj.html"), static_cast<std::uint64_t>(kThreads * kEach));
}

TEST_F(DemoSiteTest, LogsOneLinePerRequest) {
  ASSERT_TRUE(get("/zvpcs.asp"));
  ASSERT_TRUE(get("/zvrom/ty14.html"));
  // The query holds an encoded line break. The log has the path without its query, so the break
  // cannot split the entry into two lines.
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
    // Whether the lobby should answer with a new login. An empty value counts as none, and the
    // cookie's name has to match in full, so xzolvue_login does not help, while a login after
    // another cookie is found.
    bool issues;
  };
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
    // Logins() lists just those handed out, so it grows by one in the issuing cases and the newest
    // is at the back.
    ASSERT_EQ(logins.size(), issued);
    // 2592000 seconds are 30 days.
    EXPECT_EQ(set, "zolvue_login=" + logins.back() + "; Path=/; Max-Age=2592000; SameSite=Lax");
  }
  const auto logins = site_.Logins();
  // A set drops repeated values, so equal sizes mean that all logins differ.
  EXPECT_EQ(std::set<std::string>(logins.begin(), logins.end()).size(), logins.size()) << "a login was handed out twice";

  // Only the lobby logs a visitor in.
  auto home = get("/");
  ASSERT_TRUE(home);
  EXPECT_FALSE(home->has_header("Set-Cookie"));
}

TEST_F(DemoSiteTest, RecordsTheCookiesEachPathWasSent) {
  auto cli = client();
  ASSERT_TRUE(cli.Get("/zvrom/zvplay.html"));
  ASSERT_TRUE(cli.Get("/zvrom/zvplay.html", {{"Cookie", "zolvue_login=abc; theme=dark"}}));
  ASSERT_TRUE(cli.Get("/zvtj.html", {{"Cookie", "zolvue_login=abc"}}));
  ASSERT_TRUE(cli.Get("/_demo/hits?path=/zvtj.html", {{"Cookie", "zolvue_login=abc"}}));

  // There is one entry for each request, in order, and a request without cookies is kept as an
  // empty string. Requests to the /_demo/ address leave no entry.
  EXPECT_EQ(site_.CookieHeaders("/zvrom/zvplay.html"), (std::vector<std::string>{"", "zolvue_login=abc; theme=dark"}));
  EXPECT_EQ(site_.CookieHeaders("/zvtj.html"), (std::vector<std::string>{"zolvue_login=abc"}));
  EXPECT_TRUE(site_.CookieHeaders("/never").empty());
  EXPECT_TRUE(site_.CookieHeaders("/_demo/hits").empty());

  auto res = get("/_demo/cookies?path=/zvrom/zvplay.html");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  // The empty entry is written as "(none)", so that it is still visible as a line.
  EXPECT_EQ(res->body, "(none)\nzolvue_login=abc; theme=dark\n");
  res = get("/_demo/cookies");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);

  res = get("/_demo/logins");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // Just the first request came without a login, so a single one was issued.
  ASSERT_EQ(site_.Logins().size(), 1u);
  EXPECT_EQ(res->body, site_.Logins().front() + "\n");
}

TEST_F(DemoSiteTest, LobbyReportsItsLoadAndTheServiceKeepsTheTime) {
  auto lobby = get("/zvrom/zvplay.html");
  ASSERT_TRUE(lobby);
  EXPECT_TRUE(contains(lobby->body, "fetch('/_demo/loaded?page=lobby'"));
  // The client fetches the page but runs no script, so nothing has been reported yet. Without a
  // page parameter this address lists the reports, with one it stores a report.
  EXPECT_TRUE(get("/_demo/loaded")->body.empty());

  // The two readings enclose the request. The stored time must lie between them, which works
  // because the service uses the same clock.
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
  // The lobby was fetched once, and the report sent on its behalf did not add a visit.
  EXPECT_EQ(site_.Hits("/zvrom/zvplay.html"), 1u);
}

TEST_F(DemoSiteTest, StartsOnceAndStopsTwice) {
  EXPECT_TRUE(site_.Running());
  // A running service refuses a second Start and keeps running.
  EXPECT_FALSE(site_.Start(0));
  site_.Stop();
  EXPECT_FALSE(site_.Running());
  site_.Stop();
  auto cli = client(500ms);
  EXPECT_FALSE(cli.Get("/"));
}

TEST(DemoSiteLifecycle, BusyPortFailsToStart) {
  DemoSite first;
  ASSERT_TRUE(first.Start(0));
  DemoSite second;
  EXPECT_FALSE(second.Start(first.Port()));
  // A failed start leaves the port at 0, so nobody is sent to the port that the first service
  // holds.
  EXPECT_EQ(second.Port(), 0);
  EXPECT_FALSE(second.Start(-1));
}

TEST(DemoSiteLifecycle, ComesBackOnTheSamePortAfterStop) {
  // Held by pointer so that it can be destroyed before the second service takes over its port.
  auto first = std::make_unique<DemoSite>();
  ASSERT_TRUE(first->Start(0));
  const int port = first->Port();
  {
    httplib::Client cli("127.0.0.1", port);
    auto res = cli.Get("/");  // leaves a closed connection behind on that port
    ASSERT_TRUE(res);
  }
  first->Stop();
  first.reset();

  DemoSite second;
  // The system may keep the closed connection on this port for a while. Starting must work in
  // spite of it, or a quick restart on a fixed port would fail.
  ASSERT_TRUE(second.Start(port));
  EXPECT_EQ(second.Port(), port);
  httplib::Client cli("127.0.0.1", port);
  auto res = cli.Get("/zvpcs.asp");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The new service begins with its own counters, so just this one request is counted.
  EXPECT_EQ(second.Hits("/zvpcs.asp"), 1u);
}

TEST(DemoSiteLifecycle, StopBeforeStartIsHarmless) {
  DemoSite site;
  site.Stop();
  EXPECT_FALSE(site.Running());
  // Stop is final even if the service never ran: a later Start is refused, so coming back takes a
  // new object, as in the test above.
  EXPECT_FALSE(site.Start(0));
}

}  // namespace
