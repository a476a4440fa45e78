/*
 * Covers the way from a version page's markup to a verdict. ClassifyVersionPage compares the
 * opening characters of the markup exactly, case included, and NormalizeRootMarkup turns tag names
 * to upper case so that a page serialized in lower case can pass that comparison. Two
 * parameterized suites test the functions apart, one table row to a test, and the last test chains
 * them in the order the match needs: normalize first, then classify.
 */
#include "core/update_verdict.h"

#include <gtest/gtest.h>

namespace zolvue::core {
namespace {

struct VerdictCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  const char* markup;
  UpdateVerdict expected;
};

// GoogleTest finds this through the row's namespace when it prints a parameter; without it a
// failure would show the struct's raw bytes.
void PrintTo(const VerdictCase& row, std::ostream* out) { *out << row.name; }

class ClassifyVersionPageTest : public testing::TestWithParam<VerdictCase> {};

TEST_P(ClassifyVersionPageTest, Classifies) { EXPECT_EQ(ClassifyVersionPage(GetParam().markup), GetParam().expected) << GetParam().markup; }

// The verdict hangs on how far the page agrees with "<HTML><HEAD><TITLE>qorvav11". Full agreement
// is UpToDate whatever follows, so "qorvav110" counts as current too. A page that agrees only
// through "qorva", such as "qorvav12", is UpdateAvailable. A difference any earlier, be it a
// blank, an attribute, a META or a page ending at "qor", is ConnectionFailed. A current page also
// begins with the shorter marker, so the longer one has to win.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyVersionPageTest,
    testing::Values(VerdictCase{"current", "<HTML><HEAD><TITLE>qorvav11</TITLE></HEAD><BODY></BODY></HTML>", UpdateVerdict::UpToDate},
                    VerdictCase{"exactly_the_marker", "<HTML><HEAD><TITLE>qorvav11", UpdateVerdict::UpToDate},
                    VerdictCase{"longer_tag_is_cut", "<HTML><HEAD><TITLE>qorvav110</TITLE>", UpdateVerdict::UpToDate},
                    VerdictCase{"more_words", "<HTML><HEAD><TITLE>qorvav11 beta build</TITLE>", UpdateVerdict::UpToDate},
                    VerdictCase{"other_version", "<HTML><HEAD><TITLE>qorvav12</TITLE></HEAD>", UpdateVerdict::UpdateAvailable},
                    VerdictCase{"bare_site_marker", "<HTML><HEAD><TITLE>qorva</TITLE></HEAD>", UpdateVerdict::UpdateAvailable},
                    VerdictCase{"site_marker_only", "<HTML><HEAD><TITLE>qorva", UpdateVerdict::UpdateAvailable},
                    VerdictCase{"capital_q", "<HTML><HEAD><TITLE>Qorvav11</TITLE>", UpdateVerdict::ConnectionFailed},
                    VerdictCase{"lower_case_tags", "<html><head><title>qorvav11</title>", UpdateVerdict::ConnectionFailed},
                    VerdictCase{"meta_before_title", "<HTML><HEAD><META charset=\"utf-8\"><TITLE>qorvav11</TITLE>", UpdateVerdict::ConnectionFailed},
                    VerdictCase{"white_space_kept", "<HTML><HEAD>\n<TITLE>qorvav11</TITLE>", UpdateVerdict::ConnectionFailed},
                    VerdictCase{"attribute_on_html", "<HTML lang=\"zh\"><HEAD><TITLE>qorvav11</TITLE>", UpdateVerdict::ConnectionFailed},
                    VerdictCase{"leading_blank", " <HTML><HEAD><TITLE>qorvav11", UpdateVerdict::ConnectionFailed},
                    VerdictCase{"shorter_than_site_marker", "<HTML><HEAD><TITLE>qor", UpdateVerdict::ConnectionFailed},
                    VerdictCase{"empty_document", "", UpdateVerdict::ConnectionFailed},
                    VerdictCase{"engine_error_page", "<HTML dir=\"ltr\" lang=\"en\"><HEAD><META charset=\"utf-8\">", UpdateVerdict::ConnectionFailed},
                    VerdictCase{"proxy_page", "<HTML><HEAD><TITLE>ERROR: The requested URL could not be retrieved", UpdateVerdict::ConnectionFailed}),
    [](const testing::TestParamInfo<VerdictCase>& row) { return row.param.name; });

struct NormalizeCase {
  const char* name;
  const char* serialization;
  const char* expected;
};

void PrintTo(const NormalizeCase& row, std::ostream* out) { *out << row.name; }

// Needs a class of its own, since a parameterized suite is tied to one row type.
class NormalizeRootMarkupTest : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeRootMarkupTest, UpperCasesTagNamesOnly) { EXPECT_EQ(NormalizeRootMarkup(GetParam().serialization), GetParam().expected); }

// The rows mark where a "<" or ">" is not markup. The ">" inside the quoted 'a>b' does not end the
// tag, and "a < b" opens none because a blank follows the "<". In a script body "<b" and "</d"
// stay as they are until "</script>", after which "<b>" is a tag again. A tag name cut off by the
// end of the input is still upper-cased.
INSTANTIATE_TEST_SUITE_P(Cases, NormalizeRootMarkupTest,
                         testing::Values(NormalizeCase{"service_page", "<html><head><title>qorvav11</title></head><body>ok</body></html>",
                                                       "<HTML><HEAD><TITLE>qorvav11</TITLE></HEAD><BODY>ok</BODY></HTML>"},
                                         NormalizeCase{"attributes_untouched", "<html lang=\"zh-CN\"><body class=\"Dark\" data-x='a>b'>x</body></html>",
                                                       "<HTML lang=\"zh-CN\"><BODY class=\"Dark\" data-x='a>b'>x</BODY></HTML>"},
                                         NormalizeCase{"text_untouched", "<p>qorva &lt;b&gt; <i>it</i> a < b</p>", "<P>qorva &lt;b&gt; <I>it</I> a < b</P>"},
                                         NormalizeCase{"comment_untouched", "<!-- <head> --><head></head>", "<!-- <head> --><HEAD></HEAD>"},
                                         NormalizeCase{"script_body_raw", "<script>if (a<b && c</d) x();</script><b>",
                                                       "<SCRIPT>if (a<b && c</d) x();</SCRIPT><B>"},
                                         NormalizeCase{"style_body_raw", "<style>a<b{}</style>", "<STYLE>a<b{}</STYLE>"},
                                         NormalizeCase{"self_closing", "<br/><img src=x/>", "<BR/><IMG src=x/>"},
                                         NormalizeCase{"non_ascii_text", "<title>千万高清</title>", "<TITLE>千万高清</TITLE>"},
                                         NormalizeCase{"unterminated_tag", "<html><head", "<HTML><HEAD"}, NormalizeCase{"empty", "", ""}),
                         [](const testing::TestParamInfo<NormalizeCase>& row) { return row.param.name; });

// Normalizing changes case and nothing else, so it cannot rescue a foreign page: in the last row
// the lang attribute survives and already breaks the match after "<HTML".
TEST(UpdateVerdict, LowerCaseServicePageClassifiesAfterNormalizing) {
  const struct {
    const char* serialization;
    UpdateVerdict expected;
  } cases[] = {
      {"<html><head><title>qorvav11</title></head><body></body></html>", UpdateVerdict::UpToDate},
      {"<html><head><title>qorvav12</title></head><body></body></html>", UpdateVerdict::UpdateAvailable},
      {"<html><head><title>qorva</title></head><body></body></html>", UpdateVerdict::UpdateAvailable},
      {"<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>路由器</title></head></html>", UpdateVerdict::ConnectionFailed},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyVersionPage(NormalizeRootMarkup(c.serialization)), c.expected) << c.serialization;
}

}  // namespace
}  // namespace zolvue::core
