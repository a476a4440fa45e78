#pragma once

#include "windows/control_table.h"

namespace zolvue::windows {

// The controls of the layout table below, by name: handlers, accessible names and tests refer to
// them through these, so a misspelt control does not compile.
namespace form3 {
inline constexpr std::string_view Image1 = "Image1";
inline constexpr std::string_view Label1 = "Label1";
inline constexpr std::string_view Label2 = "Label2";
inline constexpr std::string_view Label3 = "Label3";
inline constexpr std::string_view Label4 = "Label4";
inline constexpr std::string_view Label5 = "Label5";
}  // namespace form3

inline constexpr float kForm3DesignWidth = 6975;
inline constexpr float kForm3DesignHeight = 3615;

// The About window: title, version, a notice, the site's address and the OK word on a dark panel.
// Label4's text is the site root, set when the window is made.
inline constexpr ControlSpec kForm3Skin[] = {
    {.name = form3::Label5,
     .kind = Kind::Label,
     .left = 2760,
     .top = 2040,
     .width = 450,
     .height = 210,
     .text = "确定",
     .color = Rgb{255, 255, 255},
     .background = Rgb{0, 0, 0},
     .font = {Face::HeiTi, 10.5f, true},
     .handCursor = true},
    {.name = form3::Label4,
     .kind = Kind::Label,
     .left = 1800,
     .top = 1560,
     .width = 2400,
     .height = 210,
     .color = Rgb{224, 224, 224},
     .font = {Face::SongTi, 10.5f, true},
     .handCursor = true,
     .link = true},
    {.name = form3::Label3,
     .kind = Kind::Label,
     .left = 2280,
     .top = 1200,
     .width = 1560,
     .height = 240,
     .text = "Zolvue V1.1",
     .color = Rgb{255, 255, 255},
     .font = {Face::SongTi, 12}},
    {.name = form3::Label2,
     .kind = Kind::Label,
     .left = 360,
     .top = 840,
     .width = 5265,
     .height = 240,
     .text = "本程序播放的影片均来自Zolvue视频点播网站",
     .color = Rgb{255, 255, 255},
     .font = {Face::SongTi, 12, true}},
    {.name = form3::Label1,
     .kind = Kind::Label,
     .left = 2160,
     .top = 120,
     .width = 1320,
     .height = 315,
     .text = "关于程序",
     .color = Rgb{255, 255, 255},
     .font = {Face::HeiTi, 15.75f, true}},
    {.name = form3::Image1, .kind = Kind::Image, .left = 0, .top = 0, .width = 5985, .height = 2385, .picture = "about", .fit = Fit::Stretched},
};

static_assert(NamesAreUnique(kForm3Skin));

}  // namespace zolvue::windows
