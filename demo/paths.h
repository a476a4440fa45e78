// Every path the demo site answers or links to, named once: the router looks requests up by
// these and the pages link with them, so the two cannot drift apart.
#pragma once

#include <string_view>

namespace zolvue::demo::paths {

// Pages.
inline constexpr std::string_view kHome = "/";
inline constexpr std::string_view kLobby = "/zvrom/zvplay.html";
inline constexpr std::string_view kSearch = "/zvrom/ss.html";
inline constexpr std::string_view kFavourites = "/zvrom/sc.html";
inline constexpr std::string_view kTelevision = "/tv/index.asp";
inline constexpr std::string_view kVersion = "/zvpcs.asp";
inline constexpr std::string_view kStatistics = "/zvtj.html";
// The page offering the newer client, not a film's download.
inline constexpr std::string_view kNewClient = "/zvdl.html";

// Pages whose path carries what they show: a film id ("/zvrom/play/101.html"), a listing's
// code ("/zvrom/ty01.html"), a download's name or a misbehaving page's name. The longest
// prefix a path starts with decides, so the listings' short one catches only what is left.
inline constexpr std::string_view kPlayerPrefix = "/zvrom/play/";
inline constexpr std::string_view kDetailPrefix = "/zvrom/detail/";
inline constexpr std::string_view kListingPrefix = "/zvrom/";
inline constexpr std::string_view kFilmDownloadPrefix = "/zvrom/download/";
inline constexpr std::string_view kHostilePrefix = "/hostile/";
inline constexpr std::string_view kPageSuffix = ".html";
// A file whose name hides its real ending; exact, so it wins over kHostilePrefix.
inline constexpr std::string_view kBidiName = "/hostile/bidi-name";

// Files served from directories.
inline constexpr std::string_view kStaticPrefix = "/static/";
inline constexpr std::string_view kFilmsPrefix = "/films/";
inline constexpr std::string_view kStylesheet = "/static/zolvue.css";
inline constexpr std::string_view kScript = "/static/zolvue.js";
inline constexpr std::string_view kVideo = "/static/media/demo.webm";
inline constexpr std::string_view kHlsScript = "/static/hls/hls.min.js";
inline constexpr std::string_view kDanmakuPlayerScript = "/static/danmaku/artplayer.js";
inline constexpr std::string_view kDanmakuScript = "/static/danmaku/artplayer-plugin-danmuku.js";
inline constexpr std::string_view kFrameworkScript = "/static/vue/vue.global.prod.js";
inline constexpr std::string_view kCatalogueScript = "/static/catalogue.js";
// The hostile pages' scripts, NAME.js.
inline constexpr std::string_view kHostileScripts = "/static/hostile/";
// Made at build time (demo/CMakeLists.txt).
inline constexpr std::string_view kFilmWebm = "/films/film.webm";
inline constexpr std::string_view kFilmMp4 = "/films/film.mp4";
inline constexpr std::string_view kFilmHls = "/films/hls/film.m3u8";
inline constexpr std::string_view kFilmPoster = "/films/poster.png";

// The control API for tests; its requests are not counted.
inline constexpr std::string_view kControlPrefix = "/_demo/";
inline constexpr std::string_view kControlHits = "/_demo/hits";
inline constexpr std::string_view kControlCookies = "/_demo/cookies";
inline constexpr std::string_view kControlLogins = "/_demo/logins";
inline constexpr std::string_view kControlDownloads = "/_demo/downloads";
inline constexpr std::string_view kControlRedirect = "/_demo/redirect";
inline constexpr std::string_view kControlLoaded = "/_demo/loaded";
inline constexpr std::string_view kControlPlayer = "/_demo/player";
inline constexpr std::string_view kControlPlayback = "/_demo/playback";
inline constexpr std::string_view kControlState = "/_demo/state";
inline constexpr std::string_view kControlLobby = "/_demo/lobby";

}  // namespace zolvue::demo::paths
