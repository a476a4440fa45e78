/*
 * Builds the demo site's documents by appending to strings. Most page functions assemble a
 * fragment for the main element and hand it to Layout, which adds the head, navigation, footer and
 * site script; the statistics page, most of the version bodies and the hostile pages write their
 * own document instead. Layout escapes the title but inserts the fragment as it stands, so
 * catalogue text and visitor input must pass through HtmlEscape while the fragment is built. Films
 * and categories come from the catalogue functions, links from the path constants, and nothing is
 * kept between calls.
 */
#include "pages.h"

#include "paths.h"

#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

namespace zolvue::demo::pages {

namespace {

// Appended to markup unescaped, so it must hold no HTML special characters. Layout also compares
// titles with it.
constexpr std::string_view kSiteName = "左悦影视";

// The navigation entry that Layout marks as active. None marks no entry and is what details, the
// client download and the notice pages pass.
enum class Nav { None, Home, Lobby, Television, Search, Favourites };

// Gives the plain name, so callers escape it for the place they put it. A film whose category code
// is unknown yields an empty string rather than an error.
std::string CategoryName(const Film& film) {
  const Category* category = FindCategory(film.category);
  return category ? category->name : std::string();
}

// First UTF-8 character of a title, drawn large on its poster.
std::string FirstCharacter(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  std::size_t length = 1;
  // UTF-8 continuation bytes have the form 10xxxxxx, so the loop extends the length until the next
  // lead byte or the end. For "左悦", whose first character is E5 B7 A6, length goes 1, 2, 3 and
  // stops at the lead byte of the second character. Cutting at one byte would leave invalid UTF-8
  // in the poster.
  while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    ++length;
  }
  return std::string(text.substr(0, length));
}

// Both href and label go in raw: a label taken from the catalogue must be escaped by the caller,
// as CategoryBar does.
std::string NavLink(std::string_view href, std::string_view label, bool active) {
  std::string out = "<a href=\"";
  out += href;
  out += active ? "\" class=\"active\">" : "\">";
  out += label;
  out += "</a>";
  return out;
}

// The title is plain text and is escaped here; a caller that escaped it first would show "&amp;"
// as literal text in the browser tab. The main argument is finished markup and is not touched.
std::string Layout(std::string_view title, Nav active, const std::string& main) {
  std::string out;
  // The extra 2048 bytes are room for the surrounding frame. This only saves reallocations; a
  // longer result still grows as needed.
  out.reserve(main.size() + 2048);
  out += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  out += HtmlEscape(title);
  // The home page passes the site name itself as its title and shows it once; other titles get it
  // as a suffix, such as "影片大厅 - 左悦影视".
  if (title != kSiteName) {
    out += " - ";
    out += kSiteName;
  }
  out += "</title>\n<link rel=\"stylesheet\" href=\"";
  out += paths::kStylesheet;
  out += "\">\n</head>\n<body>\n<header class=\"topbar\">\n<a class=\"brand\" href=\"";
  out += paths::kHome;
  out += "\"><span class=\"brand-mark\">▶</span>";
  out += kSiteName;
  out += "</a>\n<nav class=\"mainnav\">";
  out += NavLink(paths::kHome, "首页", active == Nav::Home);
  out += NavLink(paths::kLobby, "影片大厅", active == Nav::Lobby);
  out += NavLink(paths::kTelevision, "电视直播", active == Nav::Television);
  out += NavLink(paths::kSearch, "影片搜索", active == Nav::Search);
  out += NavLink(paths::kFavourites, "我的收藏", active == Nav::Favourites);
  out += "</nav>\n</header>\n<main>\n";
  out += main;
  out += "\n</main>\n<footer class=\"footer\">© ";
  out += kSiteName;
  out += " · 本地演示站点，影片均为测试内容</footer>\n<script src=\"";
  // The site script comes last in the body, after everything in main. Scripts that a page puts
  // into its own fragment have therefore already run when it starts, which Player relies on for
  // its player libraries.
  out += paths::kScript;
  out += "\"></script>\n</body>\n</html>\n";
  return out;
}

// Draws the poster as inline SVG from the film's id, title and year, so no image file is needed.
// The class only changes how the stylesheet treats it; the drawing keeps its 120 by 170 coordinate
// system.
std::string Poster(const Film& film, std::string_view cssClass = "poster") {
  // The colour is derived from the id, so a film looks the same on each page. Id 101 gives 4747 %
  // 360 = 67 and id 102 gives 114: neighbouring ids land 47 degrees apart. As 47 and 360 share no
  // factor, hues repeat only after 360 consecutive ids.
  const int hue = (film.id * 47) % 360;
  // The second remainder keeps the hue within 0 to 359: a first hue of 340 gives 30.
  const int hue2 = (hue + 50) % 360;
  // Element ids are shared by the whole HTML document, even across separate inline SVGs. With one
  // fixed id, the posters in a grid would all refer to the same gradient, so the film id is part
  // of it, as in "pg101".
  const std::string gradient = "pg" + std::to_string(film.id);
  std::string out = "<svg class=\"";
  out += cssClass;
  out += "\" viewBox=\"0 0 120 170\" role=\"img\" aria-label=\"";
  out += HtmlEscape(film.title);
  out += "\"><defs><linearGradient id=\"" + gradient + "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">";
  out += "<stop offset=\"0\" stop-color=\"hsl(" + std::to_string(hue) + ",65%,45%)\"/>";
  out += "<stop offset=\"1\" stop-color=\"hsl(" + std::to_string(hue2) + ",55%,13%)\"/>";
  out += "</linearGradient></defs>";
  out += "<rect width=\"120\" height=\"170\" fill=\"url(#" + gradient + ")\"/>";
  out += "<circle cx=\"100\" cy=\"22\" r=\"40\" fill=\"rgba(255,255,255,0.07)\"/>";
  out += "<circle cx=\"14\" cy=\"160\" r=\"30\" fill=\"rgba(0,0,0,0.18)\"/>";
  out +=
      "<text x=\"60\" y=\"102\" text-anchor=\"middle\" font-size=\"60\" font-weight=\"700\" "
      "fill=\"rgba(255,255,255,0.92)\">";
  out += HtmlEscape(FirstCharacter(film.title));
  out +=
      "</text><text x=\"60\" y=\"154\" text-anchor=\"middle\" font-size=\"12\" "
      "letter-spacing=\"2\" fill=\"rgba(255,255,255,0.7)\">";
  out += std::to_string(film.year);
  out += "</text></svg>";
  return out;
}

std::string FilmCard(const Film& film) {
  std::string out = "<a class=\"card\" href=\"" + PlayerPath(film) + "\">";
  out += Poster(film);
  out += "<span class=\"card-title\">" + HtmlEscape(film.title) + "</span>";
  out += "<span class=\"card-meta\">" + std::to_string(film.year) + " · " + HtmlEscape(CategoryName(film)) + "</span></a>\n";
  return out;
}

// Accepts a range of films, such as the catalogue, or of pointers to films, such as a filtered
// selection, which avoids copying films. Pointers must not be null. An empty range gives an empty
// grid element.
template <typename Films>
std::string FilmGrid(const Films& films) {
  std::string out = "<div class=\"grid\">\n";
  for (const auto& entry : films) {
    // decay_t strips the reference and const that the loop variable adds, leaving the bare element
    // type to test. The choice has to be made by if constexpr: the branch not taken is discarded,
    // whereas with a plain if both would have to compile for each element type.
    if constexpr (std::is_pointer_v<std::decay_t<decltype(entry)>>) {
      out += FilmCard(*entry);
    } else {
      out += FilmCard(entry);
    }
  }
  out += "</div>";
  return out;
}

// An empty code marks the "全部" link, which is how both lobby variants call it. Listing passes its
// own code, and the category with an equal code is marked instead.
std::string CategoryBar(std::string_view activeCode) {
  std::string out = "<nav class=\"chips\" aria-label=\"影片分类\">";
  out += NavLink(paths::kLobby, "全部", activeCode.empty());
  for (const auto& category : Categories()) {
    out += NavLink(ListingPath(category), HtmlEscape(category.name), category.code == activeCode);
  }
  out += "</nav>\n";
  return out;
}

// The form is sent with GET, so the text typed ends up as the q parameter of the search path. The
// previous query is put back into the field; escaping its quotes keeps it inside the value
// attribute.
std::string SearchForm(std::string_view query) {
  std::string out = "<form class=\"search\" action=\"";
  out += paths::kSearch;
  out +=
      "\" method=\"get\" role=\"search\">"
      "<input type=\"search\" name=\"q\" placeholder=\"输入片名或关键字\" value=\"";
  out += HtmlEscape(query);
  out += "\" autofocus><button type=\"submit\" class=\"btn primary\">搜索</button></form>\n";
  return out;
}

// The three texts are treated differently: title is passed on plain because Layout escapes it,
// heading is escaped here, and text is taken as markup, so its caller must escape whatever it did
// not write itself.
std::string InfoPage(std::string_view title, std::string_view heading, std::string_view text) {
  std::string main = "<section class=\"notice\"><h1>";
  main += HtmlEscape(heading);
  main += "</h1><p>";
  main += text;  // callers pass markup they built themselves
  main += "</p><p><a class=\"btn primary\" href=\"";
  main += paths::kHome;
  main += "\">返回首页</a> <a class=\"btn\" href=\"";
  main += paths::kLobby;
  main += "\">影片大厅</a></p></section>";
  return Layout(title, Nav::None, main);
}

}  // namespace

// Works byte by byte, which suits UTF-8 because the bytes of multi-byte characters are all 0x80 or
// above and match no case. Both kinds of quote are replaced, so the result fits in element text
// and in quoted attributes. A single pass turns "a<b&c" into "a&lt;b&amp;c"; escaping the result
// again would turn its ampersands into "&amp;" once more.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The views are converted to std::string first because operator+ does not join a string with a
// string_view. Only constants and digits go in, which is why callers place the result in an href
// without escaping.
std::string PlayerPath(const Film& film) { return std::string(paths::kPlayerPrefix) + std::to_string(film.id) + std::string(paths::kPageSuffix); }

std::string DetailPath(const Film& film) { return std::string(paths::kDetailPrefix) + std::to_string(film.id) + std::string(paths::kPageSuffix); }

// The ending is fixed whatever format the player uses: film 101 gives
// "/zvrom/download/zolvue-101.webm".
std::string DownloadPath(const Film& film) { return std::string(paths::kFilmDownloadPrefix) + "zolvue-" + std::to_string(film.id) + ".webm"; }

// The category code becomes part of the path as it is, and callers put the path into attributes
// unescaped, so codes must consist of plain path characters.
std::string ListingPath(const Category& category) { return std::string(paths::kListingPrefix) + category.code + std::string(paths::kPageSuffix); }

std::string Home() {
  std::string main = "<section class=\"hero\"><h1>欢迎来到";
  main += kSiteName;
  main +=
      "</h1><p>海量影片，随点随看。电影、剧集、动漫、综艺与音乐，尽在左悦。</p>"
      "<p class=\"hero-actions\"><a class=\"btn primary big\" href=\"";
  main += paths::kLobby;
  main += "\">进入影片大厅</a> <a class=\"btn big\" href=\"";
  main += paths::kNewClient;
  main += "\">下载新版客户端</a></p></section>\n<section><h2>今日推荐</h2>\n";
  const auto& films = Catalogue();
  std::vector<const Film*> picks;
  // Takes each fifth film until there are six: indices 0, 5, 10, 15, 20 and 25. A catalogue of 12
  // films yields only 0, 5 and 10, and an empty one yields none, because the size is tested before
  // each access.
  for (std::size_t i = 0; i < films.size() && picks.size() < 6; i += 5) {
    picks.push_back(&films[i]);
  }
  main += FilmGrid(picks);
  main += "</section>\n<section class=\"tiles\">";
  main += "<a class=\"tile\" href=\"" + std::string(paths::kTelevision) + "\"><b>电视直播</b><span>多个频道实时播放</span></a>";
  main += "<a class=\"tile\" href=\"" + std::string(paths::kSearch) + "\"><b>影片搜索</b><span>按片名或关键字查找</span></a>";
  main += "<a class=\"tile\" href=\"" + std::string(paths::kFavourites) + "\"><b>我的收藏</b><span>收藏的影片随时回看</span></a>";
  main += "</section>";
  return Layout(kSiteName, Nav::Home, main);
}

std::string Lobby() {
  std::string main = "<h1>影片大厅</h1>\n";
  main += CategoryBar({});
  main += FilmGrid(Catalogue());
  // Tells the service when the page has loaded, so that any client showing the lobby can be
  // timed by the same clock.
  main += "<script>addEventListener('load', function () { fetch('";
  // With no-store each load sends a request to the service instead of possibly being answered from
  // the browser's cache. The empty catch keeps a failed report from surfacing as an unhandled
  // rejection on the page.
  main += paths::kControlLoaded;
  main += "?page=lobby', {cache: 'no-store'}).catch(function () {}); });</script>\n";
  return Layout("影片大厅", Nav::Lobby, main);
}

// A JSON string of `text` that can stand inside a script element: '<' is escaped too, so nothing
// in it can end the element.
std::string JsonInScript(std::string_view text) {
  // The surrounding quotes are part of the result, so callers add none. The text must be plain,
  // not HTML-escaped: entities are not decoded inside a script element and would show up in the
  // data.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '<') {
      // A JSON parser turns this escape back into '<', so the page's script still sees the
      // original text.
      out += "\\u003c";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // JSON forbids raw control characters in strings, so a line break in a description becomes a
      // space. The cast in the condition matters where char is signed: bytes of UTF-8 characters
      // would be negative there, compare below 0x20 and be replaced by spaces.
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Unlike Lobby, this sends the films as JSON and leaves an empty container for the cards. The type
// application/json stops the browser from running the data as a script.
std::string CatalogueLobby() {
  std::string films = "[";
  for (const auto& film : Catalogue()) {
    // A size of 1 means that only the opening bracket is there, so the comma goes before the
    // second and later films and an empty catalogue gives "[]".
    if (films.size() > 1) films += ",";
    films += "{\"id\":" + std::to_string(film.id) + ",\"title\":" + JsonInScript(film.title) + ",\"year\":" + std::to_string(film.year) +
             ",\"category\":" + JsonInScript(CategoryName(film)) + ",\"description\":" + JsonInScript(film.description) +
             ",\"path\":" + JsonInScript(PlayerPath(film)) + "}";
  }
  films += "]";
  std::string main = "<h1>影片大厅</h1>\n";
  main += CategoryBar({});
  main += "<div id=\"catalogue\"></div>\n<script type=\"application/json\" id=\"catalogue-films\">" + films + "</script>\n";
  // Plain script elements run in document order, so the container and the data already exist and
  // the framework is loaded before the catalogue script starts.
  main += "<script src=\"" + std::string(paths::kFrameworkScript) + "\"></script>\n<script src=\"" + std::string(paths::kCatalogueScript) + "\"></script>\n";
  main += "<script>addEventListener('load', function () { fetch('";
  main += paths::kControlLoaded;
  main += "?page=lobby', {cache: 'no-store'}).catch(function () {}); });</script>\n";
  return Layout("影片大厅", Nav::Lobby, main);
}

std::string Listing(const Category& category) {
  std::vector<const Film*> films;
  for (const auto& film : Catalogue()) {
    if (film.category == category.code) {
      // These pointers are used after the loop has ended, so they depend on Catalogue() giving
      // access to lasting films and not to a temporary copy. Player collects its related films in
      // the same way.
      films.push_back(&film);
    }
  }
  std::string main = "<h1>" + HtmlEscape(category.name) + "</h1>\n";
  main += CategoryBar(category.code);
  main += "<p class=\"count\">共 " + std::to_string(films.size()) + " 部影片</p>\n";
  main += FilmGrid(films);
  return Layout(category.name, Nav::Lobby, main);
}

// Any format other than "mp4" or "hls", including the empty default, plays the WebM file. The
// source depends on the format alone, so different films play the same file, while title, poster
// card and description differ.
std::string Player(const Film& film, std::string_view format, bool autoplay, int danmaku) {
  const Category* category = FindCategory(film.category);
  const std::string id = std::to_string(film.id);
  // Escaped once for the several attributes and texts below. Layout gets the plain film.title at
  // the end, since it does its own escaping.
  const std::string title = HtmlEscape(film.title);
  const std::string catName = HtmlEscape(CategoryName(film));

  std::string main = "<nav class=\"crumbs\"><a href=\"";
  main += paths::kLobby;
  main += "\">影片大厅</a> › ";
  // A film with an unknown category has no listing to link to, so that step of the breadcrumb is
  // left out.
  if (category) {
    main += "<a href=\"" + ListingPath(*category) + "\">" + catName + "</a> › ";
  }
  main += title + "</nav>\n<section class=\"player\">\n";
  // zolvue.js reports the film's playback to the service and names it to the browser's media
  // session; an HLS film is handed to hls.js there.
  const std::string_view source = format == "mp4" ? paths::kFilmMp4 : format == "hls" ? paths::kFilmHls : paths::kFilmWebm;
  // The leading and trailing spaces are needed: the string is placed directly between other
  // attributes in both branches below.
  const std::string filmData = " data-film=\"" + id + "\" data-title=\"" + title + "\" data-artwork=\"" + std::string(paths::kFilmPoster) + "\" ";
  // Zero or a negative count selects the plain video element. Both branches end by opening the
  // actions element, which is closed once after the buttons, so a change to one branch must keep
  // that balance.
  if (danmaku > 0) {
    // zolvue.js makes the player here, and the <video> inside it takes these attributes.
    main += "<div id=\"danmaku-player\" class=\"danmaku-player\" data-comments=\"" + std::to_string(danmaku) + "\"" + filmData;
    main += autoplay ? "data-autoplay=\"1\" " : "";
    main += format == "hls" ? "data-hls=\"" : "data-src=\"";
    main += source;
    main += "\"></div>\n<script src=\"" + std::string(paths::kDanmakuPlayerScript) + "\"></script>\n<script src=\"" + std::string(paths::kDanmakuScript) +
            "\"></script>\n<div class=\"actions\">";
  } else {
    // Without autoplay, preload="metadata" suggests to the browser to fetch only things like
    // length and dimensions until the visitor presses play.
    main += autoplay ? "<video id=\"player\" controls autoplay" : "<video id=\"player\" controls preload=\"metadata\"";
    main += " playsinline" + filmData;
    // For HLS the address goes into a data attribute instead of src, so that the browser does not
    // try to load the playlist itself before the script has taken over.
    main += format == "hls" ? "data-hls=\"" : "src=\"";
    main += source;
    main += "\"></video>\n<div class=\"actions\">";
  }
  // Inline handlers: these are what the client's full-screen and new-window
  // handling get exercised with, so they stay visible in the page source.
  main +=
      "<button type=\"button\" class=\"btn primary\" id=\"fullscreen\" "
      "onclick=\"document.getElementById('player').requestFullscreen()\">全屏播放</button>";
  main += "<button type=\"button\" class=\"btn\" id=\"fav-toggle\" data-fav-id=\"" + id + "\" data-fav-title=\"" + title + "\" data-fav-year=\"" +
          std::to_string(film.year) + "\" data-fav-category=\"" + catName + "\">加入收藏</button>";
  main += "<a class=\"btn\" id=\"detail-link\" href=\"" + DetailPath(film) + "\" target=\"_blank\">影片详情</a>";
  // The path sits inside a single-quoted script string within a double-quoted attribute. That
  // works because DetailPath contains neither kind of quote. The fixed window name makes a second
  // click reuse the window that is already open.
  main += "<button type=\"button\" class=\"btn\" id=\"popup\" onclick=\"window.open('" + DetailPath(film) +
          "', 'zolvue_detail', 'width=560,height=480')\">弹出简介</button>";
  main += "<a class=\"btn\" id=\"download-film\" href=\"" + DownloadPath(film) + "\">下载本片</a>";
  main += "</div>\n</section>\n<section class=\"about\"><h1>" + title + "</h1><p class=\"meta\">" + std::to_string(film.year) + " · " + catName + "</p><p>" +
          HtmlEscape(film.description) + "</p></section>\n";

  std::vector<const Film*> related;
  for (const auto& other : Catalogue()) {
    // The film itself is excluded by id. If no other film shares its category, the section is
    // dropped entirely, heading included.
    if (other.category == film.category && other.id != film.id) {
      related.push_back(&other);
    }
  }
  if (!related.empty()) {
    main += "<section><h2>同类影片</h2>\n" + FilmGrid(related) + "</section>";
  }
  if (format == "hls") {
    // Placed at the end of the fragment, and so ahead of the site script that Layout appends,
    // which needs the library when it attaches the stream.
    main += "<script src=\"" + std::string(paths::kHlsScript) + "\"></script>\n";
  }
  return Layout(film.title, Nav::Lobby, main);
}

std::string Detail(const Film& film) {
  std::string main = "<article class=\"detail\">";
  main += Poster(film, "poster big");
  main += "<div><h1>" + HtmlEscape(film.title) + "</h1>";
  main += "<dl><dt>年份</dt><dd>" + std::to_string(film.year) + "</dd><dt>类型</dt><dd>" + HtmlEscape(CategoryName(film)) + "</dd><dt>编号</dt><dd>ZV" +
          std::to_string(film.id) + "</dd></dl>";
  main += "<p>" + HtmlEscape(film.description) + "</p>";
  main += "<p><a class=\"btn primary\" href=\"" + PlayerPath(film) + "\">立即播放</a> <a class=\"btn\" href=\"";
  main += paths::kLobby;
  main += "\">影片大厅</a></p></div></article>";
  return Layout(film.title + " 影片详情", Nav::None, main);
}

std::string Television() {
  struct Channel {
    std::string_view name;
    std::string_view note;
    std::string_view filter;
  };
  // The texts are inserted without escaping, so entries must stay free of HTML special characters.
  // The filter is a CSS filter value handed to the page as data; the channels share one video and
  // differ by this filter.
  static constexpr Channel channels[] = {
      {"左悦综合", "新闻资讯与精选节目", "none"},
      {"左悦电影", "全天候经典影片轮播", "sepia(0.6)"},
      {"左悦少儿", "动画与亲子节目", "hue-rotate(90deg) saturate(1.4)"},
      {"左悦音乐", "MTV 与现场演出", "hue-rotate(220deg)"},
      {"左悦纪实", "自然与人文纪录片", "grayscale(1)"},
  };
  std::string main =
      "<h1>电视直播</h1>\n<section class=\"tv\">\n<div class=\"tv-screen\">"
      "<div class=\"tv-badge\"><span class=\"live\">直播</span> <span id=\"tv-name\">";
  // The first channel's name is shown from the start, matching the button marked active for number
  // 1 below. The two have to change together.
  main += channels[0].name;
  // Browsers commonly refuse to start a video by itself unless it is muted.
  main += "</span></div><video id=\"tv\" controls autoplay muted loop playsinline src=\"";
  main += paths::kVideo;
  main += "\"></video></div>\n<ol class=\"channels\">";
  int number = 1;
  for (const auto& channel : channels) {
    main += "<li><button type=\"button\" class=\"channel";
    main += number == 1 ? " active" : "";
    main += "\" data-channel=\"";
    main += channel.name;
    main += "\" data-filter=\"";
    main += channel.filter;
    main += "\"><b>" + std::to_string(number) + "</b> ";
    main += channel.name;
    main += "<small>";
    main += channel.note;
    main += "</small></button></li>";
    ++number;
  }
  main += "</ol>\n</section>";
  return Layout("电视直播", Nav::Television, main);
}

std::string Search(std::string_view query) {
  std::string main = "<h1>影片搜索</h1>\n" + SearchForm(query);
  // An empty query shows the hint and skips the search, so opening the page without a query does
  // not look like a search without results.
  if (query.empty()) {
    main += "<p class=\"hint\">可按片名或简介搜索，例如：快递、机器人、DJ。</p>";
  } else {
    const auto found = SearchFilms(query);
    // Only the copy shown on the page is escaped. SearchFilms gets the raw query, otherwise a
    // search for "&" would look for "&amp;".
    const std::string echoed = HtmlEscape(query);
    if (found.empty()) {
      main += "<p class=\"empty\" id=\"result-count\">没有找到与“" + echoed + "”相关的影片。</p>";
    } else {
      main += "<p class=\"count\" id=\"result-count\">找到 " + std::to_string(found.size()) + " 部与“" + echoed + "”相关的影片</p>\n";
      main += FilmGrid(found);
    }
  }
  return Layout("影片搜索", Nav::Search, main);
}

// The markup is the same for each visitor, as the favourites live in the browser. The empty
// message and the clear button start hidden, so neither is shown before the script has looked at
// the stored list.
std::string Favourites() {
  std::string main =
      "<h1>我的收藏</h1>\n"
      "<p class=\"hint\">收藏保存在本机浏览器中，重新打开客户端后依然保留。</p>\n"
      "<div id=\"fav-list\" class=\"grid\"></div>\n"
      "<p id=\"fav-empty\" class=\"empty\" hidden>还没有收藏的影片。在播放页点“加入收藏”即可收藏。</p>\n"
      "<p><button type=\"button\" class=\"btn\" id=\"fav-clear\" hidden>清空收藏</button></p>";
  return Layout("我的收藏", Nav::Favourites, main);
}

std::string Statistics() {
  return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>左悦统计</title></head>"
         "<body><p>感谢使用左悦客户端。</p></body></html>\n";
}

std::string Download() {
  // The button leads to the client page's own path plus a fragment. A browser does not send the
  // fragment to the server, so following it from that page only moves within the page.
  std::string main =
      "<section class=\"notice\"><h1>左悦客户端 1.2 新版发布</h1>"
      "<p>新版本已经可以下载。请下载并安装新版客户端后继续观看。</p>"
      "<ul class=\"features\"><li>播放更流畅，支持更多视频格式</li>"
      "<li>全新的收藏与观看记录</li><li>修复了若干已知问题</li></ul>"
      "<p><a class=\"btn primary big\" id=\"download\" href=\"" +
      std::string(paths::kNewClient) +
      "#zolvue-1.2\">"
      "下载左悦客户端 1.2</a></p>"
      "<p class=\"hint\">演示站点：此链接不提供真实的安装文件。</p></section>";
  return Layout("下载新版客户端", Nav::None, main);
}

std::string NotFound(std::string_view path) {
  // The path comes from the request and InfoPage takes this text as markup, so it has to be
  // escaped here.
  std::string text = "您访问的页面 <code>" + HtmlEscape(path) + "</code> 不存在，可能已被删除或地址有误。";
  return InfoPage("页面不存在", "404 · 页面不存在", text);
}

// Produces only the body; the number is displayed and nothing here sets a response status.
std::string ServerError(int status) {
  std::string text = "服务器暂时无法处理您的请求（错误代码 " + std::to_string(status) + "），请稍后再试。";
  return InfoPage("服务器错误", "服务器开小差了", text);
}

// No doctype or charset is written, because anything ahead of the title would break the exact
// beginning that the client looks for. The marker is inserted unescaped.
std::string VersionMarkerPage(std::string_view marker) {
  std::string out = "<html><head><title>";
  out += marker;
  out += "</title></head><body><p>左悦客户端版本服务。</p><p>";
  // Only the marker "qorvav11" reports 1.1 as current; any other value produces the notice about
  // 1.2 with a link to the client page.
  out += marker == "qorvav11" ? std::string("当前版本：1.1") : "最新版本：1.2，请前往 <a href=\"" + std::string(paths::kNewClient) + "\">下载页面</a> 更新。";
  out += "</p></body></html>";
  return out;
}

// Plays the part of a network's login page that answers in place of the service. It begins with a
// doctype and has another title, so it does not match the marker.
std::string VersionForeign() {
  return "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>路由器登录</title>"
         "<style>body{font-family:sans-serif;background:#eef1f5;color:#222}"
         "form{width:300px;margin:12vh auto;padding:24px;background:#fff;border-radius:8px}"
         "input,button{display:block;width:100%;margin:8px 0;padding:8px;box-sizing:border-box}</style>"
         "</head><body><form method=\"post\" action=\"/login.cgi\"><h2>无线路由器管理</h2>"
         "<p>请先登录后再访问互联网。</p>"
         "<input name=\"user\" placeholder=\"用户名\"><input name=\"pass\" type=\"password\" placeholder=\"密码\">"
         "<button type=\"submit\">登录</button></form></body></html>\n";
}

std::string VersionError() { return ServerError(500); }

std::string VersionPlainText() { return "左悦版本服务正在维护，请稍后再试。\nZolvue version service is under maintenance.\n"; }

std::string VersionWithMeta() {
  std::string page = VersionMarkerPage("qorvav11");
  // The offset is 12, the length of "<html><head>", so the meta element lands directly before the
  // title. This depends on VersionMarkerPage starting with exactly those two tags.
  page.insert(std::string_view("<html><head>").size(), "<meta charset=\"utf-8\">");
  return page;
}

// The inner markup has no quotes or backslashes, so it needs no JSON escaping. The body starts
// with a brace, so the marker is present but not at the beginning.
std::string VersionJson() { return "{\"page\":\"<html><head><title>qorvav11</title></head></html>\",\"version\":\"1.1\"}\n"; }

std::string VersionImage() {
  static constexpr unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a',  1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0x21, 0xf9, 4,
                                          1,   0,   0,   0,   0,   0x2c, 0, 0, 0, 0, 1,    0, 1, 0, 0, 2, 2,    0x44, 1,    0,    0x3b};
  // The length is passed explicitly because the data contains zero bytes: reading it as a C string
  // would stop after 7 of its 43 bytes.
  return std::string(reinterpret_cast<const char*>(gif), sizeof gif);
}

// Leaves a comment open that VersionLogTail closes, so the parts must be joined as head, lines,
// tail. Text placed between them must not contain "-->", which would end the comment early.
std::string VersionLogHead() { return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>版本服务日志</title></head><body><!--\n"; }

std::string VersionLogTail() { return "--></body></html>\n"; }

// Returns a view of a literal, which stays valid for the whole run, so it can be repeated many
// times without building a string for each line. The line brings its own line break.
std::string_view VersionLogLine() { return "2024-05-01 03:00:00 zvpcs version check answered, client 1.1 ok\n"; }

namespace {

// One data attribute of a hostile page's script element, which its script reads.
struct ScriptData {
  std::string_view name;
  // Owned rather than a view, because some callers build the value as a temporary string. The name
  // is given without its "data-" prefix.
  std::string value;
};

// A bare page: a full-width control bar of buttons and the page's script, a static file of the
// site (demo/site/hostile/NAME.js), told the site's own paths through data attributes.
std::string HostilePage(std::string_view title, std::string_view body, std::string_view name, std::initializer_list<ScriptData> data = {}) {
  // Title, body and name go in unescaped, so they must come from the code and not from a request.
  // Hostile keeps to this by passing its name on only after it has equalled one of the literals.
  std::string out = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  out += title;
  out +=
      "</title>\n<style>body{margin:0;background:#234;color:#fff;font:16px sans-serif}"
      "button,a.btn{display:block;box-sizing:border-box;width:100%;height:60px;margin:0 0 4px;font-size:18px;"
      "background:#fff;color:#000;border:0;text-align:center;line-height:60px}</style>\n</head>\n<body>\n";
  out += body;
  out += "\n<script src=\"";
  out += paths::kHostileScripts;
  out += name;
  out += ".js\"";
  // An entry {"downloads", "/zvrom/download/"} becomes data-downloads="/zvrom/download/". Without
  // entries the script element has only its src. The leading space separates each attribute from
  // the one before.
  for (const ScriptData& each : data) out += " data-" + std::string(each.name) + "=\"" + HtmlEscape(each.value) + "\"";
  out += "></script>\n</body>\n</html>\n";
  return out;
}

}  // namespace

// Names are compared exactly, including case, and anything else gives nullopt. The name also
// selects the script file, so a new page needs a branch here and a script of the same name.
std::optional<std::string> Hostile(std::string_view name) {
  if (name == "dialogs") return HostilePage("对话框", "<button id=\"one\">问一次</button>", name);
  if (name == "fullscreen") return HostilePage("全屏", "<button id=\"fair\">全屏</button><div style=\"height:2000px\"></div>", name);
  if (name == "busy") return HostilePage("忙", "<button id=\"spin\">转</button>", name);
  if (name == "downloads") {
    // The same prefix is used for the visible link and for the script's data, so both point to the
    // same place.
    const std::string downloads(paths::kFilmDownloadPrefix);
    return HostilePage("下载", "<a class=\"btn\" id=\"one\" href=\"" + downloads + "asked.webm\">下载</a>", name, {{"downloads", downloads}});
  }
  if (name == "history") {
    // Gives "/zvrom/ty03.html", the form that ListingPath produces, but without looking the
    // category up, so the code has to exist in the catalogue for the link to lead to a listing.
    const std::string next = std::string(paths::kListingPrefix) + "ty03" + std::string(paths::kPageSuffix);
    return HostilePage("历史", "<a class=\"btn\" id=\"next\" href=\"" + next + "\">下一页</a>", name);
  }
  if (name == "elsewhere") {
    // The first link carries no href in the markup. The script is given one page of this site, the
    // detail page of film 101, and the redirect path of the control API.
    return HostilePage(
        "其他网站",
        "<a class=\"btn\" id=\"link\">另一个网站</a><button id=\"pop\">弹出另一个网站</button>"
        "<button id=\"pop-sender\">弹出另一个网站，并把本窗口带过去</button><button id=\"own\">弹出本站页面</button>",
        name, {{"own", std::string(paths::kDetailPrefix) + "101" + std::string(paths::kPageSuffix)}, {"redirect", std::string(paths::kControlRedirect)}});
  }
  if (name == "login") {
    return HostilePage("Zolvue 登录",
                       "<h1>请重新登录 Zolvue</h1><form><input name=\"user\" placeholder=\"用户名\">"
                       "<input name=\"password\" type=\"password\" placeholder=\"密码\"><button>登录</button></form>",
                       name);
  }
  if (name == "storage") return HostilePage("存储", "<div id=\"state\"></div>", name);
  return std::nullopt;
}

}  // namespace zolvue::demo::pages
