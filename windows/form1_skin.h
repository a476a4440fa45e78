#pragma once

#include <array>
#include <cstddef>

#include "core/page_table.h"
#include "windows/control_table.h"

namespace zolvue::windows {

namespace form1_rows {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr FontSpec kWordFont{Face::MiniJianYiHei, 21.75f, true};

// The four frames and their contents. Frames front to back: the compact toolbar, the loading
// overlay, the browser area, the title bar.
inline constexpr ControlSpec kFrames[] = {
    {.name = "Frame4", .kind = Kind::Frame, .left = -720, .top = 1800, .width = 11415, .height = 405, .background = kBlack, .visible = false},
    {.name = "Image42", .kind = Kind::Image, .container = "Frame4", .left = 0, .top = 0, .width = 1080, .height = 375, .picture = "logo", .fit = Fit::Stretched},
    {.name = "Image41", .kind = Kind::Image, .container = "Frame4", .left = 8760, .top = 0, .width = 405, .height = 375, .picture = "forward", .fit = Fit::Stretched, .tooltip = "前进"},
    {.name = "Image40", .kind = Kind::Image, .container = "Frame4", .left = 8280, .top = 0, .width = 405, .height = 375, .picture = "refresh", .fit = Fit::Stretched, .tooltip = "刷新"},
    {.name = "Image39", .kind = Kind::Image, .container = "Frame4", .left = 7800, .top = 0, .width = 405, .height = 375, .picture = "back", .fit = Fit::Stretched, .tooltip = "后退"},
    {.name = "Image35", .kind = Kind::Image, .container = "Frame4", .left = 9840, .top = 120, .width = 255, .height = 255, .picture = "mode-lit", .fit = Fit::Stretched, .tooltip = "普通模式"},
    {.name = "Image36", .kind = Kind::Image, .container = "Frame4", .left = 10200, .top = 120, .width = 255, .height = 255, .picture = "tray-lit", .fit = Fit::Stretched, .tooltip = "最小化到系统托盘"},
    {.name = "Image37", .kind = Kind::Image, .container = "Frame4", .left = 10560, .top = 120, .width = 255, .height = 255, .picture = "exit-lit", .fit = Fit::Stretched, .tooltip = "退出"},
    {.name = "Image38", .kind = Kind::Image, .container = "Frame4", .left = 0, .top = 0, .width = 9855, .height = 405, .picture = "highlight", .fit = Fit::Stretched},

    {.name = "Frame1", .kind = Kind::Frame, .left = 0, .top = 1560, .width = 15200, .height = 9000, .background = kBlack},
    {.name = "Label1", .kind = Kind::Label, .container = "Frame1", .left = 6240, .top = 5040, .width = 3240, .height = 495, .text = "数据加载中...",
     .color = kWhite, .font = {Face::HeiTi, 24, true}},
    {.name = "Image1", .kind = Kind::Image, .container = "Frame1", .left = 3960, .top = 1800, .width = 7005, .height = 2445, .picture = "loading"},

    {.name = "Frame2", .kind = Kind::Frame, .left = 0, .top = 1560, .width = 15200, .height = 8000, .background = kBlack},
    {.name = "WebBrowser1", .kind = Kind::Browser, .container = "Frame2", .left = 0, .top = 0, .width = 15195, .height = 8100},

    {.name = "Frame3", .kind = Kind::Frame, .left = 0, .top = 0, .width = 15195, .height = 1215, .background = kBlack},
    {.name = "Image17", .kind = Kind::Image, .container = "Frame3", .left = 14040, .top = 210, .width = 255, .height = 255, .picture = "mode-lit", .fit = Fit::Stretched, .visible = false, .tooltip = "简洁模式"},
    {.name = "Image16", .kind = Kind::Image, .container = "Frame3", .left = 14040, .top = 210, .width = 255, .height = 255, .picture = "mode", .fit = Fit::Stretched, .spoken = "简洁模式"},
    {.name = "Image12", .kind = Kind::Image, .container = "Frame3", .left = 14160, .top = 600, .width = 765, .height = 510, .picture = "forward", .fit = Fit::Stretched, .tooltip = "前进"},
    {.name = "Image11", .kind = Kind::Image, .container = "Frame3", .left = 13320, .top = 600, .width = 765, .height = 510, .picture = "refresh", .fit = Fit::Stretched, .tooltip = "刷新"},
    {.name = "Image10", .kind = Kind::Image, .container = "Frame3", .left = 12490, .top = 600, .width = 765, .height = 510, .picture = "back", .fit = Fit::Stretched, .tooltip = "后退"},
    {.name = "Label5", .kind = Kind::Label, .container = "Frame3", .left = 10320, .top = 405, .width = 1860, .height = 525, .text = "关于程序", .color = kWhite, .font = kWordFont},
    {.name = "Image9", .kind = Kind::Image, .container = "Frame3", .left = 10080, .top = 140, .width = 2310, .height = 900, .picture = "highlight", .visible = false},
    {.name = "Label4", .kind = Kind::Label, .container = "Frame3", .left = 7800, .top = 400, .width = 1860, .height = 525, .text = "我的收藏", .color = kWhite, .font = kWordFont, .link = true},
    {.name = "Image8", .kind = Kind::Image, .container = "Frame3", .left = 7560, .top = 140, .width = 2310, .height = 900, .picture = "highlight", .visible = false},
    {.name = "Label3", .kind = Kind::Label, .container = "Frame3", .left = 5280, .top = 400, .width = 1860, .height = 525, .text = "搜索电影", .color = kWhite, .font = kWordFont, .link = true},
    {.name = "Image7", .kind = Kind::Image, .container = "Frame3", .left = 5040, .top = 140, .width = 2310, .height = 900, .picture = "highlight", .visible = false},
    {.name = "Label2", .kind = Kind::Label, .container = "Frame3", .left = 2760, .top = 405, .width = 1860, .height = 525, .text = "返回大厅", .color = kWhite, .font = kWordFont, .link = true},
    {.name = "Image5", .kind = Kind::Image, .container = "Frame3", .left = 2520, .top = 140, .width = 2310, .height = 900, .picture = "highlight", .visible = false},
    {.name = "Image6", .kind = Kind::Image, .container = "Frame3", .left = 14760, .top = 210, .width = 255, .height = 255, .picture = "exit-lit", .fit = Fit::Stretched, .visible = false, .tooltip = "退出"},
    {.name = "Image4", .kind = Kind::Image, .container = "Frame3", .left = 14400, .top = 210, .width = 255, .height = 255, .picture = "tray-lit", .fit = Fit::Stretched, .visible = false, .tooltip = "最小化到系统托盘"},
    {.name = "Image3", .kind = Kind::Image, .container = "Frame3", .left = 0, .top = 0, .width = 2400, .height = 1155, .picture = "logo"},
    {.name = "Image15", .kind = Kind::Image, .container = "Frame3", .left = 14760, .top = 210, .width = 255, .height = 255, .picture = "exit", .fit = Fit::Stretched, .spoken = "退出"},
    {.name = "Image14", .kind = Kind::Image, .container = "Frame3", .left = 14400, .top = 210, .width = 255, .height = 255, .picture = "tray", .fit = Fit::Stretched, .spoken = "最小化到系统托盘"},
    {.name = "Image2", .kind = Kind::Image, .container = "Frame3", .left = 0, .top = 0, .width = 15195, .height = 1155, .picture = "titlebar", .fit = Fit::Stretched},
};

// The two bars placed directly on the form, behind the category buttons.
inline constexpr ControlSpec kBars[] = {
    {.name = "Image13", .kind = Kind::Image, .left = 0, .top = 9480, .width = 15180, .height = 525, .picture = "bottombar", .fit = Fit::Stretched},
    {.name = "Image18", .kind = Kind::Image, .left = 0, .top = 1200, .width = 14940, .height = 390, .picture = "categorybar", .fit = Fit::Stretched},
};

// The category buttons come from the page table, which also knows where each one leads.
constexpr ControlSpec CategoryRow(const core::CategoryButton& button) {
  return {.name = button.control, .kind = Kind::Image, .left = button.left, .top = core::kCategoryButtonTop,
          .width = core::kCategoryButtonWidth, .height = core::kCategoryButtonHeight, .picture = button.picture,
          .spoken = button.word, .link = true};
}

constexpr auto Form1Table() {
  std::array<ControlSpec, std::size(kFrames) + core::kCategoryButtons.size() + std::size(kBars)> rows{};
  std::size_t at = 0;
  for (const auto& row : kFrames) rows[at++] = row;
  for (const auto& button : core::kCategoryButtons) rows[at++] = CategoryRow(button);
  for (const auto& row : kBars) rows[at++] = row;
  return rows;
}

}  // namespace form1_rows

// The main window: the title bar, the browser area, the loading overlay and the compact
// toolbar as frames; the sixteen category buttons and the two bars on the form behind them.
inline constexpr auto kForm1Skin = form1_rows::Form1Table();

}  // namespace zolvue::windows
