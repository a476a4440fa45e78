#pragma once

#include <filesystem>
#include <string_view>

namespace zolvue::core {

// Writes that put a file in place whole or not at all. The bytes go to a new hidden file in the
// same folder first, which then takes the file's name in one step, so a full disk or a process
// killed midway leaves the old file as it was (at worst with a ".name.*.tmp" beside it).

// Makes `file` holding `bytes` unless something already has that name, even a link that leads
// nowhere or a file that could not be looked at. True when it made the file.
bool CreateWholeFile(const std::filesystem::path& file, std::string_view bytes);

// Gives the file at `from` the name `to` without ever replacing what has that name, a link that
// leads nowhere included, and without following a link there: `from` goes only once `to` is it.
enum class Placed { Done, NameTaken, Failed };
Placed PlaceWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts `bytes` in place as `file`, replacing whatever has that name unless it is a folder (a
// link is replaced itself, not followed). True when the new contents are in place; otherwise
// nothing has changed.
bool ReplaceWholeFile(const std::filesystem::path& file, std::string_view bytes);

// True when a new file can be made in `dir`. Asks the file system itself: permission bits say
// nothing about read-only mounts, ACLs or a privileged user.
bool CanCreateFilesIn(const std::filesystem::path& dir);

}  // namespace zolvue::core
