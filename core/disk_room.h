#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolvue::core {

// The room a disk keeps free of what pages write there, their storage and the files they offer
// alike: the smaller of a fixed amount and a share of the disk, so a small disk is not held
// wholly in reserve.
struct DiskMargin {
  std::int64_t fixed = std::int64_t{1} << 30;
  int percent = 5;

  std::int64_t Of(std::int64_t total) const;
};

// What each site (by origin) keeps on disk.
using SiteUsage = std::map<std::string, std::int64_t>;

// The sites whose storage is to be cleared, given what each keeps `now` and kept when the disk
// last had room (`before`): each one past `quota`; and, when the disk is short of room, the one
// that pushed it there, which grew most since, by `leastPush` or more. A disk that ran short with
// no site growing so was filled by something else (the user's own files, or the engine opening a
// database): clearing a site then would only end the pages that hold its storage, the one the user
// waits for among them, and give back too little to matter. Each named once.
std::vector<std::string> SitesToClear(const SiteUsage& now, const SiteUsage& before, std::int64_t quota, bool shortOfRoom, std::int64_t leastPush);

// The origin ("http://127.0.0.1:8080") whose IndexedDB the engine keeps in a folder of this name
// ("http_127.0.0.1_8080.indexeddb.leveldb", or ".indexeddb.blob"); nothing for any other name.
std::optional<std::string> IndexedDbOrigin(std::string_view folderName);

// The first web origin written in `text` (the engine's index of a site's Cache Storage names
// its origin among binary fields); nothing when there is none.
std::optional<std::string> OriginInText(std::string_view text);

}  // namespace zolvue::core
