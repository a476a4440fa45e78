/*
 * Exercises a Skin laid over a small plain window: where its controls stand, which of them takes
 * the pointer and which events they raise. The fixture subscribes a recorder to the form and to
 * the controls in the table, so a test sends Qt mouse events and compares the recorded names, such
 * as "Label1.Click", with the expected list. Places go in as twips and come out as pixels, 15
 * twips to the pixel, so 1500 twips is 100 pixels. The font test at the end stands apart and needs
 * no window.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include "assets/pictures.h"
#include "tests/support/tools/qt_printers.h"
#include "windows/skin.h"

namespace zolvue::windows {
namespace {

// A small window in the shape of the real ones: a picture and words on the form, a frame with a
// word over part of it, a hidden word, and a stretched picture.
constexpr ControlSpec kTable[] = {
    {.name = "Frame1", .kind = Kind::Frame, .left = 1500, .top = 1500, .width = 1500, .height = 750, .background = Rgb{0, 0, 0}},
    {.name = "Label9", .kind = Kind::Label, .container = "Frame1", .left = 150, .top = 150, .text = "框内", .color = Rgb{255, 255, 255}},
    {.name = "Label2", .kind = Kind::Label, .left = 300, .top = 300, .text = "前面", .visible = false},
    {.name = "Label1", .kind = Kind::Label, .left = 300, .top = 300, .text = "后面的字", .handCursor = true},
    {.name = "Image2", .kind = Kind::Image, .left = 0, .top = 2400, .width = 3000, .height = 150, .picture = "bottombar", .fit = Fit::Stretched},
    {.name = "Image1", .kind = Kind::Image, .left = 0, .top = 0, .width = 100, .height = 100, .picture = "logo"},
};

class SkinTest : public testing::Test {
 protected:
  SkinTest() : skin(&form, kTable) {
    form.resize(240, 180);
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const char* control : {"Form", "Frame1", "Label9", "Label2", "Label1", "Image2", "Image1"})
      for (const auto event : {Event::Click, Event::DblClick, Event::MouseDown, Event::MouseMove}) Record(control, event);
  }

  // Appends "control.event" to `events` and keeps the latest arguments in `last`. The name is
  // picked by the enum's number, so kNames must stay in the order of Event. The handler keeps
  // `control` as a bare pointer, which holds because the constructor passes string literals.
  void Record(const char* control, Event event) {
    static constexpr const char* kNames[] = {"Click", "DblClick", "MouseDown", "MouseMove"};
    skin.On(control, event, [this, control, event](const MouseArgs& args) {
      events << QStringLiteral("%1.%2").arg(control, kNames[static_cast<int>(event)]);
      last = args;
    });
  }
  // Picks the widget that receives the pointer at a form pixel. childAt returns null where no
  // child lies, and the form then takes the event itself. Local must go with it, since event
  // positions count from the receiving widget.
  QWidget* At(QPoint formPixel) {
    QWidget* child = form.childAt(formPixel);
    return child ? child : &form;
  }
  QPoint Local(QPoint formPixel) { return At(formPixel)->mapFrom(&form, formPixel); }

  // Declared before the skin, which is built on its address and is destroyed before it.
  QWidget form;
  Skin skin;
  QStringList events;
  MouseArgs last;
};

TEST_F(SkinTest, PicturesAtNaturalSizeAndWordsSizedToTheirText) {
  const QSize logo = assets::NaturalSize(u"logo");
  // The table gives Image1 100 twips a side, under 7 pixels, so a match with the logo's size shows
  // that those numbers are not used.
  EXPECT_EQ(skin.PixelRect("Image1").size(), logo) << "a natural-size picture takes the picture's size";
  EXPECT_EQ(skin.PixelRect("Image2"), QRect(0, 160, 200, 10)) << "a stretched one keeps its control's";
  const QRect word = skin.PixelRect("Label1");
  EXPECT_EQ(word.topLeft(), QPoint(20, 20));
  EXPECT_EQ(word.width(), QFontMetrics(FontFor({})).horizontalAdvance(QStringLiteral("后面的字")));
  // (1500 + 150) / 15 = 110: the table counts a child's place from its frame, while PixelRect
  // answers in form pixels.
  EXPECT_EQ(skin.PixelRect("Label9").topLeft(), QPoint(110, 110)) << "placed within its frame";
}

TEST_F(SkinTest, TheFrontMostVisibleControlTakesThePointer) {
  const struct {
    QPoint at;
    const char* control;
  } cases[] = {
      {{22, 24}, "Label1"},                            // the hidden word in front of it passes the pointer on
      {{60, 60}, "Image1"},   {{105, 105}, "Frame1"},  // a frame lies above every picture of the form
      {{112, 114}, "Label9"}, {{100, 165}, "Image2"}, {{230, 175}, "Form"},
  };
  for (const auto& c : cases) EXPECT_EQ(skin.ControlAt(c.at), c.control) << c.at.x() << ", " << c.at.y();

  // Label2 and Label1 start at the same point, and the one earlier in the table is in front. With
  // both hidden the pointer falls through to the picture behind them.
  skin.SetVisible("Label2", true);
  EXPECT_EQ(skin.ControlAt({22, 24}), "Label2");
  skin.SetVisible("Label1", false);
  skin.SetVisible("Label2", false);
  EXPECT_EQ(skin.ControlAt({22, 24}), "Image1");
}

TEST_F(SkinTest, ClickGoesToTheControlUnderThePointerWithTwipCoordinates) {
  const QPoint at(25, 24);
  QTest::mouseClick(At(at), Qt::LeftButton, {}, Local(at));
  EXPECT_EQ(events, (QStringList{"Label1.MouseDown", "Label1.Click"}));
  // The point lies 5 pixels right of and 4 below the label's corner at (20, 20), and coordinates
  // count from the control: 75 and 60 twips.
  EXPECT_EQ(last.x, 5 * 15.0f);
  EXPECT_EQ(last.y, 4 * 15.0f);

  events.clear();
  QTest::mouseClick(At({112, 114}), Qt::LeftButton, {}, Local({112, 114}));
  QTest::mouseClick(At({230, 175}), Qt::RightButton, {}, Local({230, 175}));
  EXPECT_EQ(events, (QStringList{"Label9.MouseDown", "Label9.Click", "Form.MouseDown"})) << "only the left button clicks";
  EXPECT_EQ(last.button, Qt::RightButton);
}

TEST_F(SkinTest, AClickNeedsPressAndReleaseOnTheSameControl) {
  QTest::mousePress(At({25, 24}), Qt::LeftButton, {}, Local({25, 24}));
  QTest::mouseRelease(At({60, 60}), Qt::LeftButton, {}, Local({60, 60}));
  EXPECT_EQ(events, (QStringList{"Label1.MouseDown"}));
}

TEST_F(SkinTest, DoubleClickRaisesDblClickWithoutASecondClick) {
  // Qt's test double-click sends only the double-click itself, so the whole sequence is spelled out.
  QTest::mouseClick(At({60, 60}), Qt::LeftButton, {}, Local({60, 60}));
  QTest::mouseDClick(At({60, 60}), Qt::LeftButton, {}, Local({60, 60}));
  // This release ends the double-click and must raise nothing; taken for the end of a plain press,
  // it would add a second Image1.Click.
  QTest::mouseRelease(At({60, 60}), Qt::LeftButton, {}, Local({60, 60}));
  EXPECT_EQ(events, (QStringList{"Image1.MouseDown", "Image1.Click", "Image1.DblClick"}));
}

// A window manager's move loop swallows the release and Qt then reports the next press as a
// plain press; two quick presses in one place are still a double-click.
TEST_F(SkinTest, TwoQuickPressesInOnePlaceAreADoubleClickEvenWhenQtDidNotPairThem) {
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  const struct {
    const char* name;
    QPoint second;
    int after;
    QStringList expected;
  } cases[] = {
      {"quick", {60, 60}, interval / 4, {"Image1.MouseDown", "Image1.DblClick"}},
      {"slow", {60, 60}, interval + 50, {"Image1.MouseDown", "Image1.MouseDown"}},
      {"elsewhere", {25, 24}, interval / 4, {"Image1.MouseDown", "Label1.MouseDown"}},
  };
  // Event time in milliseconds. It moves on by ten intervals after each case, so that a case's
  // first press cannot pair with the last press of the case before.
  quint64 time = 1'000'000;
  for (const auto& c : cases) {
    events.clear();
    for (const auto& [at, when] : {std::pair{QPoint(60, 60), time}, std::pair{c.second, time + c.after}}) {
      QMouseEvent press(QEvent::MouseButtonPress, Local(at), At(at)->mapToGlobal(Local(at)), Qt::LeftButton, Qt::LeftButton, {});
      // The presses are sent back to back, so the timestamp alone spaces them: with an interval of
      // 400 ms the quick pair is 100 ms apart and the slow one 450.
      press.setTimestamp(when);
      QApplication::sendEvent(At(at), &press);
    }
    EXPECT_EQ(events, c.expected) << c.name;
    time += 10 * interval;
  }
}

TEST_F(SkinTest, MovesReachTheFormSurfaceInTwips) {
  // Sent straight to the widget: a synthetic pointer move through the window system is not
  // delivered reliably on a virtual display.
  QWidget* target = At({230, 175});
  QMouseEvent move(QEvent::MouseMove, Local({230, 175}), target->mapToGlobal(Local({230, 175})), Qt::NoButton, Qt::NoButton, {});
  QApplication::sendEvent(target, &move);
  ASSERT_FALSE(events.isEmpty());
  EXPECT_EQ(events.last(), "Form.MouseMove");
  EXPECT_EQ(last.x, 230 * 15.0f);
  EXPECT_EQ(last.y, 175 * 15.0f);
}

TEST_F(SkinTest, GeometryAndTextChangesMoveTheControls) {
  // 750 / 15 = 50 pixels a side. Label9 moves along with its frame, to (10, 10), and so comes to
  // lie in front of Label1 at (20, 20).
  skin.SetGeometry("Frame1", {0, 0, 750, 750});
  EXPECT_EQ(skin.Widget("Frame1")->geometry(), QRect(0, 0, 50, 50));
  EXPECT_EQ(skin.ControlAt({5, 45}), "Frame1");
  EXPECT_EQ(skin.ControlAt({22, 24}), "Label9");
  skin.SetText("Label1", QStringLiteral("短"));
  EXPECT_EQ(skin.Text("Label1"), QStringLiteral("短"));
  EXPECT_EQ(skin.PixelRect("Label1").width(), QFontMetrics(FontFor({})).horizontalAdvance(QStringLiteral("短")));
  // Hiding the frame takes Label9 away with it, so the point that found Label9 above now reaches
  // Label1.
  skin.SetVisible("Frame1", false);
  EXPECT_FALSE(skin.Widget("Frame1")->isVisible());
  EXPECT_EQ(skin.ControlAt({22, 24}), "Label1");
}

TEST(SkinFonts, NamedFacesFallBackToAChineseFaceOfTheSameSizeAndWeight) {
  const struct {
    FontSpec wanted;
    // Points times 96 / 72: 21.75 points make 29 pixels.
    int pixels;
  } cases[] = {{{Face::Default, 9, false}, 12},           {{Face::HeiTi, 24, true}, 32},     {{Face::SongTi, 7.5f, true}, 10},
               {{Face::MiniJianYiHei, 21.75f, true}, 29}, {{Face::SongTi, 10.5f, true}, 14}, {{Face::HeiTi, 15.75f, true}, 21}};
  for (const auto& c : cases) {
    const QFont font = FontFor(c.wanted);
    // Qt answers -1 here for a font set in points, so FontFor has to set the size in pixels.
    EXPECT_EQ(font.pixelSize(), c.pixels) << c.wanted.points;
    EXPECT_EQ(font.bold(), c.wanted.bold);
    EXPECT_TRUE(QFontMetrics(font).inFont(QChar(0x4E2D))) << "renders 中 with " << QFontInfo(font).family().toStdString();
  }
}

}  // namespace
}  // namespace zolvue::windows
