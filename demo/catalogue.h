// The demo service's catalogue: its listings and films, and the search over them. Plain data,
// nothing here knows about HTTP.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolvue::demo {

struct Category {
  std::string code;  // file name stem of the listing, e.g. "ty01"
  std::string name;  // e.g. "动作片"
};

struct Film {
  int id = 0;
  std::string title;
  int year = 0;
  std::string category;  // Category::code
  std::string description;
};

// The fifteen listings in the order the site shows them.
const std::vector<Category>& Categories();
const Category* FindCategory(std::string_view code);
// The demo catalogue, ordered by id.
const std::vector<Film>& Catalogue();
const Film* FindFilm(int id);
// Films whose title or description contains the query: ASCII letters compare
// case-insensitively, everything else byte for byte. Empty query: no films.
std::vector<const Film*> SearchFilms(std::string_view query);

}  // namespace zolvue::demo
