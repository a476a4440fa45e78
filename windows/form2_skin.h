#pragma once

#include "windows/control_table.h"

namespace zolvue::windows {

// The splash window: its picture, the status line and four action words on the picture's light
// field, and two browsers placed outside the window so the user never sees them. Being unseen,
// they are not drawn at all, which keeps the splash a plain window that is quick to show.
inline constexpr ControlSpec kForm2Skin[] = {
    {.name = "WebBrowser2", .kind = Kind::Browser, .left = 2040, .top = 2880, .width = 1575, .height = 855, .unseen = true},
    {.name = "WebBrowser1", .kind = Kind::Browser, .left = 5040, .top = 2760, .width = 2055, .height = 1095, .unseen = true},
    {.name = "Label5",
     .kind = Kind::Label,
     .left = 3550,
     .top = 1960,
     .width = 540,
     .height = 180,
     .text = "不更新",
     .color = Rgb{255, 0, 0},
     .visible = false},
    {.name = "Label4",
     .kind = Kind::Label,
     .left = 3120,
     .top = 1960,
     .width = 360,
     .height = 180,
     .text = "更新",
     .color = Rgb{128, 0, 128},
     .visible = false},
    {.name = "Label3", .kind = Kind::Label, .left = 3240, .top = 1960, .width = 360, .height = 180, .text = "关闭", .color = Rgb{64, 64, 64}, .visible = false},
    {.name = "Label2", .kind = Kind::Label, .left = 3720, .top = 1960, .width = 360, .height = 180, .text = "重试", .color = Rgb{128, 0, 0}, .visible = false},
    {.name = "Label1", .kind = Kind::Label, .left = 1920, .top = 1960, .width = 1350, .height = 180, .text = "服务器连接中..."},
    {.name = "Image1", .kind = Kind::Image, .left = 0, .top = 0, .width = 6000, .height = 2400, .picture = "splash"},
};

}  // namespace zolvue::windows
