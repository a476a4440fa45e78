/*
 * Tests CreateWholeFile and ReplaceWholeFile on the name "f" in a fresh folder. The first two
 * tests run one function each over the shared table of occupants, and the others make the write
 * fail through a size limit or a missing folder. DescribeEntry and Listing are taken before the
 * call and again after it, so the tests see both what holds the name and what else was left in the
 * folder.
 */
#include "core/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "file_faults.h"
#include "temp_dir.h"

namespace zolvue::core {
namespace {

namespace fs = std::filesystem;
using testing_support::DescribeEntry;
using testing_support::FileSizeLimit;
using testing_support::TempDir;

// Whatever may have the name before a write: every write below must keep it or replace it
// whole, and never leave anything else in the folder.
const struct Occupant {
  const char* name;
  std::function<void(const TempDir&)> make;
} kOccupants[] = {
    {"nothing", [](const TempDir&) {}},
    {"a file", [](const TempDir& d) { d.Write("f", "on\r\n"); }},
    {"an empty file", [](const TempDir& d) { d.Write("f", ""); }},
    {"a folder", [](const TempDir& d) { fs::create_directories(d.path() / "f" / "inside"); }},
    {"a fifo", [](const TempDir& d) { mkfifo((d.path() / "f").c_str(), 0600); }},
    {"a link leading nowhere", [](const TempDir& d) { fs::create_symlink("elsewhere", d.path() / "f"); }},
    {"a link to a file",
     [](const TempDir& d) {
       d.Write("target", "off\r\n");
       // The relative target is resolved from the link's own folder, so the link stays inside the
       // temporary directory.
       fs::create_symlink("target", d.path() / "f");
     }},
};

TEST(WholeFile, CreateTakesOnlyAFreeName) {
  for (const auto& occupant : kOccupants) {
    TempDir dir;
    occupant.make(dir);
    // A link leading nowhere is described as a link, not as "missing", so its name counts as taken
    // and the create must refuse it.
    const std::string before = DescribeEntry(dir.path() / "f"), listing = dir.Listing();
    const bool created = CreateWholeFile(dir.path() / "f", "off\r\n");
    EXPECT_EQ(created, before == "missing") << occupant.name;
    EXPECT_EQ(DescribeEntry(dir.path() / "f"), created ? "\"off\r\n\"" : before) << occupant.name;
    EXPECT_EQ(dir.Listing(), created ? "f" : listing) << occupant.name;
  }
}

TEST(WholeFile, ReplaceTakesTheNameFromAnythingButAFolder) {
  for (const auto& occupant : kOccupants) {
    TempDir dir;
    occupant.make(dir);
    const std::string before = DescribeEntry(dir.path() / "f"), listing = dir.Listing();
    const bool isFolder = before == "directory";
    // A folder cannot be renamed over; the new file must then vanish again.
    EXPECT_EQ(ReplaceWholeFile(dir.path() / "f", "on\r\n"), !isFolder) << occupant.name;
    EXPECT_EQ(DescribeEntry(dir.path() / "f"), isFolder ? before : "\"on\r\n\"") << occupant.name;
    if (isFolder) {
      EXPECT_EQ(dir.Listing(), listing) << occupant.name;
    }
    // The string_view makes this compare the text; two plain pointers would compare addresses.
    if (occupant.name == std::string_view("a link to a file")) {
      EXPECT_EQ(dir.Read("target"), "off\r\n") << "the link is replaced, not what it leads to";
    }
  }
}

TEST(WholeFile, AWriteThatFailsMidwayChangesNothing) {
  const struct {
    const char* name;
    std::function<bool(const fs::path&)> write;
    // A null pointer means that no file exists before the write.
    const char* before;
  } cases[] = {
      {"create", [](const fs::path& f) { return CreateWholeFile(f, "off\r\n"); }, nullptr},
      {"replace", [](const fs::path& f) { return ReplaceWholeFile(f, "on\r\n"); }, "off\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.before) dir.Write("f", c.before);
    const std::string listing = dir.Listing();
    {
      // The limit lives only in this block, so it is gone before the checks and before the next
      // row sets up its file.
      const FileSizeLimit diskFullAfterOneByte(1);
      EXPECT_FALSE(c.write(dir.path() / "f")) << c.name;
    }
    EXPECT_EQ(DescribeEntry(dir.path() / "f"), c.before ? '"' + std::string(c.before) + '"' : "missing") << c.name;
    EXPECT_EQ(dir.Listing(), listing) << c.name << ": nothing may be left behind";
  }
}

TEST(WholeFile, AFolderThatIsNotThereTakesNothing) {
  TempDir dir;
  // Neither function makes the parent folder, as the empty listing below confirms.
  EXPECT_FALSE(CreateWholeFile(dir.path() / "missing" / "f", "x"));
  EXPECT_FALSE(ReplaceWholeFile(dir.path() / "missing" / "f", "x"));
  EXPECT_EQ(dir.Listing(), "");
}

}  // namespace
}  // namespace zolvue::core
