#include "demo_site.h"

#include "pages.h"

#include <httplib.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#ifndef ZOLVUE_DEMO_ROOT
#define ZOLVUE_DEMO_ROOT "site"
#endif
#ifndef ZOLVUE_DEMO_FILMS
#define ZOLVUE_DEMO_FILMS "films"
#endif

namespace zolvue::demo {

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";
constexpr std::string_view kControlPrefix = "/_demo/";
constexpr std::string_view kStaticPrefix = "/static/";
constexpr std::string_view kFilmsPrefix = "/films/";
constexpr std::string_view kDownloadPrefix = "/zvrom/download/";
// What every download offers: the demo video, under whatever name was asked for.
constexpr std::string_view kDownloadSource = "media/demo.webm";
constexpr std::size_t kLongestDownloadName = 100;
// The lobby keeps a visitor logged in with this cookie, as the real service does.
constexpr std::string_view kLoginCookie = "zolvue_login";
constexpr int kLoginLifetimeSeconds = 30 * 24 * 60 * 60;
// A held version page gives up after this long even if nobody stops the server.
constexpr std::chrono::minutes kHangLimit{10};
// About how long the huge version page is (whole lines), and how long the trickling one waits between bytes.
constexpr std::size_t kHugeBytes = 50 * 1024 * 1024;
constexpr std::chrono::milliseconds kTrickleInterval{100};
// Held responses each occupy a worker, so keep more than a browser's six
// connections per host plus a few tests' worth.
constexpr std::size_t kWorkerThreads = 32;

std::optional<int> parse_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 6) {
    return std::nullopt;
  }
  int value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

// "/zvrom/play/101.html" with prefix "/zvrom/play/" gives 101.
std::optional<int> id_in_path(std::string_view path, std::string_view prefix) {
  constexpr std::string_view suffix = ".html";
  if (!path.starts_with(prefix) || !path.ends_with(suffix) || path.size() <= prefix.size() + suffix.size()) {
    return std::nullopt;
  }
  return parse_number(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
}

std::string trim(std::string_view text) {
  constexpr std::string_view space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(space);
  return std::string(text.substr(first, last - first + 1));
}

// The value of cookie `name` in a Cookie request header, if it is there and not empty.
std::optional<std::string> cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const auto end = header.find(';');
    const std::string pair = trim(header.substr(0, end));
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
bool valid_download_name(std::string_view name) {
  if (name.empty() || name.size() > kLongestDownloadName || name.front() == '.') {
    return false;
  }
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
}

std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Paths are decoded, so they may carry line breaks; keep the log one line each.
std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      c = '?';
    }
  }
  return out;
}

int port_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return -1;
}

// httplib hands handlers no socket. A held response still wants to notice the
// client giving up, so find the connection among our descriptors by its ports.
int find_connection_socket(const httplib::Request& req) {
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc/self/fd", ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const auto fd = parse_number(it->path().filename().string());
    if (!fd) {
      continue;
    }
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t local_len = sizeof local;
    socklen_t peer_len = sizeof peer;
    if (::getsockname(*fd, reinterpret_cast<sockaddr*>(&local), &local_len) != 0 ||
        ::getpeername(*fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) {
      continue;
    }
    if (port_of(local) == req.local_port && port_of(peer) == req.remote_port) {
      return *fd;
    }
  }
  return -1;
}

bool peer_closed(int fd) {
  pollfd watched{fd, POLLRDHUP, 0};
  return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

struct DemoSite::Impl {
  Impl(std::filesystem::path root_dir, std::filesystem::path films_dir)
      : root(std::move(root_dir)), films(std::move(films_dir)) {}

  void install_handlers();
  void route(const httplib::Request& req, httplib::Response& res);
  void serve_control(const httplib::Request& req, httplib::Response& res);
  void serve_version(const httplib::Request& req, httplib::Response& res);
  void serve_download(std::string_view name, httplib::Response& res);
  // Returns false when the server stops first.
  bool wait_while_downloads_held();
  void hold_response(const httplib::Request& req, httplib::Response& res);
  void drop_response(httplib::Response& res);
  void huge_response(httplib::Response& res);
  void trickle_response(const httplib::Request& req, httplib::Response& res);
  void wait_while_held(int fd);
  // Waits one trickle interval; false once the server stops.
  bool wait_a_tick();
  void count(const httplib::Request& req);
  std::string issue_login();
  std::vector<std::string> cookie_headers_of(const std::string& path) const;
  void log(const std::string& line);
  VersionState state_now() const;

  std::filesystem::path root;
  std::filesystem::path films;
  httplib::Server server;
  std::thread listener;
  std::atomic<int> port{0};
  std::atomic<bool> listen_returned{false};
  std::mutex lifecycle;  // serialises start() and stop()
  bool started = false;

  mutable std::mutex mutex;  // guards everything below
  std::condition_variable released;
  bool stopping = false;
  bool downloads_held = false;
  VersionState state = VersionState::Current;
  std::string away_address;  // empty: another loopback address, this port
  std::string film_format;   // what a player without ?format= plays; empty: WebM
  bool autoplay = false;
  std::map<std::string, std::uint64_t, std::less<>> hits;
  std::map<std::string, std::vector<std::string>, std::less<>> cookies;
  std::vector<std::string> logins;
  std::vector<PageLoad> page_loads;
  std::vector<PlaybackReport> playback;
  std::mt19937_64 random{std::random_device{}()};

  std::mutex log_mutex;
  std::function<void(const std::string&)> log_sink;
};

void DemoSite::Impl::install_handlers() {
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  // httplib's default also sets SO_REUSEPORT, which would let a second demo
  // server share a busy port instead of failing to start.
  server.set_socket_options([](socket_t sock) {
    int on = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
  // An idle keep-alive connection delays shutdown by up to this long.
  server.set_keep_alive_timeout(1);
  server.set_file_extension_and_mimetype_mapping("css", "text/css; charset=utf-8");
  server.set_file_extension_and_mimetype_mapping("js", "text/javascript; charset=utf-8");
  server.set_file_extension_and_mimetype_mapping("webm", "video/webm");
  server.set_file_extension_and_mimetype_mapping("mp4", "video/mp4");
  server.set_file_extension_and_mimetype_mapping("m3u8", "application/vnd.apple.mpegurl");
  server.set_file_extension_and_mimetype_mapping("ts", "video/mp2t");

  std::error_code ec;
  if (std::filesystem::is_directory(root, ec)) {
    // httplib answers ranges for mounted files but does not say so; media
    // players look for this before seeking.
    server.set_mount_point(std::string(kStaticPrefix), root.string(), {{"Accept-Ranges", "bytes"}});
  }
  if (std::filesystem::is_directory(films, ec)) {
    server.set_mount_point(std::string(kFilmsPrefix), films.string(), {{"Accept-Ranges", "bytes"}});
  }

  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    if (!req.path.starts_with(kControlPrefix)) {
      count(req);
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Runs once the status is known but before anything is sent, so a held
  // response is logged when it starts rather than when it ends.
  server.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    std::string line = req.method + " " + printable(req.path) + " " + std::to_string(res.status);
    // Which language the client asked for tells a Chinese client from a stock browser.
    if (req.has_header("Accept-Language")) {
      line += " Accept-Language: " + printable(req.get_header_value("Accept-Language"));
    }
    log(line);
  });
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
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
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(pages::ServerError(500), kHtml);
  });
  server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { route(req, res); });
}

void DemoSite::Impl::route(const httplib::Request& req, httplib::Response& res) {
  const std::string_view path = req.path;
  if (path.starts_with(kControlPrefix)) {
    serve_control(req, res);
    return;
  }
  if (path == "/zvpcs.asp") {
    serve_version(req, res);
    return;
  }
  if (path.starts_with(kDownloadPrefix)) {
    serve_download(path.substr(kDownloadPrefix.size()), res);
    return;
  }

  std::optional<std::string> page;
  if (path == "/hostile/bidi-name") {
    // A file whose name hides its real ending behind a right-to-left override.
    serve_download("holiday.desktop", res);
    res.headers.erase("Content-Disposition");
    res.set_header("Content-Disposition", "attachment; filename*=UTF-8''holiday%E2%80%AEgpj.desktop");
    return;
  }
  if (path.starts_with("/hostile/") && path.ends_with(".html")) {
    page = pages::Hostile(
        path.substr(std::string_view("/hostile/").size(), path.size() - std::string_view("/hostile/.html").size()));
  } else if (path == "/") {
    page = pages::Home();
  } else if (path == "/zvrom/zvplay.html") {
    page = pages::Lobby();
    if (!cookie_value(req.get_header_value("Cookie"), kLoginCookie)) {
      res.set_header("Set-Cookie", std::string(kLoginCookie) + "=" + issue_login() +
                                       "; Path=/; Max-Age=" + std::to_string(kLoginLifetimeSeconds) + "; SameSite=Lax");
    }
  } else if (path == "/zvrom/ss.html") {
    page = pages::Search(trim(req.get_param_value("q")));
  } else if (path == "/zvrom/sc.html") {
    page = pages::Favourites();
  } else if (path == "/tv/index.asp") {
    page = pages::Television();
  } else if (path == "/zvtj.html") {
    page = pages::Statistics();
  } else if (path == "/zvdl.html") {
    page = pages::Download();
  } else if (auto id = id_in_path(path, "/zvrom/play/")) {
    if (const Film* film = FindFilm(*id)) {
      std::lock_guard lock(mutex);
      page = pages::Player(*film, req.has_param("format") ? req.get_param_value("format") : film_format, autoplay);
    }
  } else if (auto detail_id = id_in_path(path, "/zvrom/detail/")) {
    if (const Film* film = FindFilm(*detail_id)) {
      page = pages::Detail(*film);
    }
  } else if (path.starts_with("/zvrom/ty") && path.ends_with(".html")) {
    const auto code = path.substr(std::string_view("/zvrom/").size(), std::string_view("tyNN").size());
    if (path.size() == std::string_view("/zvrom/tyNN.html").size()) {
      if (const Category* category = FindCategory(code)) {
        page = pages::Listing(*category);
      }
    }
  }

  if (!page) {
    res.status = 404;
    res.set_content(pages::NotFound(path), kHtml);
    return;
  }
  res.set_header("Cache-Control", "no-cache");
  res.set_content(*page, kHtml);
}

void DemoSite::Impl::serve_control(const httplib::Request& req, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  if (req.path == "/_demo/hits") {
    if (!req.has_param("path")) {
      res.status = 400;
      res.set_content("missing parameter: path\n", kText);
      return;
    }
    std::uint64_t count = 0;
    {
      std::lock_guard lock(mutex);
      if (auto it = hits.find(req.get_param_value("path")); it != hits.end()) {
        count = it->second;
      }
    }
    res.set_content(std::to_string(count) + "\n", kText);
    return;
  }
  if (req.path == "/_demo/cookies") {
    if (!req.has_param("path")) {
      res.status = 400;
      res.set_content("missing parameter: path\n", kText);
      return;
    }
    std::string lines;
    for (const auto& header : cookie_headers_of(req.get_param_value("path"))) {
      lines += (header.empty() ? std::string("(none)") : printable(header)) + "\n";
    }
    res.set_content(lines, kText);
    return;
  }
  if (req.path == "/_demo/logins") {
    std::string lines;
    {
      std::lock_guard lock(mutex);
      for (const auto& login : logins) {
        lines += login + "\n";
      }
    }
    res.set_content(lines, kText);
    return;
  }
  if (req.path == "/_demo/downloads") {
    if (req.has_param("hold")) {
      const std::string hold = req.get_param_value("hold");
      if (hold != "0" && hold != "1") {
        res.status = 400;
        res.set_content("hold is 0 or 1\n", kText);
        return;
      }
      {
        std::lock_guard lock(mutex);
        downloads_held = hold == "1";
      }
      released.notify_all();
    }
    std::lock_guard lock(mutex);
    res.set_content(std::string("hold=") + (downloads_held ? "1" : "0") + "\n", kText);
    return;
  }
  if (req.path == "/_demo/redirect") {
    // Any address at all, scheme included: a client must be seen refusing the bad ones.
    const std::string to = req.get_param_value("to");
    if (to.empty() || to.find_first_of("\r\n") != std::string::npos) {
      res.status = 400;
      res.set_content("to is an address on one line\n", kText);
      return;
    }
    res.set_redirect(to);
    return;
  }
  if (req.path == "/_demo/loaded") {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex);
    if (req.has_param("page")) {
      page_loads.push_back({printable(req.get_param_value("page")), now});
      res.status = 204;
      return;
    }
    std::string lines;
    for (const auto& load : page_loads) {
      const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(load.at.time_since_epoch());
      lines += std::to_string(micros.count()) + " " + load.page + "\n";
    }
    res.set_content(lines, kText);
    return;
  }
  if (req.path == "/_demo/player") {
    std::lock_guard lock(mutex);
    if (req.has_param("format")) {
      film_format = req.get_param_value("format");
    }
    if (req.has_param("autoplay")) {
      autoplay = req.get_param_value("autoplay") == "1";
    }
    res.set_content("format=" + (film_format.empty() ? std::string("webm") : film_format) +
                        " autoplay=" + (autoplay ? "1" : "0") + "\n",
                    kText);
    return;
  }
  if (req.path == "/_demo/playback") {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex);
    if (req.has_param("event")) {
      const auto number = [&req](const char* name) { return std::strtod(req.get_param_value(name).c_str(), nullptr); };
      const auto count = [&number](const char* name) {
        const double value = number(name);
        return value > 0 ? static_cast<std::uint64_t>(value) : std::uint64_t{0};
      };
      playback.push_back({printable(req.get_param_value("film")), printable(req.get_param_value("event")),
                          req.get_param_value("paused") != "0", number("time"), count("decoded"), count("dropped"),
                          count("stalls"), now});
      res.status = 204;
      return;
    }
    std::string lines;
    for (const auto& report : playback) {
      const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(report.at.time_since_epoch());
      lines += std::to_string(micros.count()) + " " + report.film + " " + report.event +
               (report.paused ? " paused " : " playing ") + std::to_string(report.time) + " " +
               std::to_string(report.decoded) + " " + std::to_string(report.dropped) + " " +
               std::to_string(report.stalls) + "\n";
    }
    res.set_content(lines, kText);
    return;
  }
  if (req.path == "/_demo/state") {
    if (req.has_param("version")) {
      const auto wanted = ParseVersionState(req.get_param_value("version"));
      if (!wanted) {
        res.status = 400;
        std::string message = "unknown version state; use one of:";
        for (auto name : VersionStateNames()) {
          message += " ";
          message += name;
        }
        res.set_content(message + "\n", kText);
        return;
      }
      std::lock_guard lock(mutex);
      state = *wanted;
    }
    res.set_content("version=" + std::string(ToString(state_now())) + "\n", kText);
    return;
  }
  res.status = 404;
  res.set_content("unknown control endpoint\n", kText);
}

void DemoSite::Impl::serve_version(const httplib::Request& req, httplib::Response& res) {
  // The client must see every state change at once.
  res.set_header("Cache-Control", "no-store");
  switch (state_now()) {
    case VersionState::Current:
      res.set_content(pages::VersionMarkerPage("qorvav11"), kHtml);
      return;
    case VersionState::Other:
      res.set_content(pages::VersionMarkerPage("qorvav12"), kHtml);
      return;
    case VersionState::Foreign:
      res.set_content(pages::VersionForeign(), kHtml);
      return;
    case VersionState::Error:
      res.status = 500;
      res.set_content(pages::VersionError(), kHtml);
      return;
    case VersionState::NotHtml:
      res.set_content(pages::VersionPlainText(), kText);
      return;
    case VersionState::Hang:
      hold_response(req, res);
      return;
    case VersionState::Dropped:
      drop_response(res);
      return;
    case VersionState::NotFound:
      res.status = 404;
      res.set_content(pages::NotFound(req.path), kHtml);
      return;
    case VersionState::Image:
      res.set_content(pages::VersionImage(), "image/gif");
      return;
    case VersionState::Json:
      res.set_content(pages::VersionJson(), "application/json");
      return;
    case VersionState::Empty:
      res.set_content("", kHtml);
      return;
    case VersionState::Huge:
      huge_response(res);
      return;
    case VersionState::Trickle:
      trickle_response(req, res);
      return;
    case VersionState::Loop:
      res.set_redirect(req.path);
      return;
    case VersionState::Away: {
      std::string address;
      {
        std::lock_guard lock(mutex);
        address = away_address;
      }
      if (address.empty()) {
        address = "http://127.0.0.2:" + std::to_string(port.load()) + req.path;
      }
      res.set_redirect(address);
      return;
    }
    case VersionState::Extra:
      res.set_content(pages::VersionWithMeta(), kHtml);
      return;
    case VersionState::File:
      res.set_header("Content-Disposition", "attachment; filename=\"zvpcs.bin\"");
      res.set_content(pages::VersionMarkerPage("qorvav11"), "application/octet-stream");
      return;
  }
}

void DemoSite::Impl::serve_download(std::string_view name, httplib::Response& res) {
  const auto body = valid_download_name(name) ? read_file(root / kDownloadSource) : std::nullopt;
  if (!body) {
    res.status = 404;
    res.set_content(pages::NotFound(std::string(kDownloadPrefix) + std::string(name)), kHtml);
    return;
  }
  // A file to keep, not a page to show, whatever the browser makes of its type.
  res.set_header("Content-Disposition", "attachment; filename=\"" + std::string(name) + "\"");
  res.set_header("Cache-Control", "no-store");
  auto file = std::make_shared<const std::string>(std::move(*body));
  res.set_content_provider(file->size(), "video/webm",
                           [this, file](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                             const std::size_t half = file->size() / 2;
                             if (offset < half) {
                               return sink.write(file->data() + offset, half - offset);
                             }
                             if (!wait_while_downloads_held()) {
                               return false;
                             }
                             return sink.write(file->data() + offset, file->size() - offset);
                           });
}

bool DemoSite::Impl::wait_while_downloads_held() {
  std::unique_lock lock(mutex);
  released.wait(lock, [this] { return stopping || !downloads_held; });
  return !stopping;
}

void DemoSite::Impl::hold_response(const httplib::Request& req, httplib::Response& res) {
  // Announce the whole page but send only its beginning, like a server that
  // stalled mid-response: the marker arrives, the document never completes.
  auto page = std::make_shared<const std::string>(pages::VersionMarkerPage("qorvav11"));
  const std::size_t head = std::min(page->find("<body>"), page->size() - 1);
  const int fd = find_connection_socket(req);
  res.set_content_provider(page->size(), kHtml,
                           [this, page, head, fd](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                             if (offset == 0) {
                               sink.write(page->data(), head);
                             }
                             wait_while_held(fd);
                             return false;  // drops the connection unfinished
                           });
}

void DemoSite::Impl::drop_response(httplib::Response& res) {
  // Announce the whole page, send its beginning with the marker, and hang up.
  auto page = std::make_shared<const std::string>(pages::VersionMarkerPage("qorvav11"));
  const std::size_t head = std::min(page->find("<body>"), page->size() - 1);
  res.set_content_provider(page->size(), kHtml, [page, head](std::size_t offset, std::size_t, httplib::DataSink& sink) {
    if (offset == 0) {
      sink.write(page->data(), head);
    }
    return false;
  });
}

void DemoSite::Impl::huge_response(httplib::Response& res) {
  // Made up as it goes: one block of whole log lines, shared by every request.
  static const std::string block = [] {
    std::string lines;
    while (lines.size() < 64 * 1024) {
      lines += pages::VersionLogLine();
    }
    return lines;
  }();
  auto head = std::make_shared<const std::string>(pages::VersionLogHead());
  auto tail = std::make_shared<const std::string>(pages::VersionLogTail());
  const std::size_t line = pages::VersionLogLine().size();
  const std::size_t body_end = head->size() + (kHugeBytes - head->size() - tail->size()) / line * line;
  const std::size_t length = body_end + tail->size();
  res.set_content_provider(
      length, kHtml, [this, head, tail, body_end, length](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        {
          std::lock_guard lock(mutex);
          if (stopping) {
            return false;
          }
        }
        if (offset < head->size()) {
          return sink.write(head->data() + offset, head->size() - offset);
        }
        if (offset < body_end) {
          const std::size_t at = (offset - head->size()) % block.size();
          return sink.write(block.data() + at, std::min(block.size() - at, body_end - offset));
        }
        return sink.write(tail->data() + (offset - body_end), length - offset);
      });
}

void DemoSite::Impl::trickle_response(const httplib::Request& req, httplib::Response& res) {
  // The marker arrives at once; the document never ends, though bytes keep coming.
  auto page = std::make_shared<const std::string>(pages::VersionMarkerPage("qorvav11"));
  const std::size_t head = std::min(page->find("</body>"), page->size());
  const int fd = find_connection_socket(req);
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  res.set_chunked_content_provider(
      kHtml, [this, page, head, fd, deadline](std::size_t offset, httplib::DataSink& sink) {
        if (offset == 0) {
          return sink.write(page->data(), head);
        }
        if (!wait_a_tick() || std::chrono::steady_clock::now() > deadline || (fd >= 0 && peer_closed(fd))) {
          return false;
        }
        return sink.write(".", 1);
      });
}

bool DemoSite::Impl::wait_a_tick() {
  std::unique_lock lock(mutex);
  return !released.wait_for(lock, kTrickleInterval, [this] { return stopping; });
}

void DemoSite::Impl::wait_while_held(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  std::unique_lock lock(mutex);
  while (!stopping && std::chrono::steady_clock::now() < deadline) {
    released.wait_for(lock, std::chrono::milliseconds(200));
    if (fd >= 0 && peer_closed(fd)) {
      return;
    }
  }
}

void DemoSite::Impl::count(const httplib::Request& req) {
  std::lock_guard lock(mutex);
  ++hits[req.path];
  cookies[req.path].push_back(req.get_header_value("Cookie"));
}

std::string DemoSite::Impl::issue_login() {
  constexpr std::string_view digits = "0123456789abcdef";
  std::lock_guard lock(mutex);
  std::string value = "demo-";
  for (auto bits = random(); value.size() < 21; bits >>= 4) {
    value += digits[bits & 0xf];
  }
  logins.push_back(value);
  return value;
}

std::vector<std::string> DemoSite::Impl::cookie_headers_of(const std::string& path) const {
  std::lock_guard lock(mutex);
  const auto it = cookies.find(path);
  return it == cookies.end() ? std::vector<std::string>{} : it->second;
}

void DemoSite::Impl::log(const std::string& line) {
  std::lock_guard lock(log_mutex);
  if (log_sink) {
    log_sink(line);
  }
}

VersionState DemoSite::Impl::state_now() const {
  std::lock_guard lock(mutex);
  return state;
}

std::filesystem::path DemoSite::DefaultRoot() {
  return ZOLVUE_DEMO_ROOT;
}

std::filesystem::path DemoSite::DefaultFilms() {
  return ZOLVUE_DEMO_FILMS;
}

DemoSite::DemoSite(std::filesystem::path root, std::filesystem::path films)
    : impl_(std::make_unique<Impl>(std::move(root), std::move(films))) {
  impl_->install_handlers();
}

DemoSite::~DemoSite() {
  Stop();
}

bool DemoSite::Start(int port) {
  std::lock_guard lifecycle(impl_->lifecycle);
  if (impl_->started || port < 0 || port > 65535) {
    return false;
  }
  int bound = -1;
  if (port == 0) {
    bound = impl_->server.bind_to_any_port("127.0.0.1");
  } else if (impl_->server.bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) {
    return false;
  }
  impl_->started = true;
  impl_->port = bound;
  impl_->listener = std::thread([impl = impl_.get()] {
    // A client that hangs up mid-response makes the next write fail; it must not raise
    // SIGPIPE in whatever process hosts the site. The workers inherit this mask.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    impl->server.listen_after_bind();
    impl->listen_returned = true;
  });
  // httplib's stop() does nothing until the accept loop runs; wait for it so
  // that a stop() right after Start() cannot be lost.
  while (!impl_->server.is_running() && !impl_->listen_returned) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int DemoSite::Port() const {
  return impl_->port;
}

void DemoSite::Stop() {
  std::lock_guard lifecycle(impl_->lifecycle);
  impl_->started = true;  // a stopped site does not start again
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->released.notify_all();
  if (impl_->listener.joinable()) {
    impl_->server.stop();
    impl_->listener.join();
  }
}

bool DemoSite::Running() const {
  return impl_->server.is_running();
}

void DemoSite::SetVersionState(VersionState state) {
  std::lock_guard lock(impl_->mutex);
  impl_->state = state;
}

void DemoSite::HoldDownloads(bool held) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->downloads_held = held;
  }
  impl_->released.notify_all();
}

void DemoSite::SetAwayAddress(std::string address) {
  std::lock_guard lock(impl_->mutex);
  impl_->away_address = std::move(address);
}

VersionState DemoSite::CurrentVersionState() const {
  return impl_->state_now();
}

std::uint64_t DemoSite::Hits(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->hits.find(path);
  return it == impl_->hits.end() ? 0 : it->second;
}

std::vector<std::string> DemoSite::CookieHeaders(const std::string& path) const {
  return impl_->cookie_headers_of(path);
}

std::vector<std::string> DemoSite::Logins() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->logins;
}

std::vector<DemoSite::PageLoad> DemoSite::PageLoads() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->page_loads;
}

std::vector<DemoSite::PlaybackReport> DemoSite::PlaybackReports() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->playback;
}

void DemoSite::SetRequestLog(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(impl_->log_mutex);
  impl_->log_sink = std::move(sink);
}

}  // namespace zolvue::demo
