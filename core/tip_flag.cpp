#include "core/tip_flag.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <system_error>

namespace zolvue::core {
namespace {

std::filesystem::path TipFile(const std::filesystem::path& dir) { return dir / kTipFileName; }

bool WriteLine(const std::filesystem::path& file, std::string_view word) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << word << "\r\n";
  out.close();
  return !out.fail();
}

// Asks the file system itself: permission bits say nothing about read-only mounts, ACLs or
// a privileged user, so the only reliable test is creating a file.
bool DirectoryWritable(const std::filesystem::path& dir) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto probe = dir / (".zolvue-write-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (!out) return false;
  }
  std::error_code ignored;
  std::filesystem::remove(probe, ignored);
  return true;
}

}  // namespace

bool EnsureTipFile(const std::filesystem::path& dir) {
  std::error_code error;
  if (std::filesystem::is_regular_file(TipFile(dir), error)) return false;
  return WriteLine(TipFile(dir), kTipNotDismissed);
}

std::string ReadTipFlag(const std::filesystem::path& dir) {
  std::ifstream in(TipFile(dir), std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line, '\r')) return {};
  return line;
}

void WriteTipFlag(const std::filesystem::path& dir, std::string_view word) { WriteLine(TipFile(dir), word); }

std::filesystem::path ChooseTipDirectory(const std::filesystem::path& appDir, const std::filesystem::path& userDataDir) {
  if (DirectoryWritable(appDir)) return appDir;
  std::error_code ignored;
  std::filesystem::create_directories(userDataDir, ignored);
  return userDataDir;
}

}  // namespace zolvue::core
