// HTML of the demo site, generated from the catalogue. Every function returns a
// complete UTF-8 document; nothing here knows about HTTP.
#pragma once

#include "catalogue.h"

#include <optional>
#include <string>
#include <string_view>

namespace zolvue::demo::pages {

std::string HtmlEscape(std::string_view text);

std::string PlayerPath(const Film& film);
std::string DetailPath(const Film& film);
// Where the film's file is offered for download.
std::string DownloadPath(const Film& film);
std::string ListingPath(const Category& category);

std::string Home();
std::string Lobby();
// The lobby as a site built on a front-end framework draws it: the catalogue as data, a thousand
// film cards made from it in the page by Vue, sorted and filtered as a visitor would. The page
// reports how long its script took beside the lobby's load.
std::string CatalogueLobby();
std::string Listing(const Category& category);
// The film's player. `format` picks the file: "webm" (VP9 and Opus, the default), "mp4" (H.264
// and AAC) or "hls" (H.264 in HLS, through hls.js). With `autoplay` the film starts by itself.
// With `danmaku` comments, the film plays in ArtPlayer with that many comments flying over it in
// its first half minute, as the service's players show viewers' comments.
std::string Player(const Film& film, std::string_view format = {}, bool autoplay = false, int danmaku = 0);
std::string Detail(const Film& film);
std::string Television();
std::string Search(std::string_view query);
std::string Favourites();
std::string Statistics();
std::string Download();
std::string NotFound(std::string_view path);

// Pages that misbehave, as an advert or a compromised site might, for trying what a client lets
// them do: "dialogs", "fullscreen", "busy", "downloads", "history", "storage" (see README.md). Nothing for
// other names.
std::optional<std::string> Hostile(std::string_view name);
std::string ServerError(int status);

// Bodies of the version page. The client recognises the service only if the
// source starts exactly with <html><head><title>qorvav11</title>.
std::string VersionMarkerPage(std::string_view marker);
std::string VersionForeign();
std::string VersionError();
std::string VersionPlainText();
// The marker page of version 1.1 with a meta element before the title.
std::string VersionWithMeta();
// A JSON answer whose text holds the marker page, as a string.
std::string VersionJson();
// A 1x1 transparent GIF.
std::string VersionImage();
// The start and the end of a long page without the marker; its middle is as
// many repetitions of VersionLogLine() as wanted, inside a comment, so that
// a browser holds it all but spends no time laying it out.
std::string VersionLogHead();
std::string VersionLogTail();
std::string_view VersionLogLine();

}  // namespace zolvue::demo::pages
