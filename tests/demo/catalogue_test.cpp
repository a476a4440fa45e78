// The demo catalogue: its films, categories and what the lobby lists.
#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "demo_site_fixture.h"

using zolvue::demo::VersionState;
using namespace zolvue::demo::testing;

namespace {

TEST(DemoCatalogue, FifteenListingsEachWithFilms) {
  const auto& cats = zolvue::demo::Categories();
  ASSERT_EQ(cats.size(), 15u);
  // No category may carry the code ty14, and for an unknown code the lookup gives a null pointer.
  EXPECT_EQ(zolvue::demo::FindCategory("ty14"), nullptr);
  const auto& films = zolvue::demo::Catalogue();
  EXPECT_GE(films.size(), 24u);
  EXPECT_LE(films.size(), 32u);
  std::set<int> ids;
  for (const auto& film : films) {
    // insert reports false for an id already in the set, so a repeated id fails at its second
    // film.
    EXPECT_TRUE(ids.insert(film.id).second) << "duplicate id " << film.id;
    EXPECT_NE(zolvue::demo::FindCategory(film.category), nullptr) << film.title;
    EXPECT_FALSE(film.description.empty());
    EXPECT_GE(film.year, 1950);
  }
  // The loop above shows that each film's category exists. This one checks the other direction,
  // that no category is left without a film.
  for (const auto& category : cats) {
    EXPECT_TRUE(std::any_of(films.begin(), films.end(), [&](const auto& f) { return f.category == category.code; })) << category.code << " has no film";
  }
}

TEST(DemoCatalogue, SearchFoldsLatinCaseAndMatchesChineseSubstrings) {
  using zolvue::demo::SearchFilms;
  // An empty text is a substring of every title, so an empty query needs this rule of its own to
  // match nothing.
  EXPECT_TRUE(SearchFilms("").empty());
  const auto dj = SearchFilms("dj");
  ASSERT_EQ(dj.size(), 1u);
  EXPECT_EQ(dj[0]->id, 130);
  EXPECT_EQ(SearchFilms("SIGNAL-7").size(), 1u);
  const auto courier = SearchFilms("快递");  // in two titles
  EXPECT_EQ(courier.size(), 2u);
  const auto robot = SearchFilms("机器人");  // in descriptions
  EXPECT_EQ(robot.size(), 2u);
  EXPECT_TRUE(SearchFilms("不存在的影片名").empty());
}

TEST(DemoCatalogue, VersionStateNamesRoundTrip) {
  for (auto name : zolvue::demo::VersionStateNames()) {
    const auto state = zolvue::demo::ParseVersionState(name);
    ASSERT_TRUE(state.has_value()) << name;
    EXPECT_EQ(zolvue::demo::ToString(*state), name);
  }
  // Names are matched by exact case: "current" is a state, "Current" is not.
  EXPECT_FALSE(zolvue::demo::ParseVersionState("Current").has_value());
  EXPECT_FALSE(zolvue::demo::ParseVersionState("").has_value());
}

}  // namespace
