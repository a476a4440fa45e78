#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zolvue::core {

// Paths of the service's pages, appended directly to the site root.
namespace paths {
inline constexpr std::string_view kLobby = "/zvrom/zvplay.html";
inline constexpr std::string_view kSearch = "/zvrom/ss.html";
inline constexpr std::string_view kFavourites = "/zvrom/sc.html";
inline constexpr std::string_view kLiveTv = "/tv/index.asp";
inline constexpr std::string_view kVersion = "/zvpcs.asp";
inline constexpr std::string_view kStatistics = "/zvtj.html";
inline constexpr std::string_view kDownload = "/zvdl.html";
inline constexpr std::string_view kHome = "";
}  // namespace paths

// One button of the main window's category bar. `left` is in twips; `picture` names the skin
// picture that carries the button's word.
struct CategoryButton {
  std::string_view control;
  float left;
  std::string_view word;
  std::string_view picture;
  std::string_view path;
};

inline constexpr float kCategoryButtonTop = 1200;
inline constexpr float kCategoryButtonWidth = 750;
inline constexpr float kCategoryButtonHeight = 390;

// Left to right, as the bar shows them.
inline constexpr std::array<CategoryButton, 16> kCategoryButtons = {{
    {"Image19", 1560, "动作片", "category/action", "/zvrom/ty01.html"},
    {"Image29", 2400, "喜剧片", "category/comedy", "/zvrom/ty02.html"},
    {"Image28", 3240, "爱情片", "category/romance", "/zvrom/ty03.html"},
    {"Image27", 4080, "科幻片", "category/scifi", "/zvrom/ty04.html"},
    {"Image26", 4920, "恐怖片", "category/horror", "/zvrom/ty05.html"},
    {"Image25", 5760, "剧情片", "category/drama", "/zvrom/ty11.html"},
    {"Image24", 6600, "电视剧", "category/series", "/zvrom/ty08.html"},
    {"Image23", 7440, "儿童片", "category/children", "/zvrom/ty10.html"},
    {"Image22", 8280, "综艺片", "category/variety", "/zvrom/ty12.html"},
    {"Image21", 9120, "原版动漫", "category/anime", "/zvrom/ty07.html"},
    {"Image31", 9960, "粤语动漫", "category/anime-cantonese", "/zvrom/ty06.html"},
    {"Image32", 10800, "国语动漫", "category/anime-mandarin", "/zvrom/ty09.html"},
    {"Image30", 11640, "粤语片", "category/cantonese", "/zvrom/ty13.html"},
    {"Image33", 12480, "高清片", "category/hd", "/zvrom/ty16.html"},
    {"Image34", 13320, "MTV", "category/mtv", "/zvrom/ty15.html"},
    {"Image43", 14160, "直播", "category/live", std::string_view(paths::kLiveTv)},
}};

// A validated site root: http or https, a host, an optional port, nothing after it.
struct SiteRootResult {
  std::optional<std::string> root;  // without a trailing slash
  std::string error;                // why the text was refused, when root is empty
};
SiteRootResult ParseSiteRoot(std::string_view text);

// The site root the program was built with.
std::string_view DefaultSiteRoot();

// Every address the program opens: the site root followed directly by a page path.
class PageTable {
 public:
  explicit PageTable(std::string siteRoot);

  const std::string& SiteRoot() const { return root_; }
  std::string Address(std::string_view path) const { return root_ + std::string(path); }

  std::string Lobby() const { return Address(paths::kLobby); }
  std::string Search() const { return Address(paths::kSearch); }
  std::string Favourites() const { return Address(paths::kFavourites); }
  std::string VersionPage() const { return Address(paths::kVersion); }
  std::string StatisticsPage() const { return Address(paths::kStatistics); }
  std::string DownloadPage() const { return Address(paths::kDownload); }
  std::string HomePage() const { return Address(paths::kHome); }

 private:
  std::string root_;
};

}  // namespace zolvue::core
