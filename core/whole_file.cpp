#include "core/whole_file.h"

#if defined(__linux__)
#include <fcntl.h>
#include <stdio.h>
#endif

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
    const auto temp = file.parent_path() / ("." + file.filename().string() + "." + std::to_string(stamp) + "-" + std::to_string(counter++) + ".tmp");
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

Placed PlaceWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A hard link takes the name only while it is free, in one step, so a file that appeared
  // meanwhile is never replaced.
  std::error_code error;
  std::filesystem::create_hard_link(from, to, error);
  if (!error) {
    RemoveQuietly(from);
    return Placed::Done;
  }
  if (error == std::errc::file_exists) return Placed::NameTaken;
    // File systems without hard links (FAT) still refuse a taken name in a rename that is asked to.
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Placed::Done;
  if (errno == EEXIST) return Placed::NameTaken;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Placed::Failed;
#endif
  // Where neither is had, a rename after one more look.
  if (!NameIsFree(to)) return Placed::NameTaken;
  std::filesystem::rename(from, to, error);
  return error ? Placed::Failed : Placed::Done;
}

bool CreateWholeFile(const std::filesystem::path& file, std::string_view bytes) {
  if (!NameIsFree(file)) return false;
  const auto temp = WriteTempBeside(file, bytes);
  if (temp.empty()) return false;
  const bool placed = PlaceWithoutReplacing(temp, file) == Placed::Done;
  RemoveQuietly(temp);
  return placed;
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
