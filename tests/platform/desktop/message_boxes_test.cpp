// Message boxes: what they show and what they answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <ostream>
#include <string>

#include "platform/desktop/qt_desktop.h"
#include "tests/platform/desktop/box_watch.h"

// Readable failure messages and stable test names.
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace zolvue::platform {
namespace {

std::string Str(const QString& s) { return s.toStdString(); }

// Compares the full text, mnemonic mark included, and returns null when no button matches, in
// which case Give clicks nothing.
QAbstractButton* ButtonNamed(QMessageBox& box, const QString& text) {
  for (QAbstractButton* b : box.buttons()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

// The & marks the mnemonic letter and is part of what text() returns, so the constants must carry
// it to match a button.
const QString kYes = QStringLiteral(u"是(&Y)");
const QString kNo = QStringLiteral(u"否(&N)");
const QString kOk = QStringLiteral(u"确定");

// How a test answers a box.
enum class Answer { ClickYes, ClickNo, ClickOk, PressEscape, PressEnter, PressY, PressN };

// Runs while AskYesNo or ShowNote is still waiting for its box. Clicks go to a button, but keys go
// to the box itself, so the box's own handling of default button, escape button and mnemonics
// decides what they mean.
void Give(QMessageBox& box, Answer answer) {
  switch (answer) {
    case Answer::ClickYes:
      if (auto* b = ButtonNamed(box, kYes)) b->click();
      break;
    case Answer::ClickNo:
      if (auto* b = ButtonNamed(box, kNo)) b->click();
      break;
    case Answer::ClickOk:
      if (auto* b = ButtonNamed(box, kOk)) b->click();
      break;
    case Answer::PressEscape:
      QTest::keyClick(&box, Qt::Key_Escape);
      break;
    case Answer::PressEnter:
      QTest::keyClick(&box, Qt::Key_Return);
      break;
    case Answer::PressY:
      // No Alt is held: QMessageBox matches a bare letter against its buttons' mnemonics, so Y
      // picks 是(&Y).
      QTest::keyClick(&box, Qt::Key_Y);
      break;
    case Answer::PressN:
      QTest::keyClick(&box, Qt::Key_N);
      break;
  }
}

struct YesNoCase {
  const char* name;
  Answer answer;
  bool expected;
};
// GoogleTest finds this overload by argument type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const YesNoCase& c, std::ostream* os) { *os << c.name; }

class AskYesNo : public ::testing::TestWithParam<YesNoCase> {};

TEST_P(AskYesNo, ShowsTheBoxAndReturnsTheAnswer) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  QWidget parent;
  SeenBox seen;
  // Must be set up before AskYesNo, which returns only once the box has been answered.
  WhenBoxOpens(seen, [&](QMessageBox& box) { Give(box, GetParam().answer); });
  // The line break and the tags have to reach the box unchanged and be shown as typed, which the
  // text and PlainText checks below pin down.
  const QString text = QStringLiteral(u"是否退出 Zolvue？\n<b>不是粗体</b>");

  const bool answer = desktop.AskYesNo(&parent, text);

  // Stops here when no box was seen, since the remaining fields would then describe nothing.
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(Str(seen.title), "Zolvue");
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_TRUE(seen.modal);
  EXPECT_EQ(seen.buttons.size(), 2);
  EXPECT_TRUE(seen.buttons.contains(kYes));
  EXPECT_TRUE(seen.buttons.contains(kNo));
  // These two roles explain the key cases: Enter takes the default button and gives true, Escape
  // takes the escape button and gives false.
  EXPECT_EQ(seen.defaultButton, kYes);
  EXPECT_EQ(seen.escapeButton, kNo);
  EXPECT_EQ(answer, GetParam().expected);
}

// The generator receives GoogleTest's parameter info, whose param member is the case. The names
// become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Answers, AskYesNo,
                         ::testing::Values(YesNoCase{"ClickYes", Answer::ClickYes, true}, YesNoCase{"ClickNo", Answer::ClickNo, false},
                                           YesNoCase{"Escape", Answer::PressEscape, false}, YesNoCase{"Enter", Answer::PressEnter, true},
                                           YesNoCase{"KeyY", Answer::PressY, true}, YesNoCase{"KeyN", Answer::PressN, false}),
                         [](const auto& param) { return std::string(param.param.name); });

struct NoteCase {
  const char* name;
  Answer answer;
};
void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class ShowNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(ShowNote, ShowsTheBoxUntilClosed) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  SeenBox seen;
  WhenBoxOpens(seen, [&](QMessageBox& box) { Give(box, GetParam().answer); });
  const QString text = QStringLiteral(u"网络连接失败，请稍后再试。");

  // With no parent window the box must still be modal, as checked below.
  desktop.ShowNote(nullptr, QStringLiteral("Zolvue"), text);

  ASSERT_TRUE(seen.found);
  EXPECT_EQ(Str(seen.title), "Zolvue");
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_TRUE(seen.modal);
  // Comparing the whole list also proves that there is no second button, so Escape has only this
  // one to fall on.
  EXPECT_EQ(seen.buttons, QStringList{kOk});
  EXPECT_EQ(seen.defaultButton, kOk);
  EXPECT_EQ(seen.escapeButton, kOk);
  // ShowNote must not return with a box still blocking input to other windows.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, ShowNote,
                         ::testing::Values(NoteCase{"ClickOk", Answer::ClickOk}, NoteCase{"Escape", Answer::PressEscape},
                                           NoteCase{"Enter", Answer::PressEnter}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zolvue::platform
