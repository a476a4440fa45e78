#include "core/whole_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

namespace zolvue::core {
namespace {

void RemoveQuietly(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

// A new file beside `file` holding all of `bytes`, or an empty path when it could not be
// written whole (and then nothing is left behind).
std::filesystem::path WriteTempBeside(const std::filesystem::path& file, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 8; ++attempt) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto temp = file.parent_path() /
                      ("." + file.filename().string() + "." + std::to_string(stamp) + "-" + std::to_string(counter++) + ".tmp");
    // "x" opens only a file it creates itself: never one already there, nor through a link.
    std::FILE* out = std::fopen(temp.c_str(), "wbx");
    if (!out) {
      if (errno == EEXIST) continue;
      return {};
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Closing flushes, so a full disk often shows only here.
    const bool closed = std::fclose(out) == 0;
    if (written && closed) return temp;
    RemoveQuietly(temp);
    return {};
  }
  return {};
}

bool NameIsFree(const std::filesystem::path& file) {
  std::error_code error;
  return std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found;
}

}  // namespace

bool CreateWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  if (!NameIsFree(file)) return false;
  const auto temp = WriteTempBeside(file, bytes);
  if (temp.empty()) return false;
  std::error_code error;
  // A hard link takes the name only while it is free, so a file that appeared meanwhile is
  // never replaced.
  std::filesystem::create_hard_link(temp, file, error);
  // File systems without hard links (FAT) get a rename after one more look instead.
  if (error && error != std::errc::file_exists && NameIsFree(file)) std::filesystem::rename(temp, file, error);
  RemoveQuietly(temp);
  return !error;
}

bool CanCreateFilesIn(const std::filesystem::path& dir) {
  const auto probe = WriteTempBeside(dir / ".zolvue-write-test", {});
  if (probe.empty()) return false;
  RemoveQuietly(probe);
  return true;
}

bool ReplaceWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  const auto temp = WriteTempBeside(file, bytes);
  if (temp.empty()) return false;
  std::error_code error;
  std::filesystem::rename(temp, file, error);
  if (error) RemoveQuietly(temp);
  return !error;
}

}  // namespace zolvue::core
