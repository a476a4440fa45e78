#pragma once

#include "windows/control_table.h"

namespace zolvue::windows {

// The controls of the layout table below, by name: handlers, accessible names and tests refer to
// them through these, so a misspelt control does not compile.
namespace form5 {
inline constexpr std::string_view Image1 = "Image1";
inline constexpr std::string_view Image2 = "Image2";
inline constexpr std::string_view Image3 = "Image3";
inline constexpr std::string_view Image4 = "Image4";
inline constexpr std::string_view Image5 = "Image5";
}  // namespace form5

inline constexpr float kForm5Width = 1125;
inline constexpr float kForm5Height = 2730;

// The tray menu: four buttons stacked on the logo background.
inline constexpr ControlSpec kForm5Skin[] = {
    {.name = form5::Image5,
     .kind = Kind::Image,
     .left = 0,
     .top = 2160,
     .width = 1125,
     .height = 450,
     .picture = "menu-cancel",
     .handCursor = true,
     .spoken = "取消"},
    {.name = form5::Image4,
     .kind = Kind::Image,
     .left = 0,
     .top = 1680,
     .width = 1125,
     .height = 450,
     .picture = "menu-close",
     .handCursor = true,
     .spoken = "关闭"},
    {.name = form5::Image3,
     .kind = Kind::Image,
     .left = 0,
     .top = 1200,
     .width = 1125,
     .height = 450,
     .picture = "menu-restore",
     .handCursor = true,
     .spoken = "还原"},
    {.name = form5::Image2,
     .kind = Kind::Image,
     .left = 0,
     .top = 720,
     .width = 1125,
     .height = 450,
     .picture = "menu-home",
     .handCursor = true,
     .spoken = "主页",
     .link = true},
    {.name = form5::Image1, .kind = Kind::Image, .left = 0, .top = 0, .width = 1125, .height = 2730, .picture = "traymenu", .fit = Fit::Stretched},
};

static_assert(NamesAreUnique(kForm5Skin));

}  // namespace zolvue::windows
