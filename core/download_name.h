#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace zolvue::core {

// The name a page gives its download, made one that any folder can hold and that cannot hide:
// no folders, no control, reserved or invisible format characters, no leading dot, at most kMaxFileNameBytes bytes
// of UTF-8. "download" when nothing is left of it.
inline constexpr std::size_t kMaxFileNameBytes = 200;
std::string SafeFileName(std::string_view offered);

// "name.ext" as "name" and ".ext"; compressed archives keep their two parts together
// ("a.tar.gz" is "a" and ".tar.gz"); a name that starts with its only dot has no extension.
std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name);

// `name` when `taken` says it is free, else the first free of "name (1).ext", "name (2).ext"...
// so that a download never replaces a file.
std::string FreeFileName(std::string_view name, const std::function<bool(const std::string&)>& taken);

}  // namespace zolvue::core
