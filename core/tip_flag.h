#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace zolvue::core {

// The one setting the program remembers between runs: whether the tray tip was dismissed.
// It lives in a one-line text file, "on" or "off" followed by CR LF, and each operation opens,
// reads or writes, and closes it again. Nothing here shows an error, and nothing ever writes
// "off" over a file that is there or puts a half-written file in place.
//
// How each state of data.dat comes out:
//   missing                 reads "", so the tip shows; EnsureTipFile makes it "off" CR LF, a
//                           dismissal makes it "on" CR LF
//   empty, or CR LF only    reads "", so the tip shows; stays until a dismissal replaces it
//   binary bytes, NULs      read as they are up to the first CR; not "on" unless exactly that
//   huge                    only its first kTipLineLimit bytes are read; without a CR among
//                           them it is not "on"
//   folder, FIFO, device    never opened (a FIFO would block, a device never ends) and never
//                           replaced: reads "", so the tip comes back at every minimise
//   link                    followed: the file it leads to is read and, on a dismissal, replaced
//                           in its own folder; a link that leads nowhere or in a circle reads
//                           "" and is left alone
//   unreadable or read-only reads "", so the tip shows; a dismissal replaces it with a fresh
//                           "on" CR LF when the folder may be written to
//   cannot be looked at     EnsureTipFile leaves it alone rather than write "off" over it
//   in an unwritable folder ChooseTipDirectory keeps it in the user's data folder instead
inline constexpr std::string_view kTipFileName = "data.dat";
inline constexpr std::string_view kTipDismissed = "on";
inline constexpr std::string_view kTipNotDismissed = "off";

// The most of the first line that is read. The flag is only ever compared with "on", so a line
// cut here reads the same; a file of any size costs no more memory than this.
inline constexpr std::size_t kTipLineLimit = 64;

// Creates `dir`/data.dat holding "off" CR LF when nothing of that name is there. Returns true
// only when it created the file: the first run. When the file cannot be made, or the name is
// taken by anything at all, nothing changes and it returns false.
bool EnsureTipFile(const std::filesystem::path& dir);

// The file's first line: everything up to the first CR (a LF right after it belongs to the line
// break), or the whole file if it has none, cut at kTipLineLimit bytes. A file that cannot be
// read yields "", which counts as not dismissed, so the tip keeps showing.
std::string ReadTipFlag(const std::filesystem::path& dir);

// What ReadTipFlag returns for a file holding `bytes`.
std::string_view FirstTipLine(std::string_view bytes);

// Makes the file `word` CR LF, whole: the old file stays as it was until the new one is
// complete. A failed write is silently dropped.
void WriteTipFlag(const std::filesystem::path& dir, std::string_view word);

// True when `flag` (as ReadTipFlag returns it) says the tip was dismissed.
inline bool TipDismissed(std::string_view flag) { return flag == kTipDismissed; }

// Where data.dat lives: next to the executable when that directory can be written, otherwise in
// the user's own data directory, so that an installed program still remembers the user's "on".
std::filesystem::path ChooseTipDirectory(const std::filesystem::path& appDir, const std::filesystem::path& userDataDir);

}  // namespace zolvue::core
