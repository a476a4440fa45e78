// The control API under /_demo/, for tests: what the site has seen, and switches for how it
// answers. README.md lists its endpoints.
#pragma once

#include <httplib.h>

namespace zolvue::demo {

class Server;
struct SiteRecords;

void ServeControl(const httplib::Request& req, httplib::Response& res, SiteRecords& records, Server& server);

}  // namespace zolvue::demo
