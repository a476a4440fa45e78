// HTML of the demo site, generated from the catalogue. Every function returns a
// complete UTF-8 document; nothing here knows about HTTP.
#pragma once

#include "demo_site.h"

#include <optional>
#include <string>
#include <string_view>

namespace zolvue::demo::pages {

inline constexpr std::string_view kStylesheet = "/static/zolvue.css";
inline constexpr std::string_view kScript = "/static/zolvue.js";
inline constexpr std::string_view kVideo = "/static/media/demo.webm";
// Made at build time (demo/CMakeLists.txt).
inline constexpr std::string_view kFilmWebm = "/films/film.webm";
inline constexpr std::string_view kFilmMp4 = "/films/film.mp4";
inline constexpr std::string_view kFilmHls = "/films/hls/film.m3u8";
inline constexpr std::string_view kFilmPoster = "/films/poster.png";
inline constexpr std::string_view kHlsScript = "/static/hls/hls.min.js";

std::string html_escape(std::string_view text);

std::string player_path(const Film& film);
std::string detail_path(const Film& film);
// Where the film's file is offered for download.
std::string download_path(const Film& film);
std::string listing_path(const Category& category);

std::string home();
std::string lobby();
std::string listing(const Category& category);
// The film's player. `format` picks the file: "webm" (VP9 and Opus, the default), "mp4" (H.264
// and AAC) or "hls" (H.264 in HLS, through hls.js). With `autoplay` the film starts by itself.
std::string player(const Film& film, std::string_view format = {}, bool autoplay = false);
std::string detail(const Film& film);
std::string television();
std::string search(std::string_view query);
std::string favourites();
std::string statistics();
std::string download();
std::string not_found(std::string_view path);

// Pages that misbehave, as an advert or a compromised site might, for trying what a client lets
// them do: "dialogs", "fullscreen", "busy", "downloads", "history" (see README.md). Nothing for
// other names.
std::optional<std::string> hostile(std::string_view name);
std::string server_error(int status);

// Bodies of the version page. The client recognises the service only if the
// source starts exactly with <html><head><title>qorvav11</title>.
std::string version_marker_page(std::string_view marker);
std::string version_foreign();
std::string version_error();
std::string version_plain_text();
// The marker page of version 1.1 with a meta element before the title.
std::string version_with_meta();
// A JSON answer whose text holds the marker page, as a string.
std::string version_json();
// A 1x1 transparent GIF.
std::string version_image();
// The start and the end of a long page without the marker; its middle is as
// many repetitions of version_log_line() as wanted, inside a comment, so that
// a browser holds it all but spends no time laying it out.
std::string version_log_head();
std::string version_log_tail();
std::string_view version_log_line();

}  // namespace zolvue::demo::pages
