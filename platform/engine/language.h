#pragma once

namespace zolvue::platform {

// What every request says the user reads: a Chinese client first, whatever the system's locale.
inline constexpr char kAcceptLanguage[] = "zh-CN,zh;q=0.9";
// The engine's own texts (its menus, form and picker texts, its pages) in the same language.
inline constexpr char kEngineLanguage[] = "zh-CN";

// Makes simplified Chinese the program's language whatever the system's locale: the default
// locale, and Debian's translations of Qt's own texts (standard dialogs). Needs the application
// object; the engine reads the locale as it starts, so this comes before it. Calling it again
// does nothing.
void SpeakChinese();

// The same for the engine's own texts (its menus, the file dialog a page opens for an upload):
// wanted only once pages can show them, so left to the engine's start. Calling it again does
// nothing.
void SpeakChineseInTheEngine();

}  // namespace zolvue::platform
