#pragma once

#include "windows/control_table.h"

namespace zolvue::windows {

inline constexpr float kForm3DesignWidth = 6975;
inline constexpr float kForm3DesignHeight = 3615;

// The About window: title, version, a notice, the site's address and the OK word on a dark panel.
// Label4's text is the site root, set when the window is made.
inline constexpr ControlSpec kForm3Skin[] = {
    {.name = "Label5",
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
    {.name = "Label4",
     .kind = Kind::Label,
     .left = 1800,
     .top = 1560,
     .width = 2400,
     .height = 210,
     .color = Rgb{224, 224, 224},
     .font = {Face::SongTi, 10.5f, true},
     .handCursor = true,
     .link = true},
    {.name = "Label3",
     .kind = Kind::Label,
     .left = 2280,
     .top = 1200,
     .width = 1560,
     .height = 240,
     .text = "Zolvue V1.1",
     .color = Rgb{255, 255, 255},
     .font = {Face::SongTi, 12}},
    {.name = "Label2",
     .kind = Kind::Label,
     .left = 360,
     .top = 840,
     .width = 5265,
     .height = 240,
     .text = "本程序播放的影片均来自Zolvue视频点播网站",
     .color = Rgb{255, 255, 255},
     .font = {Face::SongTi, 12, true}},
    {.name = "Label1",
     .kind = Kind::Label,
     .left = 2160,
     .top = 120,
     .width = 1320,
     .height = 315,
     .text = "关于程序",
     .color = Rgb{255, 255, 255},
     .font = {Face::HeiTi, 15.75f, true}},
    {.name = "Image1", .kind = Kind::Image, .left = 0, .top = 0, .width = 5985, .height = 2385, .picture = "about", .fit = Fit::Stretched},
};

}  // namespace zolvue::windows
