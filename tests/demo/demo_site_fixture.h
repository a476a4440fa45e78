// The demo service in-process on a free loopback port, with a client of cpp-httplib and the
// request log it keeps, for the demo's tests.
#pragma once

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "demo_site.h"

namespace zolvue::demo::testing {

using namespace std::chrono_literals;

inline constexpr const char* kHtml = "text/html; charset=utf-8";
inline constexpr std::string_view kMarker = "<html><head><title>qorvav11</title>";

inline bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The ".html" after the number keeps ids apart: the link for 10 does not match inside the link for
// 101.
inline std::string play_link(int id) { return "href=\"/zvrom/play/" + std::to_string(id) + ".html\""; }

class DemoSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is attached before Start so that the first request is in it. The mutex guards log_
    // because lines can arrive on a thread other than the test's.
    site_.SetRequestLog([this](const std::string& line) {
      std::lock_guard lock(log_mutex_);
      log_.push_back(line);
    });
    ASSERT_TRUE(site_.Start(0));
    ASSERT_GT(site_.Port(), 0);
  }

  // The read timeout limits the wait for more data, not the length of the whole exchange.
  httplib::Client client(std::chrono::milliseconds read_timeout = 5s) const {
    httplib::Client cli("127.0.0.1", site_.Port());
    cli.set_connection_timeout(2s);
    cli.set_read_timeout(read_timeout);
    return cli;
  }

  httplib::Result get(const std::string& path) const {
    auto cli = client();
    return cli.Get(path);
  }

  // Hands out a copy made under the lock, so a test can walk it while new lines arrive.
  std::vector<std::string> log() {
    std::lock_guard lock(log_mutex_);
    return log_;
  }

  DemoSite site_;
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

}  // namespace zolvue::demo::testing
