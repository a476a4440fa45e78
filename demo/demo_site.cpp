/*
 * Runs the demo site: the constructor fills a route table and hooks it into the HTTP server, and
 * Start() then serves from several threads. A request is first counted in the shared records, then
 * answered from a mounted directory or by Route(), which picks a handler by path, and is logged
 * before its answer goes out. Handlers read the records when a request comes in, so changes made
 * through the public setters or the control endpoints show from the next request on. The records
 * have one mutex and the log sink has another.
 */
#include "demo_site.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>

#include "control.h"
#include "pages.h"
#include "paths.h"
#include "records.h"
#include "router.h"
#include "server.h"
#include "text.h"

#ifndef ZOLVUE_DEMO_ROOT
// Used when the build sets no path. Being relative, it is resolved against the directory the
// program is started in.
#define ZOLVUE_DEMO_ROOT "site"
#endif
#ifndef ZOLVUE_DEMO_FILMS
#define ZOLVUE_DEMO_FILMS "films"
#endif

namespace zolvue::demo {

namespace {

// What every download offers: the demo video, under whatever name was asked for.
constexpr std::string_view kDownloadSource = "media/demo.webm";
// Counted in bytes; ValidDownloadName refuses anything longer.
constexpr std::size_t kLongestDownloadName = 100;
// The lobby keeps a visitor logged in with this cookie, as the real service does.
constexpr std::string_view kLoginCookie = "zolvue_login";
// 30 days, 2,592,000 seconds, sent as the Max-Age of the login cookie.
constexpr int kLoginLifetimeSeconds = 30 * 24 * 60 * 60;
// A listing's code, as in "/zvrom/ty01.html".
constexpr std::size_t kListingCodeLength = std::string_view("ty01").size();

// "/zvrom/play/101.html" with prefix "/zvrom/play/" gives 101.
std::optional<int> IdInPath(std::string_view path, std::string_view prefix) {
  const std::string_view suffix = paths::kPageSuffix;
  // The size test demands at least one character between prefix and suffix and keeps the length
  // below from wrapping round. For "/zvrom/play/101.html" the sizes are 20, 12 and 5, which leaves
  // the 3 characters "101".
  if (!path.starts_with(prefix) || !path.ends_with(suffix) || path.size() <= prefix.size() + suffix.size()) {
    return std::nullopt;
  }
  return ParseNumber(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
}

// The value of cookie `name` in a Cookie request header, if it is there and not empty.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const auto end = header.find(';');
    // On the last pair end is npos, and substr then takes the rest. Trim removes the space that
    // follows each ';' in a normal Cookie header.
    const std::string pair = Trim(header.substr(0, end));
    // The '=' must come right after the name, so "zolvue_login2=x" does not pass for
    // "zolvue_login". The size test skips a pair with an empty value, and the search goes on with
    // the next one.
    if (pair.size() > name.size() + 1 && pair.starts_with(name) && pair[name.size()] == '=') {
      return pair.substr(name.size() + 1);
    }
    if (end == std::string_view::npos) {
      break;
    }
    header.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// Download names are plain: letters, digits, '.', '-' and '_', not starting with a dot.
bool ValidDownloadName(std::string_view name) {
  // The name ends up inside a quoted header value, so the allowed set leaves out quotes, slashes
  // and line breaks. It does not choose the file that is read.
  if (name.empty() || name.size() > kLongestDownloadName || name.front() == '.') {
    return false;
  }
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_'; });
}

std::optional<std::string> ReadFile(const std::filesystem::path& file) {
  // Binary mode keeps the bytes as they are on disk. Only a file that cannot be opened gives
  // nullopt; an empty one gives an empty string.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// no-cache lets a browser keep the page but makes it ask again before using it, so a reload
// reaches the server and is counted.
void SendPage(httplib::Response& res, const std::string& page) {
  res.set_header("Cache-Control", "no-cache");
  res.set_content(page, kHtml);
}

void SendNotFound(httplib::Response& res, std::string_view path) {
  res.status = 404;
  res.set_content(pages::NotFound(path), kHtml);
}

// A page that depends on nothing in the request.
RouteTable::Handler Fixed(std::string (*page)()) {
  // Only the function pointer is captured; the page is built anew for each request.
  return [page](const httplib::Request&, httplib::Response& res) { SendPage(res, page()); };
}

}  // namespace

// The handlers installed below capture this, so an Impl must stay at one address for as long as
// its server exists. DemoSite keeps it behind a unique_ptr and cannot be copied.
struct DemoSite::Impl {
  Impl(std::filesystem::path rootDir, std::filesystem::path filmsDir) : root(std::move(rootDir)), films(std::move(filmsDir)) {}

  void InstallHandlers();
  void InstallRoutes();
  void Route(const httplib::Request& req, httplib::Response& res);
  void ServeVersion(const httplib::Request& req, httplib::Response& res);
  void ServeDownload(std::string_view name, httplib::Response& res);
  void ServeBidiName(const httplib::Request& req, httplib::Response& res);
  void ServeHostile(const httplib::Request& req, httplib::Response& res);
  void ServeLobby(const httplib::Request& req, httplib::Response& res);
  void ServeSearch(const httplib::Request& req, httplib::Response& res);
  void ServePlayer(const httplib::Request& req, httplib::Response& res);
  void ServeDetail(const httplib::Request& req, httplib::Response& res);
  void ServeListing(const httplib::Request& req, httplib::Response& res);
  void Log(const std::string& line);

  std::filesystem::path root;
  std::filesystem::path films;
  SiteRecords records;
  RouteTable routes;
  std::mutex logMutex;
  std::function<void(const std::string&)> logSink;
  // Last, so that it goes first: its threads use everything above.
  Server server;
};

void DemoSite::Impl::InstallHandlers() {
  httplib::Server& http = server.Http();
  // With an error code is_directory does not throw: a directory that is missing or cannot be
  // examined is simply not mounted, and the pages still work without it.
  std::error_code ec;
  if (std::filesystem::is_directory(root, ec)) {
    // httplib answers ranges for mounted files but does not say so; media
    // players look for this before seeking.
    http.set_mount_point(std::string(paths::kStaticPrefix), root.string(), {{"Accept-Ranges", "bytes"}});
  }
  if (std::filesystem::is_directory(films, ec)) {
    http.set_mount_point(std::string(paths::kFilmsPrefix), films.string(), {{"Accept-Ranges", "bytes"}});
  }

  // httplib calls this ahead of mounts and routes, so static files and unknown paths are counted
  // as well. Control requests are left out, or a test would change the counts by reading them.
  // Unhandled lets the normal routing go on.
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    if (!req.path.starts_with(paths::kControlPrefix)) {
      records.Count(req.path, req.get_header_value("Cookie"));
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Runs once the status is known but before anything is sent, so a held
  // response is logged when it starts rather than when it ends.
  http.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    std::string line = req.method + " " + Printable(req.path) + " " + std::to_string(res.status);
    // Which language the client asked for tells a Chinese client from a stock browser.
    if (req.has_header("Accept-Language")) {
      line += " Accept-Language: " + Printable(req.get_header_value("Accept-Language"));
    }
    Log(line);
  });
  http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
    // A handler that wrote its own error text, such as SendNotFound or a control endpoint, keeps
    // it. Only bare errors, for example from httplib itself, get a page here.
    if (!res.body.empty()) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    if (res.status == 404) {
      res.set_content(pages::NotFound(req.path), kHtml);
    } else if (res.status >= 500) {
      res.set_content(pages::ServerError(res.status), kHtml);
    } else {
      res.set_content("请求无效。\n", kText);
    }
    return httplib::Server::HandlerResponse::Handled;
  }));
  // The exception itself is dropped; the client sees the same page as for other server errors.
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(pages::ServerError(500), kHtml);
  });
  // httplib looks in the mounted directories first, so only GET requests that no static file
  // answers come to Route().
  http.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { Route(req, res); });
}

void DemoSite::Impl::InstallRoutes() {
  // Wraps a member function as a route handler. The inner lambda copies this and the member
  // pointer, because it lives on in the route table after this function has returned.
  const auto to = [this](void (Impl::*handler)(const httplib::Request&, httplib::Response&)) {
    return [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); };
  };
  routes.AddExact(paths::kHome, Fixed(pages::Home));
  routes.AddExact(paths::kLobby, to(&Impl::ServeLobby));
  routes.AddExact(paths::kSearch, to(&Impl::ServeSearch));
  routes.AddExact(paths::kFavourites, Fixed(pages::Favourites));
  routes.AddExact(paths::kTelevision, Fixed(pages::Television));
  routes.AddExact(paths::kVersion, to(&Impl::ServeVersion));
  routes.AddExact(paths::kStatistics, Fixed(pages::Statistics));
  routes.AddExact(paths::kNewClient, Fixed(pages::Download));
  routes.AddExact(paths::kBidiName, to(&Impl::ServeBidiName));
  routes.AddPrefix(paths::kPlayerPrefix, to(&Impl::ServePlayer));
  routes.AddPrefix(paths::kDetailPrefix, to(&Impl::ServeDetail));
  routes.AddPrefix(paths::kListingPrefix, to(&Impl::ServeListing));
  // The part after the prefix is the requested name, still unchecked; ServeDownload validates it.
  // The view points into req.path, which outlives the call.
  routes.AddPrefix(paths::kFilmDownloadPrefix, [this](const httplib::Request& req, httplib::Response& res) {
    ServeDownload(std::string_view(req.path).substr(paths::kFilmDownloadPrefix.size()), res);
  });
  routes.AddPrefix(paths::kHostilePrefix, to(&Impl::ServeHostile));
  routes.AddPrefix(paths::kControlPrefix, [this](const httplib::Request& req, httplib::Response& res) { ServeControl(req, res, records, server); });
}

void DemoSite::Impl::Route(const httplib::Request& req, httplib::Response& res) {
  // Find gives a pointer that is null when no route fits, so an unknown path falls through to the
  // 404 page.
  if (const RouteTable::Handler* handler = routes.Find(req.path)) {
    (*handler)(req, res);
    return;
  }
  SendNotFound(res, req.path);
}

void DemoSite::Impl::ServeVersion(const httplib::Request& req, httplib::Response& res) {
  // State and address are read afresh here, so a change applies to the next version request
  // without a restart.
  AnswerVersionPage(records.State(), records.AwayAddress(), req, res, server);
}

void DemoSite::Impl::ServeDownload(std::string_view name, httplib::Response& res) {
  // A bad name and an unreadable video end alike, in a 404. The name is checked first, so the file
  // is not read for nothing.
  const auto body = ValidDownloadName(name) ? ReadFile(root / kDownloadSource) : std::nullopt;
  if (!body) {
    SendNotFound(res, std::string(paths::kFilmDownloadPrefix) + std::string(name));
    return;
  }
  // A file to keep, not a page to show, whatever the browser makes of its type.
  res.set_header("Content-Disposition", "attachment; filename=\"" + std::string(name) + "\"");
  res.set_header("Cache-Control", "no-store");
  // The provider runs after this function has returned and httplib stores it as a copyable
  // function. The shared pointer keeps one copy of the bytes alive until the response is done.
  auto file = std::make_shared<const std::string>(std::move(*body));
  res.set_content_provider(file->size(), "video/webm", [this, file](std::size_t offset, std::size_t, httplib::DataSink& sink) {
    // httplib calls again with a higher offset until the whole size is sent. With 1001 bytes, half
    // is 500: the first call sends bytes 0 to 499, the second starts at offset 500, waits while
    // downloads are held and sends the other 501.
    const std::size_t half = file->size() / 2;
    if (offset < half) {
      return sink.write(file->data() + offset, half - offset);
    }
    // Returning false makes httplib break off the response, so a held download does not keep a
    // stopping server waiting.
    if (!server.WaitWhileDownloadsHeld()) {
      return false;
    }
    return sink.write(file->data() + offset, file->size() - offset);
  });
}

void DemoSite::Impl::ServeBidiName(const httplib::Request&, httplib::Response& res) {
  // A file whose name hides its real ending behind a right-to-left override.
  ServeDownload("holiday.desktop", res);
  // Response headers are a multimap and set_header adds to them, so without the erase the answer
  // would carry two Content-Disposition lines.
  res.headers.erase("Content-Disposition");
  // The escape is U+202E in UTF-8. A viewer that obeys it shows the name as "holidaypotksed.jpg",
  // though it really ends in ".desktop". ValidDownloadName would refuse this name, so the plain
  // one is served first and then replaced.
  res.set_header("Content-Disposition", "attachment; filename*=UTF-8''holiday%E2%80%AEgpj.desktop");
}

void DemoSite::Impl::ServeHostile(const httplib::Request& req, httplib::Response& res) {
  const std::string_view path = req.path;
  std::optional<std::string> page;
  // page stays empty for a path without the page suffix, and the request then gets a 404.
  if (path.ends_with(paths::kPageSuffix)) {
    page = pages::Hostile(path.substr(paths::kHostilePrefix.size(), path.size() - paths::kHostilePrefix.size() - paths::kPageSuffix.size()));
  }
  if (!page) {
    SendNotFound(res, path);
    return;
  }
  SendPage(res, *page);
}

void DemoSite::Impl::ServeLobby(const httplib::Request& req, httplib::Response& res) {
  bool catalogue = false;
  {
    // The flag is copied under the lock and the page built after it, so the mutex is free again
    // when IssueLogin() is called.
    std::lock_guard lock(records.mutex);
    catalogue = records.catalogue;
  }
  const std::string page = catalogue ? pages::CatalogueLobby() : pages::Lobby();
  // A visitor who already sends a non-empty login cookie keeps it; otherwise a new value is issued
  // and recorded, so repeated visits by one client add one login.
  if (!CookieValue(req.get_header_value("Cookie"), kLoginCookie)) {
    res.set_header("Set-Cookie",
                   std::string(kLoginCookie) + "=" + records.IssueLogin() + "; Path=/; Max-Age=" + std::to_string(kLoginLifetimeSeconds) + "; SameSite=Lax");
  }
  SendPage(res, page);
}

// A request without q reads as an empty query and still gets the search page, not an error.
void DemoSite::Impl::ServeSearch(const httplib::Request& req, httplib::Response& res) { SendPage(res, pages::Search(Trim(req.get_param_value("q")))); }

void DemoSite::Impl::ServePlayer(const httplib::Request& req, httplib::Response& res) {
  const auto id = IdInPath(req.path, paths::kPlayerPrefix);
  const Film* film = id ? FindFilm(*id) : nullptr;
  if (!film) {
    SendNotFound(res, req.path);
    return;
  }
  std::string page;
  {
    // Held while the page is built, so the stored settings on it belong to the same moment. A
    // format in the query wins for this one request and leaves the stored one alone.
    std::lock_guard lock(records.mutex);
    page = pages::Player(*film, req.has_param("format") ? req.get_param_value("format") : records.filmFormat, records.autoplay, records.danmaku);
  }
  SendPage(res, page);
}

void DemoSite::Impl::ServeDetail(const httplib::Request& req, httplib::Response& res) {
  const auto id = IdInPath(req.path, paths::kDetailPrefix);
  const Film* film = id ? FindFilm(*id) : nullptr;
  if (!film) {
    SendNotFound(res, req.path);
    return;
  }
  SendPage(res, pages::Detail(*film));
}

void DemoSite::Impl::ServeListing(const httplib::Request& req, httplib::Response& res) {
  const std::string_view path = req.path;
  const Category* category = nullptr;
  // The exact length makes the substr below cover just the code: "/zvrom/ty01.html" fits,
  // "/zvrom/ty014.html" is one character too long and gets a 404.
  if (path.size() == paths::kListingPrefix.size() + kListingCodeLength + paths::kPageSuffix.size() && path.ends_with(paths::kPageSuffix)) {
    category = FindCategory(path.substr(paths::kListingPrefix.size(), kListingCodeLength));
  }
  if (!category) {
    SendNotFound(res, path);
    return;
  }
  SendPage(res, pages::Listing(*category));
}

void DemoSite::Impl::Log(const std::string& line) {
  // The lock is held while the sink runs. A slow sink therefore delays other requests, and one
  // that called SetRequestLog would deadlock.
  std::lock_guard lock(logMutex);
  if (logSink) {
    logSink(line);
  }
}

std::filesystem::path DemoSite::DefaultRoot() { return ZOLVUE_DEMO_ROOT; }

std::filesystem::path DemoSite::DefaultFilms() { return ZOLVUE_DEMO_FILMS; }

// Routes and handlers go in before Start(), while no server thread can be reading them.
DemoSite::DemoSite(std::filesystem::path root, std::filesystem::path films) : impl_(std::make_unique<Impl>(std::move(root), std::move(films))) {
  impl_->InstallRoutes();
  impl_->InstallHandlers();
}

// Stopping first ends the server threads before the records, routes and log sink they use are
// destroyed.
DemoSite::~DemoSite() { Stop(); }

bool DemoSite::Start(int port) { return impl_->server.Start(port); }

int DemoSite::Port() const { return impl_->server.Port(); }

void DemoSite::Stop() { impl_->server.Stop(); }

bool DemoSite::Running() const { return impl_->server.Running(); }

void DemoSite::SetVersionState(VersionState state) {
  std::lock_guard lock(impl_->records.mutex);
  impl_->records.state = state;
}

VersionState DemoSite::CurrentVersionState() const { return impl_->records.State(); }

void DemoSite::SetAwayAddress(std::string address) {
  std::lock_guard lock(impl_->records.mutex);
  impl_->records.awayAddress = std::move(address);
}

void DemoSite::HoldDownloads(bool held) { impl_->server.HoldDownloads(held); }

std::uint64_t DemoSite::Hits(const std::string& path) const { return impl_->records.Hits(path); }

std::vector<std::string> DemoSite::CookieHeaders(const std::string& path) const { return impl_->records.CookieHeaders(path); }

// Returns a copy made under the lock, so the caller can go through it while requests keep adding
// to the original. PageLoads() and PlaybackReports() do the same.
std::vector<std::string> DemoSite::Logins() const {
  std::lock_guard lock(impl_->records.mutex);
  return impl_->records.logins;
}

std::vector<DemoSite::PageLoad> DemoSite::PageLoads() const {
  std::lock_guard lock(impl_->records.mutex);
  return impl_->records.pageLoads;
}

std::vector<DemoSite::PlaybackReport> DemoSite::PlaybackReports() const {
  std::lock_guard lock(impl_->records.mutex);
  return impl_->records.playback;
}

void DemoSite::SetRequestLog(std::function<void(const std::string&)> sink) {
  // Takes the mutex that Log() holds during a call, so on return the previous sink is no longer
  // running.
  std::lock_guard lock(impl_->logMutex);
  impl_->logSink = std::move(sink);
}

}  // namespace zolvue::demo
