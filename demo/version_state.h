// The states the version page can be put in, and the answer each one gives.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace zolvue::demo {

class Server;

// What /zvpcs.asp answers; the client decides from it whether it talks to the
// service, and whether a newer client exists.
enum class VersionState {
  Current,   // marker page of version 1.1
  Other,     // marker page of a newer version
  Foreign,   // some other site's page (a captive portal, a router), status 200
  Error,     // status 500
  Hang,      // headers and part of the body, then nothing until stop
  NotHtml,   // 200 text/plain
  Dropped,   // headers and part of the body, then the connection closes
  NotFound,  // status 404
  Image,     // 200 image/gif
  Json,      // 200 application/json that mentions the marker
  Empty,     // 200 text/html with an empty body
  Huge,      // 200 text/html of 50 MiB without the marker, made up as it is sent
  Trickle,   // the marker page's start, then a byte now and then, never ending until stop
  Loop,      // a redirect to itself, every time
  Away,      // a redirect to another origin (see DemoSite::SetAwayAddress)
  Extra,     // the marker page with a meta element before the title
  File,      // 200 application/octet-stream, as an attachment to save
};

std::optional<VersionState> ParseVersionState(std::string_view name);
std::string_view ToString(VersionState state);
// The accepted names, in the order of the enum: "current", "other", ...
const std::vector<std::string_view>& VersionStateNames();

// Answers a request for the version page as `state` says. `awayAddress` is where the away state
// sends the client; empty, the version page on another loopback address and the server's port.
// The held and trickling answers end when `server` stops or the client hangs up.
void AnswerVersionPage(VersionState state, const std::string& awayAddress, const httplib::Request& req, httplib::Response& res, Server& server);

}  // namespace zolvue::demo
