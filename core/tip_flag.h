#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zolvue::core {

// The one setting the program remembers between runs: whether the tray tip was dismissed.
// It lives in a one-line text file, "on" or "off" followed by CR LF, and each operation opens,
// reads or writes, and closes it again.
inline constexpr std::string_view kTipFileName = "data.dat";
inline constexpr std::string_view kTipDismissed = "on";
inline constexpr std::string_view kTipNotDismissed = "off";

// Creates `dir`/data.dat holding "off" CR LF unless an ordinary file of that name exists.
// Returns true only when it created the file: the first run. A file that cannot be created
// changes nothing and returns false.
bool EnsureTipFile(const std::filesystem::path& dir);

// The file's first line: everything up to the first CR (a LF right after it belongs to the line
// break), or the whole file if it has none. A file that cannot be read yields "", which counts
// as not dismissed, so the tip keeps showing.
std::string ReadTipFlag(const std::filesystem::path& dir);

// Rewrites the file whole as `word` CR LF. A failed write is silently dropped.
void WriteTipFlag(const std::filesystem::path& dir, std::string_view word);

// True when `flag` (as ReadTipFlag returns it) says the tip was dismissed.
inline bool TipDismissed(std::string_view flag) { return flag == kTipDismissed; }

// Where data.dat lives: next to the executable when that directory can be written, otherwise in
// the user's own data directory, so that an installed program still remembers the user's "on".
std::filesystem::path ChooseTipDirectory(const std::filesystem::path& appDir, const std::filesystem::path& userDataDir);

}  // namespace zolvue::core
