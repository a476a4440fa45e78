#include "core/tip_flag.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace zolvue::core {
namespace {

using testing_support::TempDir;

TEST(TipFile, FirstRunCreatesOffThenLeavesTheFileAlone) {
  TempDir dir;
  EXPECT_TRUE(EnsureTipFile(dir.path()));
  EXPECT_EQ(dir.Read("data.dat"), "off\r\n");
  EXPECT_EQ(ReadTipFlag(dir.path()), "off");

  dir.Write("data.dat", "on\r\n");
  EXPECT_FALSE(EnsureTipFile(dir.path()));
  EXPECT_EQ(dir.Read("data.dat"), "on\r\n");
}

TEST(TipFile, ExistingFileIsNeitherReadNorRewritten) {
  TempDir dir;
  dir.Write("data.dat", "");
  EXPECT_FALSE(EnsureTipFile(dir.path()));
  EXPECT_EQ(dir.Read("data.dat"), "");
}

TEST(TipFile, DismissWritesExactlyOnCrLf) {
  TempDir dir;
  dir.Write("data.dat", "off\r\nsomething longer that must go\r\n");
  WriteTipFlag(dir.path(), "on");
  EXPECT_EQ(dir.Read("data.dat"), "on\r\n");
  EXPECT_TRUE(TipDismissed(ReadTipFlag(dir.path())));
}

struct FlagCase {
  const char* name;
  std::string_view bytes;
  const char* line;
  bool dismissed;
};

void PrintTo(const FlagCase& row, std::ostream* out) { *out << row.name; }

class ReadTipFlagTest : public testing::TestWithParam<FlagCase> {};

TEST_P(ReadTipFlagTest, ReadsTheFirstLine) {
  TempDir dir;
  dir.Write("data.dat", GetParam().bytes);
  EXPECT_EQ(ReadTipFlag(dir.path()), GetParam().line);
  EXPECT_EQ(TipDismissed(ReadTipFlag(dir.path())), GetParam().dismissed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTipFlagTest,
    testing::Values(FlagCase{"on", "on\r\n", "on", true},
                    FlagCase{"on_without_line_break", "on", "on", true},
                    FlagCase{"on_then_more_lines", "on\r\noff\r\n", "on", true},
                    FlagCase{"off", "off\r\n", "off", false},
                    FlagCase{"upper_case", "ON\r\n", "ON", false},
                    FlagCase{"trailing_blank", "on \r\n", "on ", false},
                    FlagCase{"blank_first_line", "\r\non\r\n", "", false},
                    FlagCase{"line_feed_only_is_no_break", "on\n", "on\n", false},
                    FlagCase{"empty_file", "", "", false}),
    [](const testing::TestParamInfo<FlagCase>& row) { return row.param.name; });

// The file can vanish or be replaced while the program runs; none of it may crash or show an
// error, and an unreadable file reads as "not dismissed".
TEST(TipFile, UnusableFileIsHandledQuietly) {
  TempDir dir;
  EXPECT_EQ(ReadTipFlag(dir.path()), "");  // missing

  std::filesystem::create_directory(dir.path() / "data.dat");
  EXPECT_FALSE(EnsureTipFile(dir.path()));  // a directory is no ordinary file and none can be made
  EXPECT_EQ(ReadTipFlag(dir.path()), "");
  WriteTipFlag(dir.path(), "on");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data.dat"));

  const auto missingDir = dir.path() / "no-such-directory";
  EXPECT_FALSE(EnsureTipFile(missingDir));
  WriteTipFlag(missingDir, "on");
  EXPECT_EQ(ReadTipFlag(missingDir), "");
  EXPECT_FALSE(std::filesystem::exists(missingDir));
}

TEST(TipFile, NulInsideTheLineIsKept) {
  TempDir dir;
  dir.Write("data.dat", std::string_view("o\0n\r\n", 5));
  EXPECT_EQ(ReadTipFlag(dir.path()), std::string("o\0n", 3));
}

TEST(TipDirectory, WritableApplicationDirectoryAloneIsUsed) {
  TempDir app, user;
  const auto userData = user.path() / "Zolvue";
  EXPECT_EQ(ChooseTipDirectory(app.path(), userData), app.path());
  EXPECT_FALSE(std::filesystem::exists(userData));
  EXPECT_TRUE(std::filesystem::is_empty(app.path())) << "the write probe must be cleaned up";
}

TEST(TipDirectory, UnwritableApplicationDirectoryFallsBackToUserData) {
  TempDir user;
  const auto userData = user.path() / "share" / "Zolvue";
  // A path below a regular file can never be written to, whoever runs the test.
  user.Write("not-a-directory", "x");
  const auto appDir = user.path() / "not-a-directory" / "bin";
  const auto chosen = ChooseTipDirectory(appDir, userData);
  EXPECT_EQ(chosen, userData);
  EXPECT_TRUE(std::filesystem::is_directory(userData));
  EXPECT_TRUE(EnsureTipFile(chosen));
  WriteTipFlag(chosen, "on");
  EXPECT_EQ(ReadTipFlag(ChooseTipDirectory(appDir, userData)), "on");
}

}  // namespace
}  // namespace zolvue::core
