#pragma once

#include "windows/control_table.h"

namespace zolvue::windows {

// The controls of the layout table below, by name: handlers, accessible names and tests refer to
// them through these, so a misspelt control does not compile.
namespace form4 {
inline constexpr std::string_view Image1 = "Image1";
inline constexpr std::string_view Label1 = "Label1";
}  // namespace form4

inline constexpr float kForm4DesignWidth = 7080;
inline constexpr float kForm4DesignHeight = 4470;

// The tray tip: a picture of where the icon went, and the word that stops it coming back.
inline constexpr ControlSpec kForm4Skin[] = {
    {.name = form4::Label1,
     .kind = Kind::Label,
     .left = 1440,
     .top = 1455,
     .width = 1485,
     .height = 150,
     .text = "知道了，以后不提示",
     .font = {Face::SongTi, 7.5f, true},
     .handCursor = true},
    {.name = form4::Image1,
     .kind = Kind::Image,
     .left = 0,
     .top = 0,
     .width = 4500,
     .height = 1800,
     .picture = "traytip",
     .spoken = "最小化提示：Zolvue已最小化到系统托盘，单击托盘图标可还原窗口"},
};

static_assert(NamesAreUnique(kForm4Skin));

}  // namespace zolvue::windows
