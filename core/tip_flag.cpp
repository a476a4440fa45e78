#include "core/tip_flag.h"

#include <fstream>
#include <system_error>

#include "core/whole_file.h"

namespace zolvue::core {
namespace {

namespace fs = std::filesystem;

fs::path TipFile(const fs::path& dir) { return dir / kTipFileName; }

std::string Line(std::string_view word) { return std::string(word) + "\r\n"; }

}  // namespace

bool EnsureTipFile(const fs::path& dir) {
  // Only a name that is certainly free is taken: a file that merely could not be looked at may
  // hold the user's "on".
  return CreateWholeFile(TipFile(dir), Line(kTipNotDismissed));
}

std::string_view FirstTipLine(std::string_view bytes) { return bytes.substr(0, bytes.find('\r')).substr(0, kTipLineLimit); }

std::string ReadTipFlag(const fs::path& dir) {
  // Only an ordinary file is opened: a FIFO would block the program, a device might never end.
  std::error_code error;
  if (!fs::is_regular_file(TipFile(dir), error)) return {};
  std::ifstream in(TipFile(dir), std::ios::binary);
  std::string head(kTipLineLimit, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A read that broke off may have stopped right after "on" in a longer line.
  if (in.bad()) return {};
  head.resize(static_cast<std::size_t>(in.gcount()));
  return std::string(FirstTipLine(head));
}

void WriteTipFlag(const fs::path& dir, std::string_view word) {
  fs::path file = TipFile(dir);
  std::error_code error;
  // A link stays a link: the file it leads to is the one rewritten.
  if (fs::is_symlink(fs::symlink_status(file, error))) {
    file = fs::canonical(file, error);
    if (error) return;
  }
  const auto type = fs::status(file, error).type();
  if (type != fs::file_type::regular && type != fs::file_type::not_found) return;
  ReplaceWholeFile(file, Line(word));
}

std::filesystem::path ChooseTipDirectory(const fs::path& appDir, const fs::path& userDataDir) {
  if (CanCreateFilesIn(appDir)) return appDir;
  std::error_code ignored;
  fs::create_directories(userDataDir, ignored);
  return userDataDir;
}

}  // namespace zolvue::core
