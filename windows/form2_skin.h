#pragma once

#include "windows/control_table.h"

namespace zolvue::windows {

// The controls of the layout table below, by name: handlers, accessible names and tests refer to
// them through these, so a misspelt control does not compile.
namespace form2 {
inline constexpr std::string_view Image1 = "Image1";
inline constexpr std::string_view Label1 = "Label1";
inline constexpr std::string_view Label2 = "Label2";
inline constexpr std::string_view Label3 = "Label3";
inline constexpr std::string_view Label4 = "Label4";
inline constexpr std::string_view Label5 = "Label5";
inline constexpr std::string_view WebBrowser1 = "WebBrowser1";
inline constexpr std::string_view WebBrowser2 = "WebBrowser2";
}  // namespace form2

// The splash window: its picture, the status line and four action words on the picture's light
// field, and two browsers placed outside the window so the user never sees them. Being unseen,
// they are not drawn at all, which keeps the splash a plain window that is quick to show.
inline constexpr ControlSpec kForm2Skin[] = {
    {.name = form2::WebBrowser2, .kind = Kind::Browser, .left = 2040, .top = 2880, .width = 1575, .height = 855, .unseen = true},
    {.name = form2::WebBrowser1, .kind = Kind::Browser, .left = 5040, .top = 2760, .width = 2055, .height = 1095, .unseen = true},
    {.name = form2::Label5,
     .kind = Kind::Label,
     .left = 3550,
     .top = 1960,
     .width = 540,
     .height = 180,
     .text = "不更新",
     .color = Rgb{255, 0, 0},
     .visible = false},
    {.name = form2::Label4,
     .kind = Kind::Label,
     .left = 3120,
     .top = 1960,
     .width = 360,
     .height = 180,
     .text = "更新",
     .color = Rgb{128, 0, 128},
     .visible = false},
    {.name = form2::Label3,
     .kind = Kind::Label,
     .left = 3240,
     .top = 1960,
     .width = 360,
     .height = 180,
     .text = "关闭",
     .color = Rgb{64, 64, 64},
     .visible = false},
    {.name = form2::Label2,
     .kind = Kind::Label,
     .left = 3720,
     .top = 1960,
     .width = 360,
     .height = 180,
     .text = "重试",
     .color = Rgb{128, 0, 0},
     .visible = false},
    {.name = form2::Label1, .kind = Kind::Label, .left = 1920, .top = 1960, .width = 1350, .height = 180, .text = "服务器连接中..."},
    {.name = form2::Image1, .kind = Kind::Image, .left = 0, .top = 0, .width = 6000, .height = 2400, .picture = "splash"},
};

static_assert(NamesAreUnique(kForm2Skin));

}  // namespace zolvue::windows
