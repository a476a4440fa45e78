#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zolvue::core::testing_support {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("zolvue-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  void Write(std::string_view name, std::string_view bytes) const { std::ofstream(path_ / name, std::ios::binary) << bytes; }
  std::string Read(std::string_view name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in the directory, sorted and separated by blanks: shows what a write left behind.
  std::string Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : " ") + name;
    return out;
  }

 private:
  std::filesystem::path path_;
};

// What has the name `path`, in words a test can compare: "missing", "directory", "fifo", the
// bytes of a file in quotes, or "link to TARGET" followed by what the link leads to.
inline std::string DescribeEntry(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  switch (fs::symlink_status(path, error).type()) {
    case fs::file_type::not_found:
      return "missing";
    case fs::file_type::directory:
      return "directory";
    case fs::file_type::fifo:
      return "fifo";
    case fs::file_type::symlink: {
      const auto target = fs::read_symlink(path, error);
      const auto resolved = fs::canonical(path, error);
      return "link to " + target.string() + (error ? "" : " -> " + DescribeEntry(resolved));
    }
    case fs::file_type::regular: {
      std::ifstream in(path, std::ios::binary);
      return '"' + std::string(std::istreambuf_iterator<char>(in), {}) + '"';
    }
    default:
      return "something else";
  }
}

}  // namespace zolvue::core::testing_support
