#include "core/reload_backoff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvue::core {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

struct BackoffCase {
  std::string name;
  ReloadBackoff::Policy policy;
  // How long the page was up, from its last reload (due) to its next death; negative: it died
  // again before the reload was due. The first entry counts from an arbitrary start.
  std::vector<Ms> upForBeforeDeath;
  std::vector<Ms> delays;
};

void PrintTo(const BackoffCase& c, std::ostream* out) { *out << c.name; }

class ReloadBackoffTest : public testing::TestWithParam<BackoffCase> {};

TEST_P(ReloadBackoffTest, WaitsBeforeEachReloadAsThePolicySays) {
  const BackoffCase& c = GetParam();
  ASSERT_EQ(c.upForBeforeDeath.size(), c.delays.size());
  ReloadBackoff backoff(c.policy);
  ReloadBackoff::Clock::time_point reloaded{};
  for (std::size_t i = 0; i < c.delays.size(); ++i) {
    const auto died = reloaded + c.upForBeforeDeath[i];
    const Ms delay = backoff.DelayAfterDeath(died);
    EXPECT_EQ(delay.count(), c.delays[i].count()) << "death " << i + 1;
    reloaded = died + delay;
  }
}

const ReloadBackoff::Policy kDefault;
const ReloadBackoff::Policy kShort{.first = 250ms, .longest = 1s, .stable = 5s};

INSTANTIATE_TEST_SUITE_P(Deaths, ReloadBackoffTest,
                         testing::Values(BackoffCase{"the_first_death_reloads_soon", kDefault, {0ms}, {1s}},
                                         BackoffCase{"deaths_soon_after_each_reload_double_the_wait_up_to_a_minute",
                                                     kDefault,
                                                     {0ms, 100ms, 100ms, 100ms, 100ms, 100ms, 100ms, 100ms, 100ms},
                                                     {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s}},
                                         BackoffCase{"a_page_up_for_a_minute_starts_afresh", kDefault, {0ms, 100ms, 100ms, 60s}, {1s, 2s, 4s, 1s}},
                                         BackoffCase{"a_page_up_for_less_goes_on_doubling", kDefault, {0ms, 59999ms}, {1s, 2s}},
                                         BackoffCase{"after_a_fresh_start_it_doubles_again", kDefault, {0ms, 100ms, 10min, 100ms}, {1s, 2s, 1s, 2s}},
                                         BackoffCase{"a_death_before_the_reload_was_due_still_counts", kDefault, {0ms, -500ms, -500ms}, {1s, 2s, 4s}},
                                         BackoffCase{"a_long_run_of_deaths_stays_at_the_limit", kDefault, std::vector<Ms>(100, 0ms),
                                                     [] {
                                                       std::vector<Ms> delays = {1s, 2s, 4s, 8s, 16s, 32s};
                                                       delays.resize(100, 60s);
                                                       return delays;
                                                     }()},
                                         BackoffCase{"another_policy", kShort, {0ms, 0ms, 0ms, 0ms, 5s, 0ms}, {250ms, 500ms, 1s, 1s, 250ms, 500ms}}),
                         [](const testing::TestParamInfo<BackoffCase>& row) { return row.param.name; });

}  // namespace
}  // namespace zolvue::core
