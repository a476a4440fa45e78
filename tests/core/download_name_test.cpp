/*
 * Checks how an offered download name becomes one that can be saved: it is cleaned and shortened,
 * split into stem and extension, and numbered if taken. The functions work on strings alone, and a
 * set of names plays the folder, so no files are created.
 */
#include "core/download_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zolvue::core {
namespace {

TEST(SafeFileName, KeepsOrdinaryNamesAndDisarmsTheRest) {
  // The order of steps shows in the zero-width space before .bashrc: it must go before leading
  // dots are stripped, or the dot would survive. Both kinds of slash end a folder part, and a name
  // with nothing left becomes "download".
  const struct {
    std::string offered;
    std::string saved;
  } cases[] = {
      {"zolvue-101.webm", "zolvue-101.webm"},
      {"烈焰追击 预告.mp4", "烈焰追击 预告.mp4"},
      {"../../.bashrc", "bashrc"},
      {"C:\\Windows\\evil.exe", "evil.exe"},
      {"/etc/passwd", "passwd"},
      {"a\nb\tc\x7f.txt", "a_b_c_.txt"},
      {"what?<is>:this|*\".txt", "what__is__this___.txt"},
      {"  spaced out .  ", "spaced out"},
      {"...", "download"},
      {"", "download"},
      {"folder/", "download"},
      // Invisible format characters go: a right-to-left override, zero-width and joining
      // characters, a byte-order mark, a tag; broken UTF-8 is left as it is.
      {"holiday\xE2\x80\xAEgpj.desktop", "holidaygpj.desktop"},
      {"\xE2\x80\x8B.bashrc", "bashrc"},
      {"a\xE2\x80\x8D"
       "b\xE2\x81\xA6"
       "c\xEF\xBB\xBF\xF3\xA0\x80\x81.mp4",
       "abc.mp4"},
      {"\xE2\x80\xAE", "download"},
      {"soft\xC2\xADhyphen.txt", "softhyphen.txt"},
      {"\xE2\x80\xAE\xC3.txt", "\xC3.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.offered), c.saved) << c.offered;
}

TEST(SafeFileName, ShortensLongNamesKeepingTheExtensionAndWholeCharacters) {
  const std::string longLatin = std::string(300, 'a') + ".webm";
  // The limit counts the extension: its five bytes are taken from the stem.
  EXPECT_EQ(SafeFileName(longLatin), std::string(kMaxFileNameBytes - 5, 'a') + ".webm");

  std::string longChinese;
  for (int i = 0; i < 100; ++i) longChinese += "影";  // three bytes each
  const std::string saved = SafeFileName(longChinese + ".txt");
  // At most, not exactly: a cut moves back to a whole character, which can leave a byte or two
  // unused.
  EXPECT_LE(saved.size(), kMaxFileNameBytes);
  EXPECT_TRUE(saved.ends_with("影.txt")) << saved;
  EXPECT_EQ((saved.size() - 4) % 3, 0u) << "no character is cut in two";
}

TEST(SplitExtension, TakesTheLastExtensionOrACompressedArchiveWhole) {
  // Stem and extension joined give back the name in each row. A leading dot starts no extension,
  // so .tar.gz splits at .gz instead of leaving an empty stem.
  const struct {
    std::string name;
    std::string stem;
    std::string extension;
  } cases[] = {
      {"film.webm", "film", ".webm"}, {"film.v2.webm", "film.v2", ".webm"}, {"notes", "notes", ""},
      {".hidden", ".hidden", ""},     {"src.tar.gz", "src", ".tar.gz"},     {"SRC.TAR.XZ", "SRC", ".TAR.XZ"},
      {"data.gz", "data", ".gz"},     {".tar.gz", ".tar", ".gz"},           {"trailing.", "trailing", "."},
  };
  for (const auto& c : cases) {
    const auto [stem, extension] = SplitExtension(c.name);
    EXPECT_EQ(stem, c.stem) << c.name;
    EXPECT_EQ(extension, c.extension) << c.name;
  }
}

TEST(FreeFileName, NumbersTheNameUntilItTakesNothing) {
  // The plain name is tried first, then the lowest free number, so gaps are filled. A number
  // already in the name is treated as ordinary text, hence "film (1) (1).webm".
  const struct {
    std::string name;
    std::set<std::string> present;
    std::string chosen;
  } cases[] = {
      {"film.webm", {}, "film.webm"},
      {"film.webm", {"film.webm"}, "film (1).webm"},
      {"film.webm", {"film.webm", "film (1).webm"}, "film (2).webm"},
      {"film.webm", {"film.webm", "film (2).webm"}, "film (1).webm"},
      {"film.webm", {"film (1).webm"}, "film.webm"},
      {"notes", {"notes"}, "notes (1)"},
      {"src.tar.gz", {"src.tar.gz"}, "src (1).tar.gz"},
      {"film (1).webm", {"film (1).webm"}, "film (1) (1).webm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FreeFileName(c.name, [&](const std::string& name) { return c.present.contains(name); }), c.chosen) << c.name;
  }
}

}  // namespace
}  // namespace zolvue::core
