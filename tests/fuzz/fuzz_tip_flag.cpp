// data.dat holding any bytes at all: the first line as read from memory and from a real file,
// against a plain full read of it, and the writes that follow.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "core/tip_flag.h"
#include "fuzz_check.h"

namespace {

namespace fs = std::filesystem;
using namespace zolvue::core;

// One folder for the whole run, under $TMPDIR, removed when the fuzzer ends normally. Never
// destroyed, so the removal at exit still has its name.
const fs::path& Folder() {
  static const fs::path* const folder = [] {
    std::string pattern = (fs::temp_directory_path() / "zolvue-fuzz-tip-XXXXXX").string();
    CHECK(mkdtemp(pattern.data()) != nullptr);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(*folder, ignored);
    });
    return new fs::path(pattern);
  }();
  return *folder;
}

std::string FullFirstLine(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  std::string line;
  std::getline(in, line, '\r');
  return line;
}

std::string FileBytes() {
  std::ifstream in(Folder() / "data.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool OnlyTheFileIsThere() { return std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()) == 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string fullLine = FullFirstLine(bytes);
  const std::string_view line = FirstTipLine(bytes);

  // The bounded line is the full line cut at the limit, and says "on" exactly when it does.
  CHECK(line == std::string_view(fullLine).substr(0, kTipLineLimit));
  CHECK(TipDismissed(line) == (fullLine == kTipDismissed));

  // Through a real file, written by someone else: read the same; never rewritten by the first run.
  std::ofstream(Folder() / "data.dat", std::ios::binary | std::ios::trunc) << bytes;
  CHECK(ReadTipFlag(Folder()) == line);
  CHECK(!EnsureTipFile(Folder()));
  CHECK(FileBytes() == bytes);

  // Written by the program with these bytes as its word: exactly the word and CR LF, nothing left beside it.
  WriteTipFlag(Folder(), bytes);
  CHECK(FileBytes() == std::string(bytes) + "\r\n");
  CHECK(ReadTipFlag(Folder()) == FirstTipLine(std::string(bytes) + "\r\n"));
  CHECK(OnlyTheFileIsThere());

  fs::remove(Folder() / "data.dat");
  CHECK(ReadTipFlag(Folder()).empty());
  CHECK(EnsureTipFile(Folder()));
  CHECK(FileBytes() == "off\r\n" && OnlyTheFileIsThere());
  return 0;
}
