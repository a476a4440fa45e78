/*
 * Answers control requests by looking the path up in a table and running the endpoint found there.
 * Most endpoints work on the shared SiteRecords, which page requests on other threads use as well,
 * so its fields are touched here only under records.mutex; holding downloads goes through the
 * Server instead. Several endpoints have two uses: with their parameter they change a setting or
 * add a record, without it they only report what is stored, as plain text.
 */
#include "control.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "paths.h"
#include "records.h"
#include "server.h"
#include "text.h"
#include "version_state.h"

namespace zolvue::demo {

namespace {

using Endpoint = void (*)(const httplib::Request&, httplib::Response&, SiteRecords&, Server&);

void MissingPath(httplib::Response& res) {
  res.status = 400;
  res.set_content("missing parameter: path\n", kText);
}

void ServeHits(const httplib::Request& req, httplib::Response& res, SiteRecords& records, Server&) {
  if (!req.has_param("path")) {
    MissingPath(res);
    return;
  }
  res.set_content(std::to_string(records.Hits(req.get_param_value("path"))) + "\n", kText);
}

void ServeCookies(const httplib::Request& req, httplib::Response& res, SiteRecords& records, Server&) {
  if (!req.has_param("path")) {
    MissingPath(res);
    return;
  }
  std::string lines;
  // An empty header is written as "(none)", so a request that sent no cookie still has a visible
  // line in its place in the order.
  for (const auto& header : records.CookieHeaders(req.get_param_value("path"))) {
    lines += (header.empty() ? std::string("(none)") : Printable(header)) + "\n";
  }
  res.set_content(lines, kText);
}

void ServeLogins(const httplib::Request&, httplib::Response& res, SiteRecords& records, Server&) {
  std::string lines;
  {
    // The inner block ends the lock as soon as the logins are copied into text; setting the answer
    // does not need it.
    std::lock_guard lock(records.mutex);
    for (const auto& login : records.logins) {
      lines += login + "\n";
    }
  }
  res.set_content(lines, kText);
}

void ServeDownloads(const httplib::Request& req, httplib::Response& res, SiteRecords&, Server& server) {
  if (req.has_param("hold")) {
    const std::string hold = req.get_param_value("hold");
    // Checked before anything changes, so a bad value leaves the hold as it was.
    if (hold != "0" && hold != "1") {
      res.status = 400;
      res.set_content("hold is 0 or 1\n", kText);
      return;
    }
    server.HoldDownloads(hold == "1");
  }
  res.set_content(std::string("hold=") + (server.DownloadsHeld() ? "1" : "0") + "\n", kText);
}

void ServeRedirect(const httplib::Request& req, httplib::Response& res, SiteRecords&, Server&) {
  // Any address at all, scheme included: a client must be seen refusing the bad ones.
  const std::string to = req.get_param_value("to");
  // A missing parameter reads as an empty string, so this covers it too. A line break would end
  // the Location header early and turn the rest of the address into further header lines.
  if (to.empty() || to.find_first_of("\r\n") != std::string::npos) {
    res.status = 400;
    res.set_content("to is an address on one line\n", kText);
    return;
  }
  res.set_redirect(to);
}

void ServeLoaded(const httplib::Request& req, httplib::Response& res, SiteRecords& records, Server&) {
  // Taken before the lock, so that waiting for other threads does not make the load look later
  // than it was.
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(records.mutex);
  if (req.has_param("page")) {
    // A page may say how long its own script took, in milliseconds, listed after its name.
    const std::string took = req.has_param("took") ? " " + Printable(req.get_param_value("took")) : std::string();
    records.pageLoads.push_back({Printable(req.get_param_value("page")) + took, now});
    res.status = 204;
    return;
  }
  std::string lines;
  for (const auto& load : records.pageLoads) {
    // Steady-clock times have no calendar meaning; only the difference between two of them counts.
    // ServePlayback uses the same clock, so entries of the two lists can be compared.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(load.at.time_since_epoch());
    lines += std::to_string(micros.count()) + " " + load.page + "\n";
  }
  res.set_content(lines, kText);
}

void ServePlayer(const httplib::Request& req, httplib::Response& res, SiteRecords& records, Server&) {
  // Held to the end, so the answer shows the settings as this request left them, with no other
  // request's change in between.
  std::lock_guard lock(records.mutex);
  if (req.has_param("format")) {
    records.filmFormat = req.get_param_value("format");
  }
  if (req.has_param("autoplay")) {
    records.autoplay = req.get_param_value("autoplay") == "1";
  }
  if (req.has_param("danmaku")) {
    // atoi gives 0 for text that is not a number, and the clamp bounds the rest: "25000" becomes
    // 10000 and "-5" becomes 0.
    records.danmaku = std::clamp(std::atoi(req.get_param_value("danmaku").c_str()), 0, 10000);
  }
  res.set_content("format=" + (records.filmFormat.empty() ? std::string("webm") : records.filmFormat) + " autoplay=" + (records.autoplay ? "1" : "0") +
                      " danmaku=" + std::to_string(records.danmaku) + "\n",
                  kText);
}

void ServeLobbyKind(const httplib::Request& req, httplib::Response& res, SiteRecords& records, Server&) {
  std::lock_guard lock(records.mutex);
  if (req.has_param("catalogue")) {
    records.catalogue = req.get_param_value("catalogue") == "1";
  }
  res.set_content(std::string("catalogue=") + (records.catalogue ? "1" : "0") + "\n", kText);
}

void ServePlayback(const httplib::Request& req, httplib::Response& res, SiteRecords& records, Server&) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(records.mutex);
  if (req.has_param("event")) {
    // A missing parameter reads as "", which strtod turns into 0, so a report may leave numbers
    // out.
    const auto number = [&req](const char* name) { return std::strtod(req.get_param_value(name).c_str(), nullptr); };
    const auto count = [&number](const char* name) {
      // Converting a negative double to an unsigned type is undefined, so whatever is not above 0,
      // NaN included, becomes 0. A fraction is cut off: 12.9 gives 12.
      const double value = number(name);
      return value > 0 ? static_cast<std::uint64_t>(value) : std::uint64_t{0};
    };
    // Only "0" means playing; a report without the parameter is stored as paused.
    records.playback.push_back({Printable(req.get_param_value("film")), Printable(req.get_param_value("event")), req.get_param_value("paused") != "0",
                                number("time"), count("decoded"), count("dropped"), count("stalls"), now});
    res.status = 204;
    return;
  }
  std::string lines;
  for (const auto& report : records.playback) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(report.at.time_since_epoch());
    lines += std::to_string(micros.count()) + " " + report.film + " " + report.event + (report.paused ? " paused " : " playing ") +
             std::to_string(report.time) + " " + std::to_string(report.decoded) + " " + std::to_string(report.dropped) + " " + std::to_string(report.stalls) +
             "\n";
  }
  res.set_content(lines, kText);
}

void ServeState(const httplib::Request& req, httplib::Response& res, SiteRecords& records, Server&) {
  if (req.has_param("version")) {
    // An unknown name is answered with the list of valid ones and leaves the state untouched.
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
    // Locked for the assignment alone; the lock is gone again before records.State() is called for
    // the answer.
    std::lock_guard lock(records.mutex);
    records.state = *wanted;
  }
  res.set_content("version=" + std::string(ToString(records.State())) + "\n", kText);
}

struct ControlRoute {
  std::string_view path;
  Endpoint endpoint;
};

// A new endpoint needs a row here to be reachable. Paths are compared whole, so a trailing slash
// or a longer path does not match.
constexpr ControlRoute kEndpoints[] = {
    {paths::kControlHits, ServeHits},           {paths::kControlCookies, ServeCookies},   {paths::kControlLogins, ServeLogins},
    {paths::kControlDownloads, ServeDownloads}, {paths::kControlRedirect, ServeRedirect}, {paths::kControlLoaded, ServeLoaded},
    {paths::kControlPlayer, ServePlayer},       {paths::kControlPlayback, ServePlayback}, {paths::kControlState, ServeState},
    {paths::kControlLobby, ServeLobbyKind},
};

}  // namespace

void ServeControl(const httplib::Request& req, httplib::Response& res, SiteRecords& records, Server& server) {
  // Set before the lookup so that errors carry it too; a cached answer would show a test old
  // counts or settings.
  res.set_header("Cache-Control", "no-store");
  for (const auto& route : kEndpoints) {
    if (req.path == route.path) {
      route.endpoint(req, res, records, server);
      return;
    }
  }
  res.status = 404;
  res.set_content("unknown control endpoint\n", kText);
}

}  // namespace zolvue::demo
