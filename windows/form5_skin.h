#pragma once

#include "windows/control_table.h"

namespace zolvue::windows {

inline constexpr float kForm5Width = 1125;
inline constexpr float kForm5Height = 2730;

// The tray menu: four buttons stacked on the logo background.
inline constexpr ControlSpec kForm5Skin[] = {
    {.name = "Image5",
     .kind = Kind::Image,
     .left = 0,
     .top = 2160,
     .width = 1125,
     .height = 450,
     .picture = "menu-cancel",
     .handCursor = true,
     .spoken = "取消"},
    {.name = "Image4",
     .kind = Kind::Image,
     .left = 0,
     .top = 1680,
     .width = 1125,
     .height = 450,
     .picture = "menu-close",
     .handCursor = true,
     .spoken = "关闭"},
    {.name = "Image3",
     .kind = Kind::Image,
     .left = 0,
     .top = 1200,
     .width = 1125,
     .height = 450,
     .picture = "menu-restore",
     .handCursor = true,
     .spoken = "还原"},
    {.name = "Image2",
     .kind = Kind::Image,
     .left = 0,
     .top = 720,
     .width = 1125,
     .height = 450,
     .picture = "menu-home",
     .handCursor = true,
     .spoken = "主页",
     .link = true},
    {.name = "Image1", .kind = Kind::Image, .left = 0, .top = 0, .width = 1125, .height = 2730, .picture = "traymenu", .fit = Fit::Stretched},
};

}  // namespace zolvue::windows
