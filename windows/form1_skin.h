/*
 * The main window's skin is laid out here as one constant table, put together by the compiler from
 * the hand-written frame rows, a row per category button of the page table, and the two bar rows.
 * The name constants are the shared key: a row is named by one, a child row points to its frame by
 * one, and Form1 binds its handlers and shows, hides and moves controls by the same ones. Within a
 * container the row order is the stacking order, front first, so moving a row can hide a control.
 * Positions are twips from the container's corner.
 */
#pragma once

#include <array>
#include <cstddef>

#include "core/page_table.h"
#include "windows/control_table.h"

namespace zolvue::windows {

// The controls of the layout table below, by name: handlers, accessible names and tests refer to
// them through these, so a misspelt control does not compile.
namespace form1 {
// The text, not the constant, is the key: a child row's container has to equal its frame's name. A
// constant added here also needs a row in kFrames or kBars, because the uniqueness check at the
// end looks at rows and does not notice a name without one.
inline constexpr std::string_view Frame1 = "Frame1";
inline constexpr std::string_view Frame2 = "Frame2";
inline constexpr std::string_view Frame3 = "Frame3";
inline constexpr std::string_view Frame4 = "Frame4";
inline constexpr std::string_view Image1 = "Image1";
// The title bar's background, which starts a drag, enters compact mode on a double-click and puts
// the lit pictures out when the pointer crosses it. It spans the whole of Frame3, so its row has
// to stay the last there; further forward it would cover the words and buttons.
inline constexpr std::string_view Image2 = "Image2";
inline constexpr std::string_view Image3 = "Image3";
inline constexpr std::string_view Image4 = "Image4";
// Image5, Image7, Image8 and Image9 are the glows behind the four title-bar words. They start
// hidden, and their rows follow their labels so that the word stays readable in front: Label2 runs
// from 2760 to 4620 across, inside Image5's 2520 to 4830.
inline constexpr std::string_view Image5 = "Image5";
inline constexpr std::string_view Image6 = "Image6";
inline constexpr std::string_view Image7 = "Image7";
inline constexpr std::string_view Image8 = "Image8";
inline constexpr std::string_view Image9 = "Image9";
inline constexpr std::string_view Image10 = "Image10";
inline constexpr std::string_view Image11 = "Image11";
inline constexpr std::string_view Image12 = "Image12";
inline constexpr std::string_view Image13 = "Image13";
inline constexpr std::string_view Image14 = "Image14";
inline constexpr std::string_view Image15 = "Image15";
inline constexpr std::string_view Image16 = "Image16";
// The lit twin of Image16, with the same place and size (14040, 210, 255 by 255). Its row comes
// before Image16's, so once the pointer makes it visible it covers the plain icon and takes the
// click. Image4 over Image14 and Image6 over Image15 work the same way.
inline constexpr std::string_view Image17 = "Image17";
inline constexpr std::string_view Image18 = "Image18";
// Image35 to Image42 belong to the compact toolbar, Frame4. Its buttons show the lit pictures from
// the start, since no plain twins lie beneath them, and Image38 is its background and so its last
// row.
inline constexpr std::string_view Image35 = "Image35";
inline constexpr std::string_view Image36 = "Image36";
inline constexpr std::string_view Image37 = "Image37";
inline constexpr std::string_view Image38 = "Image38";
inline constexpr std::string_view Image39 = "Image39";
inline constexpr std::string_view Image40 = "Image40";
inline constexpr std::string_view Image41 = "Image41";
inline constexpr std::string_view Image42 = "Image42";
inline constexpr std::string_view Label1 = "Label1";
inline constexpr std::string_view Label2 = "Label2";
inline constexpr std::string_view Label3 = "Label3";
inline constexpr std::string_view Label4 = "Label4";
inline constexpr std::string_view Label5 = "Label5";
// Form1 finds the browser by this name for every page command. The browser is a real child widget
// and lies above windowless pictures, so what covers it during a download has to be a frame too:
// Frame1, whose row precedes Frame2's.
inline constexpr std::string_view WebBrowser1 = "WebBrowser1";

// The category buttons are rows of the page table, which also says where each leads; a name not
// found there does not compile.
consteval std::string_view CategoryButton(std::string_view name) {
  // The search runs in the compiler, so a name costs nothing at run time. What comes back is the
  // page table's own text, equal to the argument.
  for (const auto& button : core::kCategoryButtons)
    if (button.control == name) return button.control;
  // A throw cannot be part of a constant expression, so reaching it in a consteval function stops
  // the build at the constant with the wrong name. Nothing is thrown at run time.
  throw "not a category button of the page table";
}
// These constants check one direction only: renaming or removing a button in the page table breaks
// the build here, while a button added there gets its row and its click handler without a
// constant.
inline constexpr std::string_view Image19 = CategoryButton("Image19");
inline constexpr std::string_view Image21 = CategoryButton("Image21");
inline constexpr std::string_view Image22 = CategoryButton("Image22");
inline constexpr std::string_view Image23 = CategoryButton("Image23");
inline constexpr std::string_view Image24 = CategoryButton("Image24");
inline constexpr std::string_view Image25 = CategoryButton("Image25");
inline constexpr std::string_view Image26 = CategoryButton("Image26");
inline constexpr std::string_view Image27 = CategoryButton("Image27");
inline constexpr std::string_view Image28 = CategoryButton("Image28");
inline constexpr std::string_view Image29 = CategoryButton("Image29");
inline constexpr std::string_view Image30 = CategoryButton("Image30");
inline constexpr std::string_view Image31 = CategoryButton("Image31");
inline constexpr std::string_view Image32 = CategoryButton("Image32");
inline constexpr std::string_view Image33 = CategoryButton("Image33");
inline constexpr std::string_view Image34 = CategoryButton("Image34");
// Out of sequence because Image35 to Image42 are taken by the toolbar.
inline constexpr std::string_view Image43 = CategoryButton("Image43");
}  // namespace form1

namespace form1_rows {

constexpr Rgb kBlack{0, 0, 0};
// Label text is black unless a row says otherwise, and Label1 lies on the black Frame1, where
// black text would not show.
constexpr Rgb kWhite{255, 255, 255};
// Shared by the four title-bar words, Label2 to Label5. At 20 twips to the point, 21.75 points is
// 435 twips, within the 525 that their rows give as height.
constexpr FontSpec kWordFont{Face::MiniJianYiHei, 21.75f, true};

// The four frames and their contents. Frames front to back: the compact toolbar, the loading
// overlay, the browser area, the title bar.
inline constexpr ControlSpec kFrames[] = {
    {.name = form1::Frame4, .kind = Kind::Frame, .left = -720, .top = 1800, .width = 11415, .height = 405, .background = kBlack, .visible = false},
    {.name = form1::Image42,
     .kind = Kind::Image,
     .container = form1::Frame4,
     .left = 0,
     .top = 0,
     .width = 1080,
     .height = 375,
     .picture = "logo",
     .fit = Fit::Stretched},
    {.name = form1::Image41,
     .kind = Kind::Image,
     .container = form1::Frame4,
     .left = 8760,
     .top = 0,
     .width = 405,
     .height = 375,
     .picture = "forward",
     .fit = Fit::Stretched,
     .tooltip = "前进"},
    {.name = form1::Image40,
     .kind = Kind::Image,
     .container = form1::Frame4,
     .left = 8280,
     .top = 0,
     .width = 405,
     .height = 375,
     .picture = "refresh",
     .fit = Fit::Stretched,
     .tooltip = "刷新"},
    {.name = form1::Image39,
     .kind = Kind::Image,
     .container = form1::Frame4,
     .left = 7800,
     .top = 0,
     .width = 405,
     .height = 375,
     .picture = "back",
     .fit = Fit::Stretched,
     .tooltip = "后退"},
    {.name = form1::Image35,
     .kind = Kind::Image,
     .container = form1::Frame4,
     .left = 9840,
     .top = 120,
     .width = 255,
     .height = 255,
     .picture = "mode-lit",
     .fit = Fit::Stretched,
     .tooltip = "普通模式"},
    {.name = form1::Image36,
     .kind = Kind::Image,
     .container = form1::Frame4,
     .left = 10200,
     .top = 120,
     .width = 255,
     .height = 255,
     .picture = "tray-lit",
     .fit = Fit::Stretched,
     .tooltip = "最小化到系统托盘"},
    {.name = form1::Image37,
     .kind = Kind::Image,
     .container = form1::Frame4,
     .left = 10560,
     .top = 120,
     .width = 255,
     .height = 255,
     .picture = "exit-lit",
     .fit = Fit::Stretched,
     .tooltip = "退出"},
    {.name = form1::Image38,
     .kind = Kind::Image,
     .container = form1::Frame4,
     .left = 0,
     .top = 0,
     .width = 9855,
     .height = 405,
     .picture = "highlight",
     .fit = Fit::Stretched},

    {.name = form1::Frame1, .kind = Kind::Frame, .left = 0, .top = 1560, .width = 15200, .height = 9000, .background = kBlack},
    {.name = form1::Label1,
     .kind = Kind::Label,
     .container = form1::Frame1,
     .left = 6240,
     .top = 5040,
     .width = 3240,
     .height = 495,
     .text = "数据加载中...",
     .color = kWhite,
     .font = {Face::HeiTi, 24, true}},
    {.name = form1::Image1, .kind = Kind::Image, .container = form1::Frame1, .left = 3960, .top = 1800, .width = 7005, .height = 2445, .picture = "loading"},

    {.name = form1::Frame2, .kind = Kind::Frame, .left = 0, .top = 1560, .width = 15200, .height = 8000, .background = kBlack},
    {.name = form1::WebBrowser1, .kind = Kind::Browser, .container = form1::Frame2, .left = 0, .top = 0, .width = 15195, .height = 8100},

    {.name = form1::Frame3, .kind = Kind::Frame, .left = 0, .top = 0, .width = 15195, .height = 1215, .background = kBlack},
    {.name = form1::Image17,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 14040,
     .top = 210,
     .width = 255,
     .height = 255,
     .picture = "mode-lit",
     .fit = Fit::Stretched,
     .visible = false,
     .tooltip = "简洁模式"},
    {.name = form1::Image16,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 14040,
     .top = 210,
     .width = 255,
     .height = 255,
     .picture = "mode",
     .fit = Fit::Stretched,
     .spoken = "简洁模式"},
    {.name = form1::Image12,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 14160,
     .top = 600,
     .width = 765,
     .height = 510,
     .picture = "forward",
     .fit = Fit::Stretched,
     .tooltip = "前进"},
    {.name = form1::Image11,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 13320,
     .top = 600,
     .width = 765,
     .height = 510,
     .picture = "refresh",
     .fit = Fit::Stretched,
     .tooltip = "刷新"},
    {.name = form1::Image10,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 12490,
     .top = 600,
     .width = 765,
     .height = 510,
     .picture = "back",
     .fit = Fit::Stretched,
     .tooltip = "后退"},
    {.name = form1::Label5,
     .kind = Kind::Label,
     .container = form1::Frame3,
     .left = 10320,
     .top = 405,
     .width = 1860,
     .height = 525,
     .text = "关于程序",
     .color = kWhite,
     .font = kWordFont},
    {.name = form1::Image9,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 10080,
     .top = 140,
     .width = 2310,
     .height = 900,
     .picture = "highlight",
     .visible = false},
    {.name = form1::Label4,
     .kind = Kind::Label,
     .container = form1::Frame3,
     .left = 7800,
     .top = 400,
     .width = 1860,
     .height = 525,
     .text = "我的收藏",
     .color = kWhite,
     .font = kWordFont,
     .link = true},
    {.name = form1::Image8,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 7560,
     .top = 140,
     .width = 2310,
     .height = 900,
     .picture = "highlight",
     .visible = false},
    {.name = form1::Label3,
     .kind = Kind::Label,
     .container = form1::Frame3,
     .left = 5280,
     .top = 400,
     .width = 1860,
     .height = 525,
     .text = "搜索电影",
     .color = kWhite,
     .font = kWordFont,
     .link = true},
    {.name = form1::Image7,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 5040,
     .top = 140,
     .width = 2310,
     .height = 900,
     .picture = "highlight",
     .visible = false},
    {.name = form1::Label2,
     .kind = Kind::Label,
     .container = form1::Frame3,
     .left = 2760,
     .top = 405,
     .width = 1860,
     .height = 525,
     .text = "返回大厅",
     .color = kWhite,
     .font = kWordFont,
     .link = true},
    {.name = form1::Image5,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 2520,
     .top = 140,
     .width = 2310,
     .height = 900,
     .picture = "highlight",
     .visible = false},
    {.name = form1::Image6,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 14760,
     .top = 210,
     .width = 255,
     .height = 255,
     .picture = "exit-lit",
     .fit = Fit::Stretched,
     .visible = false,
     .tooltip = "退出"},
    {.name = form1::Image4,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 14400,
     .top = 210,
     .width = 255,
     .height = 255,
     .picture = "tray-lit",
     .fit = Fit::Stretched,
     .visible = false,
     .tooltip = "最小化到系统托盘"},
    {.name = form1::Image3, .kind = Kind::Image, .container = form1::Frame3, .left = 0, .top = 0, .width = 2400, .height = 1155, .picture = "logo"},
    {.name = form1::Image15,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 14760,
     .top = 210,
     .width = 255,
     .height = 255,
     .picture = "exit",
     .fit = Fit::Stretched,
     .spoken = "退出"},
    {.name = form1::Image14,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 14400,
     .top = 210,
     .width = 255,
     .height = 255,
     .picture = "tray",
     .fit = Fit::Stretched,
     .spoken = "最小化到系统托盘"},
    {.name = form1::Image2,
     .kind = Kind::Image,
     .container = form1::Frame3,
     .left = 0,
     .top = 0,
     .width = 15195,
     .height = 1155,
     .picture = "titlebar",
     .fit = Fit::Stretched},
};

// The two bars placed directly on the form, behind the category buttons.
inline constexpr ControlSpec kBars[] = {
    {.name = form1::Image13, .kind = Kind::Image, .left = 0, .top = 9480, .width = 15180, .height = 525, .picture = "bottombar", .fit = Fit::Stretched},
    {.name = form1::Image18, .kind = Kind::Image, .left = 0, .top = 1200, .width = 14940, .height = 390, .picture = "categorybar", .fit = Fit::Stretched},
};

// The category buttons come from the page table, which also knows where each one leads.
constexpr ControlSpec CategoryRow(const core::CategoryButton& button) {
  // Buttons differ in name, left edge, picture and word; the top and size are common to all. With
  // no container they sit directly on the form. The word is a picture, so it is also given as
  // spoken text, and link is set because a click navigates the page. Fit is left at natural size,
  // so the picture is not stretched to the control.
  return {.name = button.control,
          .kind = Kind::Image,
          .left = button.left,
          .top = core::kCategoryButtonTop,
          .width = core::kCategoryButtonWidth,
          .height = core::kCategoryButtonHeight,
          .picture = button.picture,
          .spoken = button.word,
          .link = true};
}

constexpr auto Form1Table() {
  // The size is the sum of the same three sources that the loops copy, so no empty row is left
  // over. With sixteen buttons that is 34 + 16 + 2 = 52 rows. A new source needs both a term here
  // and a loop below; a write past the end would fail to compile, as the table is a constant.
  std::array<ControlSpec, std::size(kFrames) + core::kCategoryButtons.size() + std::size(kBars)> rows{};
  std::size_t at = 0;
  // Form1::ApplyLayout replaces the frames' rectangles, and the widths of WebBrowser1, Image2,
  // Image13, Image18 and Image38, as soon as the window loads. To change those for good, change
  // the geometry it reads as well as the rows.
  for (const auto& row : kFrames) rows[at++] = row;
  // Buttons go in before the bars: both lie directly on the form, and Image18 would cover the
  // buttons if its row came first.
  for (const auto& button : core::kCategoryButtons) rows[at++] = CategoryRow(button);
  for (const auto& row : kBars) rows[at++] = row;
  return rows;
}

}  // namespace form1_rows

// The main window: the title bar, the browser area, the loading overlay and the compact
// toolbar as frames; the sixteen category buttons and the two bars on the form behind them.
inline constexpr auto kForm1Skin = form1_rows::Form1Table();

// Lookups go by name, so two rows with one name could not be told apart. This also covers the page
// table: a category button called "Image18" there would clash with the bar's row and stop the
// build.
static_assert(NamesAreUnique(kForm1Skin));

}  // namespace zolvue::windows
