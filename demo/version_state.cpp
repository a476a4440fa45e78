/*
 * Turns state names into VersionState values and back through one table, and answers the version
 * page according to the state. Simple states fill the response at once. The held, dropped, huge
 * and trickling ones install a content provider, which httplib calls after the handler has
 * returned; so the providers share ownership of their page text and hold the server by reference,
 * which must outlive them.
 */
#include "version_state.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "pages.h"
#include "server.h"
#include "text.h"

namespace zolvue::demo {

namespace {

struct StateName {
  VersionState state;
  std::string_view name;
};

// Row order is the order VersionStateNames() reports. The size must match the rows: a spare
// element would be zero-filled, and its empty name would make ParseVersionState("") succeed.
constexpr std::array<StateName, 17> kStateNames{{
    {VersionState::Current, "current"},
    {VersionState::Other, "other"},
    {VersionState::Foreign, "foreign"},
    {VersionState::Error, "error"},
    {VersionState::Hang, "hang"},
    {VersionState::NotHtml, "nothtml"},
    {VersionState::Dropped, "drop"},
    {VersionState::NotFound, "notfound"},
    {VersionState::Image, "image"},
    {VersionState::Json, "json"},
    {VersionState::Empty, "empty"},
    {VersionState::Huge, "huge"},
    {VersionState::Trickle, "trickle"},
    {VersionState::Loop, "loop"},
    {VersionState::Away, "away"},
    {VersionState::Extra, "extra"},
    {VersionState::File, "file"},
}};

// About how long the huge version page is (whole lines).
constexpr std::size_t kHugeBytes = 50 * 1024 * 1024;

void HoldAnswer(const httplib::Request& req, httplib::Response& res, Server& server) {
  // Announce the whole page but send only its beginning, like a server that
  // stalled mid-response: the marker arrives, the document never completes.
  auto page = std::make_shared<const std::string>(pages::VersionMarkerPage("qorvav11"));
  // Without a "<body>" find() gives npos and the minimum falls back to all but the last byte, so
  // the body always stays short of the announced length. The page must not be empty, or size() - 1
  // wraps around.
  const std::size_t head = std::min(page->find("<body>"), page->size() - 1);
  // Looked up here because the provider is handed only an offset and a sink, not the request.
  const int fd = Server::ConnectionSocket(req);
  res.set_content_provider(page->size(), kHtml, [&server, page, head, fd](std::size_t offset, std::size_t, httplib::DataSink& sink) {
    if (offset == 0) {
      sink.write(page->data(), head);
    }
    // Blocks this worker thread until the server stops, the client hangs up or kHangLimit passes.
    // With fd -1 a hang-up goes unnoticed here.
    server.WaitWhileHeld(fd);
    return false;  // drops the connection unfinished
  });
}

void DropAnswer(httplib::Response& res) {
  // Announce the whole page, send its beginning with the marker, and hang up.
  auto page = std::make_shared<const std::string>(pages::VersionMarkerPage("qorvav11"));
  const std::size_t head = std::min(page->find("<body>"), page->size() - 1);
  // Returning false right after the first write makes httplib give up with the announced length
  // unmet, which the client sees as a broken transfer.
  res.set_content_provider(page->size(), kHtml, [page, head](std::size_t offset, std::size_t, httplib::DataSink& sink) {
    if (offset == 0) {
      sink.write(page->data(), head);
    }
    return false;
  });
}

void HugeAnswer(httplib::Response& res, Server& server) {
  // Made up as it goes: one block of whole log lines, shared by every request.
  static const std::string block = [] {
    std::string lines;
    // Stops only after a whole line, so the block can be repeated end to end without cutting one,
    // at 64 KiB or slightly more.
    while (lines.size() < 64 * 1024) {
      lines += pages::VersionLogLine();
    }
    return lines;
  }();
  auto head = std::make_shared<const std::string>(pages::VersionLogHead());
  auto tail = std::make_shared<const std::string>(pages::VersionLogTail());
  const std::size_t line = pages::VersionLogLine().size();
  // The division rounds down to whole lines. With a head of 100 bytes, a tail of 50 and lines of
  // 80, 52428650 bytes remain, 655358 lines fit, and the length comes to 52428790, ten under
  // kHugeBytes.
  const std::size_t bodyEnd = head->size() + (kHugeBytes - head->size() - tail->size()) / line * line;
  const std::size_t length = bodyEnd + tail->size();
  res.set_content_provider(length, kHtml, [&server, head, tail, bodyEnd, length](std::size_t offset, std::size_t, httplib::DataSink& sink) {
    // Checked before each piece, so that stopping the server need not wait for the whole page to
    // be sent.
    if (server.Stopping()) {
      return false;
    }
    if (offset < head->size()) {
      return sink.write(head->data() + offset, head->size() - offset);
    }
    if (offset < bodyEnd) {
      // Offsets count from the start of the page, so the head is taken off before wrapping. With a
      // head of 100 and a block of 65600, offset 65700 is back at block position 0. The write ends
      // at the block's end or at bodyEnd, whichever comes first.
      const std::size_t at = (offset - head->size()) % block.size();
      return sink.write(block.data() + at, std::min(block.size() - at, bodyEnd - offset));
    }
    return sink.write(tail->data() + (offset - bodyEnd), length - offset);
  });
}

void TrickleAnswer(const httplib::Request& req, httplib::Response& res, Server& server) {
  // The marker arrives at once; the document never ends, though bytes keep coming.
  auto page = std::make_shared<const std::string>(pages::VersionMarkerPage("qorvav11"));
  // The whole page may go out here, unlike in HoldAnswer(): a chunked answer announces no length,
  // so it stays unfinished anyway.
  const std::size_t head = std::min(page->find("</body>"), page->size());
  const int fd = Server::ConnectionSocket(req);
  // Fixed once for the whole answer; the provider runs again for each byte and must not restart
  // the limit.
  const auto deadline = std::chrono::steady_clock::now() + Server::kHangLimit;
  res.set_chunked_content_provider(kHtml, [&server, page, head, fd, deadline](std::size_t offset, httplib::DataSink& sink) {
    if (offset == 0) {
      return sink.write(page->data(), head);
    }
    // WaitATick() comes first because it also paces the answer: one byte per 100 ms, about ten a
    // second.
    if (!server.WaitATick() || std::chrono::steady_clock::now() > deadline || (fd >= 0 && Server::PeerClosed(fd))) {
      return false;
    }
    return sink.write(".", 1);
  });
}

}  // namespace

// Matches the exact lower-case spelling; "Current" gives nothing.
std::optional<VersionState> ParseVersionState(std::string_view name) {
  for (const auto& entry : kStateNames) {
    if (entry.name == name) {
      return entry.state;
    }
  }
  return std::nullopt;
}

std::string_view ToString(VersionState state) {
  for (const auto& entry : kStateNames) {
    if (entry.state == state) {
      return entry.name;
    }
  }
  // Reached only for a value without a row in the table.
  return "current";
}

const std::vector<std::string_view>& VersionStateNames() {
  // Built once, on first use; the views point at string literals and stay valid.
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const auto& entry : kStateNames) {
      out.push_back(entry.name);
    }
    return out;
  }();
  return names;
}

void AnswerVersionPage(VersionState state, const std::string& awayAddress, const httplib::Request& req, httplib::Response& res, Server& server) {
  // The client must see every state change at once.
  res.set_header("Cache-Control", "no-store");
  // Has no default, so compilers that check enum switches can warn when a new state lacks a case.
  switch (state) {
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
      HoldAnswer(req, res, server);
      return;
    case VersionState::Dropped:
      DropAnswer(res);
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
      HugeAnswer(res, server);
      return;
    case VersionState::Trickle:
      TrickleAnswer(req, res, server);
      return;
    case VersionState::Loop:
      res.set_redirect(req.path);
      return;
    case VersionState::Away: {
      std::string address = awayAddress;
      if (address.empty()) {
        address = "http://127.0.0.2:" + std::to_string(server.Port()) + req.path;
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

}  // namespace zolvue::demo
