#include "core/tip_flag.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "file_faults.h"
#include "temp_dir.h"

namespace zolvue::core {
namespace {

namespace fs = std::filesystem;
using testing_support::AsOrdinaryUser;
using testing_support::DescribeEntry;
using testing_support::FileSizeLimit;
using testing_support::TempDir;

TEST(TipFile, FirstRunCreatesOffThenLeavesTheFileAlone) {
  TempDir dir;
  EXPECT_TRUE(EnsureTipFile(dir.path()));
  EXPECT_EQ(dir.Read("data.dat"), "off\r\n");
  EXPECT_EQ(ReadTipFlag(dir.path()), "off");

  dir.Write("data.dat", "on\r\n");
  EXPECT_FALSE(EnsureTipFile(dir.path()));
  EXPECT_EQ(dir.Read("data.dat"), "on\r\n");
  EXPECT_EQ(dir.Listing(), "data.dat");
}

TEST(TipFile, DismissWritesExactlyOnCrLf) {
  TempDir dir;
  dir.Write("data.dat", "off\r\nsomething longer that must go\r\n");
  WriteTipFlag(dir.path(), "on");
  EXPECT_EQ(dir.Read("data.dat"), "on\r\n");
  EXPECT_TRUE(TipDismissed(ReadTipFlag(dir.path())));
  EXPECT_EQ(dir.Listing(), "data.dat");
}

struct FlagCase {
  const char* name;
  std::string_view bytes;
  std::string_view line;
  bool dismissed;
};

void PrintTo(const FlagCase& row, std::ostream* out) { *out << row.name; }

class ReadTipFlagTest : public testing::TestWithParam<FlagCase> {};

TEST_P(ReadTipFlagTest, ReadsTheFirstLine) {
  TempDir dir;
  dir.Write("data.dat", GetParam().bytes);
  EXPECT_EQ(ReadTipFlag(dir.path()), GetParam().line);
  EXPECT_EQ(FirstTipLine(GetParam().bytes), GetParam().line);
  EXPECT_EQ(TipDismissed(ReadTipFlag(dir.path())), GetParam().dismissed);
}

const std::string kLongLine(kTipLineLimit + 10, 'o');
const std::string kOnThenLongLine = "on" + kLongLine;

INSTANTIATE_TEST_SUITE_P(Cases, ReadTipFlagTest,
                         testing::Values(FlagCase{"on", "on\r\n", "on", true}, FlagCase{"on_without_line_break", "on", "on", true},
                                         FlagCase{"on_then_more_lines", "on\r\noff\r\n", "on", true},
                                         FlagCase{"carriage_return_alone_ends_the_line", "on\roff", "on", true}, FlagCase{"off", "off\r\n", "off", false},
                                         FlagCase{"upper_case", "ON\r\n", "ON", false}, FlagCase{"trailing_blank", "on \r\n", "on ", false},
                                         FlagCase{"blank_first_line", "\r\non\r\n", "", false}, FlagCase{"line_break_only", "\r\n", "", false},
                                         FlagCase{"line_feed_only_is_no_break", "on\n", "on\n", false}, FlagCase{"empty_file", "", "", false},
                                         FlagCase{"nul_inside_the_line", std::string_view("o\0n\r\n", 5), std::string_view("o\0n", 3), false},
                                         FlagCase{"on_then_nul", std::string_view("on\0\r\n", 5), std::string_view("on\0", 3), false},
                                         FlagCase{"binary", "\xff\xfe\x01\r\x80", "\xff\xfe\x01", false},
                                         FlagCase{"long_line_is_cut", kLongLine, std::string_view(kLongLine).substr(0, kTipLineLimit), false},
                                         FlagCase{"on_then_a_long_line", kOnThenLongLine, std::string_view(kOnThenLongLine).substr(0, kTipLineLimit), false}),
                         [](const testing::TestParamInfo<FlagCase>& row) { return row.param.name; });

// Hundreds of megabytes without a line break: only the start is read, so this costs no memory
// to speak of, and "on" at the start of a line that goes on is still not "on".
TEST(TipFile, HugeFileIsReadOnlyAsFarAsTheFlagGoes) {
  for (const std::string start : {"", "on"}) {
    TempDir dir;
    dir.Write("data.dat", start);
    fs::resize_file(dir.path() / "data.dat", 600u << 20);  // sparse: NULs that take no disk
    const std::string flag = ReadTipFlag(dir.path());
    EXPECT_EQ(flag, start + std::string(kTipLineLimit - start.size(), '\0'));
    EXPECT_FALSE(TipDismissed(flag));
  }
}

// Whatever else may have the name. Only an ordinary file is read or replaced; nothing else is
// opened (a FIFO would block the program, /dev/zero never ends), and EnsureTipFile takes the
// name only when nothing has it, so a link is never written through to make a file elsewhere.
TEST(TipFile, WhatHasTheNameIsKeptUnlessItIsAnOrdinaryFile) {
  const struct {
    const char* name;
    std::function<void(const TempDir&)> make;
    const char* read;
    const char* afterDismissal;  // nullptr: as it was
  } cases[] = {
      {"missing", [](const TempDir&) {}, "", "\"on\r\n\""},
      {"empty", [](const TempDir& d) { d.Write("data.dat", ""); }, "", "\"on\r\n\""},
      {"folder", [](const TempDir& d) { fs::create_directories(d.path() / "data.dat" / "inside"); }, "", nullptr},
      {"fifo", [](const TempDir& d) { mkfifo((d.path() / "data.dat").c_str(), 0600); }, "", nullptr},
      {"link to a device without end", [](const TempDir& d) { fs::create_symlink("/dev/zero", d.path() / "data.dat"); }, "", nullptr},
      {"link leading nowhere", [](const TempDir& d) { fs::create_symlink("gone/data.dat", d.path() / "data.dat"); }, "", nullptr},
      {"link in a circle", [](const TempDir& d) { fs::create_symlink("data.dat", d.path() / "data.dat"); }, "", nullptr},
      {"link to a file",
       [](const TempDir& d) {
         fs::create_directory(d.path() / "kept");
         d.Write("kept/flag", "off\r\n");
         fs::create_symlink("kept/flag", d.path() / "data.dat");
       },
       "off", "link to kept/flag -> \"on\r\n\""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    c.make(dir);
    const std::string before = DescribeEntry(dir.path() / "data.dat");
    const std::string listing = dir.Listing();

    EXPECT_EQ(ReadTipFlag(dir.path()), c.read) << c.name;
    EXPECT_EQ(EnsureTipFile(dir.path()), before == "missing") << c.name;
    if (before != "missing") {
      EXPECT_EQ(DescribeEntry(dir.path() / "data.dat"), before) << c.name;
    }

    if (before == "missing") fs::remove(dir.path() / "data.dat");  // deleted while the program runs
    WriteTipFlag(dir.path(), "on");
    EXPECT_EQ(DescribeEntry(dir.path() / "data.dat"), c.afterDismissal ? c.afterDismissal : before) << c.name;
    EXPECT_EQ(dir.Listing(), before == "missing" ? "data.dat" : listing) << c.name;
  }
}

// A file the system fails to read counts as not dismissed. Here it is the process's own memory,
// whose first page is never mapped: an ordinary file to look at, and EIO to read.
TEST(TipFile, ReadErrorCountsAsNotDismissed) {
  TempDir dir;
  fs::create_symlink("/proc/self/mem", dir.path() / "data.dat");
  EXPECT_EQ(ReadTipFlag(dir.path()), "");
}

// Permission bits bind only an ordinary user, so these run as one even when the tests run as root.
TEST(TipFile, UnreadableOrReadOnlyFileGivesWayToADismissal) {
  const struct {
    const char* name;
    fs::perms mode;
    const char* read;
  } cases[] = {
      {"unreadable", fs::perms::none, ""},
      {"read-only", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, "off"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("data.dat", "off\r\n");
    fs::permissions(dir.path() / "data.dat", c.mode);
    const auto seen = AsOrdinaryUser(
        [&] {
          const std::string read = ReadTipFlag(dir.path());
          const bool created = EnsureTipFile(dir.path());
          WriteTipFlag(dir.path(), "on");
          return read + "|" + (created ? "created" : "kept") + "|" + ReadTipFlag(dir.path());
        },
        {dir.path()});
    if (!seen) GTEST_SKIP() << "needs to become an ordinary user (uid 65534) when run as root";
    EXPECT_EQ(*seen, std::string(c.read) + "|kept|on") << c.name;
    EXPECT_EQ(dir.Read("data.dat"), "on\r\n") << c.name;
    EXPECT_EQ(dir.Listing(), "data.dat") << c.name;
  }
}

// A file that cannot even be looked at (its folder may not be searched) may hold the user's
// "on": EnsureTipFile leaves it alone, and a dismissal that cannot be written changes nothing.
TEST(TipFile, FileThatCannotBeLookedAtIsLeftAlone) {
  TempDir dir;
  const auto hidden = dir.path() / "hidden";
  fs::create_directory(hidden);
  std::ofstream(hidden / "data.dat", std::ios::binary) << "on\r\n";
  fs::permissions(hidden, fs::perms::owner_read | fs::perms::owner_write);
  const auto seen = AsOrdinaryUser(
      [&] {
        const std::string read = ReadTipFlag(hidden);
        const bool created = EnsureTipFile(hidden);
        WriteTipFlag(hidden, "off");
        return read + "|" + (created ? "created" : "kept");
      },
      {dir.path(), hidden});
  fs::permissions(hidden, fs::perms::owner_all);
  if (!seen) GTEST_SKIP() << "needs to become an ordinary user (uid 65534) when run as root";
  EXPECT_EQ(*seen, "|kept");
  EXPECT_EQ(DescribeEntry(hidden / "data.dat"), "\"on\r\n\"");
}

// A full disk, or a process killed in the middle of writing, leaves the old file whole: never
// an empty or half-written one, and never "off" over anything.
TEST(TipFile, WriteThatFailsMidwayLeavesTheOldFile) {
  const struct {
    const char* name;
    const char* before;  // nullptr: no file
    std::function<void(const fs::path&)> write;
  } cases[] = {
      {"first run", nullptr, [](const fs::path& d) { EXPECT_FALSE(EnsureTipFile(d)); }},
      {"dismissal", "off\r\n", [](const fs::path& d) { WriteTipFlag(d, "on"); }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.before) dir.Write("data.dat", c.before);
    {
      const FileSizeLimit diskFullAfterOneByte(1);
      c.write(dir.path());
    }
    EXPECT_EQ(DescribeEntry(dir.path() / "data.dat"), c.before ? '"' + std::string(c.before) + '"' : "missing") << c.name;
    EXPECT_EQ(dir.Listing(), c.before ? "data.dat" : "") << c.name;
  }
}

TEST(TipFileDeathTest, ProcessKilledWhileWritingLeavesTheOldFile) {
  TempDir dir;
  dir.Write("data.dat", "off\r\n");
  EXPECT_EXIT(
      {
        const FileSizeLimit killedAfterOneByte(1, true);
        WriteTipFlag(dir.path(), "on");
      },
      testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(dir.Read("data.dat"), "off\r\n");

  // Killed while making the first file: the name stays free, so the next start is a first run.
  TempDir fresh;
  EXPECT_EXIT(
      {
        const FileSizeLimit killedAfterOneByte(1, true);
        EnsureTipFile(fresh.path());
      },
      testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_FALSE(fs::exists(fresh.path() / "data.dat"));
  EXPECT_TRUE(EnsureTipFile(fresh.path()));
  EXPECT_EQ(fresh.Read("data.dat"), "off\r\n");
}

TEST(TipFile, MissingFolderTakesNothing) {
  TempDir dir;
  const auto missingDir = dir.path() / "no-such-directory";
  EXPECT_FALSE(EnsureTipFile(missingDir));
  WriteTipFlag(missingDir, "on");
  EXPECT_EQ(ReadTipFlag(missingDir), "");
  EXPECT_FALSE(fs::exists(missingDir));
}

TEST(TipDirectory, WritableApplicationDirectoryAloneIsUsed) {
  TempDir app, user;
  const auto userData = user.path() / "Zolvue";
  EXPECT_EQ(ChooseTipDirectory(app.path(), userData), app.path());
  EXPECT_FALSE(fs::exists(userData));
  EXPECT_TRUE(fs::is_empty(app.path())) << "the write probe must be cleaned up";
}

TEST(TipDirectory, UnwritableApplicationDirectoryFallsBackToUserData) {
  TempDir user;
  const auto userData = user.path() / "share" / "Zolvue";
  // A path below a regular file can never be written to, whoever runs the test.
  user.Write("not-a-directory", "x");
  const auto appDir = user.path() / "not-a-directory" / "bin";
  const auto chosen = ChooseTipDirectory(appDir, userData);
  EXPECT_EQ(chosen, userData);
  EXPECT_TRUE(fs::is_directory(userData));
  EXPECT_TRUE(EnsureTipFile(chosen));
  WriteTipFlag(chosen, "on");
  EXPECT_EQ(ReadTipFlag(ChooseTipDirectory(appDir, userData)), "on");
}

TEST(TipDirectory, ReadOnlyApplicationDirectoryFallsBackToUserData) {
  TempDir app, user;
  fs::permissions(app.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
  const auto userData = user.path() / "Zolvue";
  const auto seen = AsOrdinaryUser(
      [&] {
        const auto chosen = ChooseTipDirectory(app.path(), userData);
        const bool created = EnsureTipFile(chosen);
        WriteTipFlag(chosen, "on");
        return chosen.string() + "|" + (created ? "created" : "kept") + "|" + ReadTipFlag(ChooseTipDirectory(app.path(), userData));
      },
      {user.path()});
  fs::permissions(app.path(), fs::perms::owner_all);
  if (!seen) GTEST_SKIP() << "needs to become an ordinary user (uid 65534) when run as root";
  EXPECT_EQ(*seen, userData.string() + "|created|on");
  EXPECT_EQ(app.Listing(), "");
  EXPECT_EQ(DescribeEntry(userData / "data.dat"), "\"on\r\n\"");
}

}  // namespace
}  // namespace zolvue::core
