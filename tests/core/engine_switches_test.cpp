/*
 * Checks the helpers that add one setting to a string of browser engine switches without losing
 * what the user put there. Each takes the existing string and returns a new one: the value joins
 * the switch's list if that is present, otherwise the switch is appended at the end.
 */
#include "core/engine_switches.h"

#include <gtest/gtest.h>

namespace zolvue::core {
namespace {

TEST(EngineSwitches, AFeatureIsTurnedOffBesideWhatTheUserTurnedOff) {
  struct Case {
    const char* given;
    const char* expected;
  };
  // An empty list takes the value without a leading comma. Blanks are kept as given, and no
  // further one is added when the string already ends in one.
  const Case cases[] = {
      {"", "--disable-features=Media"},
      {"--process-per-site", "--process-per-site --disable-features=Media"},
      {"--disable-features=Foo", "--disable-features=Foo,Media"},
      {"--a --disable-features=Foo,Bar --b", "--a --disable-features=Foo,Bar,Media --b"},
      {"--disable-features=", "--disable-features=Media"},
      // Only the switch itself counts, not one whose name merely begins the same way.
      {"--disable-features-x=Foo", "--disable-features-x=Foo --disable-features=Media"},
      {"  --enable-features=Foo  ", "  --enable-features=Foo  --disable-features=Media"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithFeatureDisabled(c.given, "Media"), c.expected) << '"' << c.given << '"';
}

TEST(EngineSwitches, ABlinkFeatureIsTurnedOffInItsOwnList) {
  struct Case {
    const char* given;
    const char* expected;
  };
  // The second row shows that the two lists stay apart: --disable-features does not count as the
  // Blink switch.
  const Case cases[] = {
      {"", "--disable-blink-features=Api"},
      {"--disable-features=Foo", "--disable-features=Foo --disable-blink-features=Api"},
      {"--disable-blink-features=Foo --x", "--disable-blink-features=Foo,Api --x"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithBlinkFeatureDisabled(c.given, "Api"), c.expected) << '"' << c.given << '"';
}

TEST(EngineSwitches, AFlagForV8JoinsTheUsersOwnAfterATab) {
  struct Case {
    const char* given;
    const char* expected;
  };
  // A space before --no-opt would make it a switch of its own and cut it off from --js-flags.
  const Case cases[] = {
      {"", "--js-flags=--no-opt"},
      {"--lang=zh-CN", "--lang=zh-CN --js-flags=--no-opt"},
      // The variable's switches are split at spaces; V8 splits its own at any white space.
      {"--js-flags=--max-lazy --x", "--js-flags=--max-lazy\t--no-opt --x"},
      {"--js-flags=", "--js-flags=--no-opt"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithJavaScriptFlag(c.given, "--no-opt"), c.expected) << '"' << c.given << '"';
}

}  // namespace
}  // namespace zolvue::core
