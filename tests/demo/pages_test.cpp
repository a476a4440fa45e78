// The demo service's pages: the lobby, the categories, the players and the rest of the site.
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "demo_site_fixture.h"

using namespace std::chrono_literals;
using namespace zolvue::demo::testing;

namespace {

// One row of the table in the first test. The status must match exactly, while the text only has
// to occur somewhere in the body.
struct PageCase {
  std::string path;
  int status;
  std::string text;
};

// Rows with status 404 go through the same checks as the real pages, so an unknown path must also
// answer with HTML and the site's own not-found text, not with a bare status.
TEST_F(DemoSiteTest, EverySitePathAnswersWithItsPage) {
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
  // These rows come from the service's own category list, so a new category is covered without
  // touching the table. Looking for the name inside its heading tags keeps a mere link with that
  // name from passing.
  for (const auto& category : zolvue::demo::Categories()) {
    cases.push_back({"/zvrom/" + category.code + ".html", 200, "<h1>" + category.name + "</h1>"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = get(c.path);
    // The result is empty when the request itself failed, for example on a refused connection, and
    // using it below would then be invalid. A 404 is still a result and gets past this line.
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->get_header_value("Content-Type"), kHtml);
    EXPECT_TRUE(contains(res->body, c.text)) << res->body.substr(0, 300);
  }
}

TEST_F(DemoSiteTest, PagesShareTheStylesheetAndAreDocuments) {
  // Only the common frame of the document is compared here; the status is left unchecked, which
  // lets a path outside the site's pages stand in the same list.
  for (const char* path :
       {"/", "/zvrom/zvplay.html", "/zvrom/ty04.html", "/tv/index.asp", "/zvrom/ss.html", "/zvrom/sc.html", "/zvrom/play/107.html", "/zvdl.html", "/missing"}) {
    SCOPED_TRACE(path);
    auto res = get(path);
    ASSERT_TRUE(res);
    // Testing the start of the body, not just its content, means that even a blank line or a byte
    // order mark before the doctype fails.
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
    // The film is printed with the failure, and the loop goes on after it, so one run names every
    // film the lobby lacks.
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
    // Stopping here keeps an error page from producing a further failure for each film of the
    // category.
    ASSERT_EQ(res->status, 200);
    for (const auto& film : zolvue::demo::Catalogue()) {
      // Both sides are booleans, so the check works in two directions: a film of this category
      // must be linked, and a film of another must not be. Looking only for the expected films
      // would pass even if each listing showed the whole catalogue.
      EXPECT_EQ(contains(res->body, play_link(film.id)), film.category == category.code) << film.id;
    }
  }
}

TEST_F(DemoSiteTest, PlayerPageHasVideoFullscreenFavouriteAndNewWindows) {
  auto res = get("/zvrom/play/104.html");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const auto& body = res->body;
  // The tag is left open after "controls" because more attributes follow it, and with autoplay
  // switched on that word comes next.
  EXPECT_TRUE(contains(body, "<video id=\"player\" controls"));
  EXPECT_TRUE(contains(body, "src=\"/films/film.webm\""));
  EXPECT_TRUE(contains(body, "data-film=\"104\""));
  EXPECT_TRUE(contains(body, "document.getElementById('player').requestFullscreen()"));
  EXPECT_TRUE(contains(body, "href=\"/zvrom/detail/104.html\" target=\"_blank\""));
  EXPECT_TRUE(contains(body, "window.open('/zvrom/detail/104.html'"));
  EXPECT_TRUE(contains(body, "id=\"fav-toggle\" data-fav-id=\"104\""));
  EXPECT_TRUE(contains(body, "加入收藏"));
  EXPECT_TRUE(contains(body, "id=\"download-film\" href=\"/zvrom/download/zolvue-104.webm\""));
  EXPECT_TRUE(contains(body, "src=\"/static/zolvue.js\""));
}

TEST_F(DemoSiteTest, DownloadsAreAttachmentsOfTheDemoVideoUnderTheNameAskedFor) {
  // Kept as the reference that each download is compared with byte by byte.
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
    // The requested name reaches only the header. Even notes_2.txt carries the video's bytes and
    // its video type.
    EXPECT_EQ(res->body, video->body);
  }
  // The loop asked for this path once, so the count must be exactly one, which needs a service
  // whose counters start fresh for the test.
  EXPECT_EQ(site_.Hits("/zvrom/download/zolvue-101.webm"), 1u);

  // Each path breaks the naming rule in its own way: empty, leading dot, space, encoded slash,
  // non-ASCII bytes, parent directory, and 101 characters. The vector type is spelled out because
  // the last element is a std::string among literals, and a bare braced list of mixed types would
  // not compile.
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
  const auto size = get("/static/media/demo.webm")->body.size();
  // The hold has to be in place before the request starts, or the download could run to its end
  // unhindered.
  site_.HoldDownloads(true);
  // Atomic because the download's thread adds to it while the test's thread polls it.
  std::atomic<std::size_t> received{0};
  // The launch policy is needed: by default the task may be deferred until get(), and then no byte
  // would arrive during the polling. The 30s given to the client is longer than the 10s that
  // polling may take.
  auto download = std::async(std::launch::async, [&] {
    auto cli = client(30s);
    // Returning true asks for the next chunk; false would cancel the transfer. The chunks are only
    // counted, so the total is checked through the counter and not through the response body.
    return cli.Get("/zvrom/download/held.webm", [&](const char*, std::size_t length) {
      received += length;
      return true;
    });
  });
  // The deadline turns a server that sends too little into a failed check below instead of an
  // endless loop.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (received < size / 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  // Equality catches both a download that stalls early and one that runs on. Integer division
  // rounds down, so a file of 10,001 bytes would have to stop at 5,000.
  EXPECT_EQ(received.load(), size / 2);
  // A zero wait only asks for the state: timeout means that the task is still running, so the
  // request is open and not finished or broken off.
  EXPECT_EQ(download.wait_for(0s), std::future_status::timeout) << "the download did not wait";

  // Must come before get(), which would otherwise block on a transfer that is still being held.
  site_.HoldDownloads(false);
  auto res = download.get();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(received.load(), size);

  // The same through the control endpoint.
  EXPECT_EQ(get("/_demo/downloads?hold=1")->body, "hold=1\n");
  // Without a parameter the endpoint reports the current setting and leaves it alone, so the 1 set
  // just before is still there.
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
  EXPECT_GT(size, 10'000u);
  EXPECT_LT(size, 150'000u);
  ASSERT_GE(size, 4u);
  // The literal contains no zero byte, so building the string from it keeps all four bytes.
  EXPECT_EQ(full->body.substr(0, 4), std::string("\x1A\x45\xDF\xA3"));  // EBML header

  auto cli = client();
  auto part = cli.Get("/static/media/demo.webm", {{"Range", "bytes=100-199"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->get_header_value("Content-Type"), "video/webm");
  EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 100-199/" + std::to_string(size));
  // Both ends of a byte range are inclusive, so 100-199 is 100 bytes, starting at offset 100.
  EXPECT_EQ(part->body, full->body.substr(100, 100));

  // What a media element asks first.
  auto open = cli.Get("/static/media/demo.webm", {{"Range", "bytes=0-"}});
  ASSERT_TRUE(open);
  EXPECT_EQ(open->status, 206);
  // An open-ended range from 0 covers the whole file, yet the answer is still 206 and not 200.
  EXPECT_EQ(open->body.size(), size);
}

TEST_F(DemoSiteTest, PlayersPlayFilmsMadeAtBuildTimeInEachFormat) {
  struct Case {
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
    // An empty format adds no query at all, so the first row tests the default; "mp4" gives
    // "?format=mp4".
    auto page = get("/zvrom/play/101.html" + (c.format.empty() ? std::string() : "?format=" + c.format));
    ASSERT_TRUE(page);
    ASSERT_TRUE(contains(page->body, c.source));
    EXPECT_EQ(contains(page->body, "src=\"/static/hls/hls.min.js\""), c.format == "hls");
    // Finds where the address starts, whichever attribute holds it. In src="/films/film.webm" the
    // quote is at offset 4, so the address begins 5 characters after the match; with data-hls it
    // begins 10 after. The assertion above guarantees that there is a match.
    const auto at = page->body.find('"', page->body.find(c.source) + c.source.find('"')) + 1;
    const auto file = get(page->body.substr(at, page->body.find('"', at) - at));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->get_header_value("Content-Type"), c.type);
    EXPECT_EQ(file->get_header_value("Accept-Ranges"), "bytes");
    // An MP4 file begins with a four-byte box size, so "ftyp" stands at offset 4. Searching the
    // first 12 bytes covers this as well as the formats whose mark comes first.
    EXPECT_NE(file->body.substr(0, 12).find(c.start), std::string::npos);
    EXPECT_LT(file->body.size(), 2'000'000u) << "test films stay small";
  }
  // MP4 with its index first, so playback starts before the whole file is in.
  const auto mp4 = get("/films/film.mp4");
  ASSERT_TRUE(mp4);
  // A missing "moov" gives npos, the largest value, so that fails too.
  EXPECT_LT(mp4->body.find("moov"), mp4->body.find("mdat"));
  const auto hls = get("/static/hls/hls.min.js");
  ASSERT_TRUE(hls);
  EXPECT_EQ(hls->status, 200);
}

TEST_F(DemoSiteTest, TheServiceSetsWhatAPlayerWithoutAFormatPlaysAndWhetherItStartsByItself) {
  EXPECT_EQ(get("/_demo/player")->body, "format=webm autoplay=0 danmaku=0\n");
  // The spaces on both sides match only the bare attribute, not a name such as data-autoplay.
  EXPECT_FALSE(contains(get("/zvrom/play/101.html")->body, " autoplay "));
  EXPECT_EQ(get("/_demo/player?format=mp4&autoplay=1")->body, "format=mp4 autoplay=1 danmaku=0\n");
  const auto page = get("/zvrom/play/101.html");
  EXPECT_TRUE(contains(page->body, "<video id=\"player\" controls autoplay "));
  EXPECT_TRUE(contains(page->body, "src=\"/films/film.mp4\""));
  // A format asked for in the address still wins.
  EXPECT_TRUE(contains(get("/zvrom/play/101.html?format=webm")->body, "src=\"/films/film.webm\""));
}

// With comments, the film plays in ArtPlayer instead, the film's attributes on the player's box
// for zolvue.js to hand to the <video> it makes; without, the plain <video> is back.
TEST_F(DemoSiteTest, TheServiceSetsHowManyCommentsFlyOverAPlayersFilm) {
  EXPECT_EQ(get("/_demo/player?format=mp4&autoplay=1&danmaku=200")->body, "format=mp4 autoplay=1 danmaku=200\n");
  auto page = get("/zvrom/play/101.html")->body;
  EXPECT_TRUE(contains(page, "<div id=\"danmaku-player\" class=\"danmaku-player\" data-comments=\"200\" data-film=\"101\""));
  EXPECT_TRUE(contains(page, "data-autoplay=\"1\" data-src=\"/films/film.mp4\""));
  EXPECT_FALSE(contains(page, "<video"));
  for (const char* script : {"/static/danmaku/artplayer.js", "/static/danmaku/artplayer-plugin-danmuku.js"}) {
    EXPECT_TRUE(contains(page, std::string("<script src=\"") + script + "\"></script>")) << script;
    EXPECT_EQ(get(script)->status, 200) << script;
  }
  EXPECT_TRUE(contains(get("/static/zolvue.js")->body, "artplayerPluginDanmuku"));
  // Out of range is held to the range; 0 is the plain player.
  EXPECT_EQ(get("/_demo/player?danmaku=-5")->body, "format=mp4 autoplay=1 danmaku=0\n");
  page = get("/zvrom/play/101.html")->body;
  EXPECT_TRUE(contains(page, "<video id=\"player\" controls autoplay "));
  // The word also occurs in the script paths, so this shows that the scripts are gone along with
  // the box.
  EXPECT_FALSE(contains(page, "danmaku"));
}

TEST_F(DemoSiteTest, ThePlayerReportsItsFilmAndTheServiceKeepsEveryReport) {
  const auto js = get("/static/zolvue.js");
  ASSERT_TRUE(js);
  EXPECT_TRUE(contains(js->body, "getVideoPlaybackQuality"));
  EXPECT_TRUE(contains(js->body, "/_demo/playback?"));

  ASSERT_EQ(get("/_demo/playback?film=101&event=play&paused=0&time=1.500&decoded=45&dropped=2&stalls=1")->status, 204);
  ASSERT_EQ(get("/_demo/playback?film=101&event=pause&paused=1&time=2.000&decoded=60&dropped=2&stalls=1")->status, 204);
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
  // The time is listed with six decimals, so 1.500 becomes 1.500000, and paused=0 becomes
  // "playing". The last three numbers are decoded, dropped and stalls. What precedes the film on
  // the line is left unchecked.
  EXPECT_TRUE(contains(listed->body, " 101 play playing 1.500000 45 2 1\n"));
  EXPECT_TRUE(contains(listed->body, " 101 pause paused 2.000000 60 2 1\n"));
}

}  // namespace
