// Every picture loads from the resources compiled into zolvue_assets, declares and renders
// at the size the windows lay out for, and draws something.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QSvgRenderer>

#include <map>
#include <string>

#include "pictures.h"

namespace za = zolvue::assets;

namespace {

// Expected natural sizes: what the windows were laid out for.
const std::map<std::string, QSize>& Expected() {
  // Built on the first call and shared by reference afterwards. Tests that walk PictureNames()
  // look sizes up with at(), which throws for a name without an entry here, so a new picture needs
  // a row in this table.
  static const std::map<std::string, QSize> sizes{
      {"logo", {160, 77}},
      {"titlebar", {45, 77}},
      {"highlight", {154, 60}},
      {"mode", {24, 24}},
      {"mode-lit", {24, 24}},
      {"tray", {24, 24}},
      {"tray-lit", {24, 24}},
      {"exit", {24, 24}},
      {"exit-lit", {24, 24}},
      {"back", {70, 44}},
      {"refresh", {70, 44}},
      {"forward", {70, 44}},
      {"bottombar", {12, 35}},
      {"categorybar", {100, 26}},
      {"category/action", {50, 26}},
      {"category/comedy", {50, 26}},
      {"category/romance", {50, 26}},
      {"category/scifi", {50, 26}},
      {"category/horror", {50, 26}},
      {"category/drama", {50, 26}},
      {"category/series", {50, 26}},
      {"category/children", {50, 26}},
      {"category/variety", {50, 26}},
      {"category/anime", {50, 26}},
      {"category/anime-cantonese", {50, 26}},
      {"category/anime-mandarin", {50, 26}},
      {"category/cantonese", {50, 26}},
      {"category/hd", {50, 26}},
      {"category/mtv", {50, 26}},
      {"category/live", {50, 26}},
      {"loading", {467, 163}},
      {"splash", {400, 160}},
      {"about", {400, 160}},
      {"traytip", {300, 120}},
      {"traymenu", {75, 182}},
      {"menu-home", {75, 30}},
      {"menu-restore", {75, 30}},
      {"menu-close", {75, 30}},
      {"menu-cancel", {75, 30}},
      {"icon", {256, 256}},
      {"hand", {32, 32}},
  };
  return sizes;
}

// Some pixels drawn, and not all the same colour.
::testing::AssertionResult DrawsSomething(const QPixmap& pixmap) {
  // ARGB32 gives one 32-bit QRgb per pixel with colour not multiplied by alpha, which the cast of
  // the scan line below relies on.
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return ::testing::AssertionFailure() << "null image";
  int opaque = 0;
  QSet<QRgb> colors;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Any alpha above zero counts, so faint antialiased pixels are enough.
      if (qAlpha(line[x]) > 0) ++opaque;
      // Two different values settle the question, so the set stops growing at three instead of
      // collecting the colours of a large picture.
      if (colors.size() < 3) colors.insert(line[x]);
    }
  }
  if (opaque == 0) return ::testing::AssertionFailure() << "fully transparent";
  // Transparent pixels count as a value too: one flat shape on a clear background passes, a
  // picture filled edge to edge with one colour fails.
  if (colors.size() < 2) return ::testing::AssertionFailure() << "a single colour";
  return ::testing::AssertionSuccess();
}

TEST(Pictures, NamesAreTheWholeSet) {
  const QStringList names = za::PictureNames();
  // Equal counts, no duplicates and every expected name present together prove the two sets equal;
  // a surplus name shows up in the count.
  EXPECT_EQ(static_cast<size_t>(names.size()), Expected().size());
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "duplicate names";
  for (const auto& [name, size] : Expected()) EXPECT_TRUE(names.contains(QString::fromStdString(name))) << name;
}

TEST(Pictures, NaturalSizes) {
  for (const auto& [name, size] : Expected()) EXPECT_EQ(za::NaturalSize(QString::fromStdString(name)), size) << name;
  // An unknown name is reported through an invalid QSize, not through a size of zero by zero.
  EXPECT_FALSE(za::NaturalSize(u"no-such-picture").isValid());
  EXPECT_FALSE(za::NaturalSize(u"").isValid());
}

TEST(Pictures, SourcesDeclareTheirSize) {
  for (const QString& name : za::PictureNames()) {
    const QString path = QStringLiteral(":/pictures/%1.svg").arg(name);
    // ASSERT ends the whole test at the first missing file, since a renderer without its source
    // has nothing to compare.
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(za::PicturePath(name), path);
    QSvgRenderer renderer(path);
    ASSERT_TRUE(renderer.isValid()) << path.toStdString();
    EXPECT_EQ(renderer.defaultSize(), Expected().at(name.toStdString())) << path.toStdString();
    // The view box must start at the origin and match the declared size, so one drawing unit is
    // one pixel at natural size and nothing is shifted or scaled.
    EXPECT_EQ(renderer.viewBoxF(), QRectF(QPointF(0, 0), QSizeF(renderer.defaultSize()))) << path.toStdString();
  }
}

TEST(Pictures, RenderAtNaturalSize) {
  for (const QString& name : za::PictureNames()) {
    const QPixmap pixmap = za::Picture(name);
    ASSERT_FALSE(pixmap.isNull()) << name.toStdString();
    EXPECT_EQ(pixmap.size(), Expected().at(name.toStdString())) << name.toStdString();
    // A ratio of exactly 1 means the pixel size checked above is also the size in layout units.
    EXPECT_EQ(pixmap.devicePixelRatio(), 1.0) << name.toStdString();
    EXPECT_TRUE(DrawsSomething(pixmap)) << name.toStdString();
  }
}

TEST(Pictures, RenderAtDoubleDensity) {
  for (const QString& name : za::PictureNames()) {
    const QPixmap pixmap = za::Picture(name, 2.0);
    ASSERT_FALSE(pixmap.isNull()) << name.toStdString();
    // The pixels double while the layout size stays: logo becomes 320 x 154 pixels at ratio 2,
    // which is again 160 x 77 for the windows.
    EXPECT_EQ(pixmap.size(), Expected().at(name.toStdString()) * 2) << name.toStdString();
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0) << name.toStdString();
    EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), Expected().at(name.toStdString())) << name.toStdString();
    EXPECT_TRUE(DrawsSomething(pixmap)) << name.toStdString();
  }
}

TEST(Pictures, RepeatedCallsAreCached) {
  const QPixmap a = za::Picture(u"splash");
  const QPixmap b = za::Picture(u"splash");
  // Copies of a QPixmap share its cache key, while two separate renderings have different ones, so
  // equal keys show that the second call did not draw again.
  EXPECT_EQ(a.cacheKey(), b.cacheKey());
  const QPixmap c = za::PictureScaled(u"titlebar", QSize(1013, 77), 1.5);
  const QPixmap d = za::PictureScaled(u"titlebar", QSize(1013, 77), 1.5);
  // The same holds for a stretched picture asked for twice with equal name, size and ratio.
  EXPECT_EQ(c.cacheKey(), d.cacheKey());
}

TEST(Pictures, Stretched) {
  // Only the width is stretched, from 45 to 1013; a picture need not keep its proportions.
  const QPixmap bar = za::PictureScaled(u"titlebar", QSize(1013, 77));
  EXPECT_EQ(bar.size(), QSize(1013, 77));
  EXPECT_TRUE(DrawsSomething(bar));
  // The requested size is in layout units, so 27 x 25 at ratio 2 gives 54 x 50 pixels.
  const QPixmap small = za::PictureScaled(u"back", QSize(27, 25), 2.0);
  EXPECT_EQ(small.size(), QSize(54, 50));
  EXPECT_EQ(small.devicePixelRatio(), 2.0);
  // A default QSize is invalid and yields a null pixmap, as an unknown name does.
  EXPECT_TRUE(za::PictureScaled(u"back", QSize()).isNull());
  EXPECT_TRUE(za::PictureScaled(u"no-such-picture", QSize(10, 10)).isNull());
}

TEST(Pictures, LiteralNames) {
  // Names must also be accepted as narrow string literals, where the tests above pass UTF-16
  // literals or a QString.
  EXPECT_EQ(za::NaturalSize("logo"), QSize(160, 77));
  EXPECT_EQ(za::Picture("category/live").size(), QSize(50, 26));
  EXPECT_EQ(za::PictureScaled("highlight", QSize(657, 27)).size(), QSize(657, 27));
}

// The words inside the pictures are set in this family; without it they fall back to
// whatever the system has, or to empty boxes.
TEST(Pictures, PictureFontIsInstalled) {
  const QString family = QStringLiteral("Noto Sans CJK SC");
  // This has to come first: QFont silently substitutes another family for a missing one, and the
  // glyph checks would then examine the substitute.
  ASSERT_TRUE(QFontDatabase::families().contains(family)) << "install fonts-noto-cjk";
  QFont font(family);
  font.setBold(true);
  const QFontMetrics metrics(font);
  // Each of these characters is a single UTF-16 unit, so stepping by QChar never splits one.
  for (QChar c : QStringLiteral("动作片粤语漫最小化提示千万高清大片任您点")) EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString();
}

TEST(Pictures, UnknownNameGivesNullPixmap) {
  EXPECT_TRUE(za::Picture(u"no-such-picture").isNull());
  // Read as a path this would lead back to the logo, so it must be refused as a name.
  EXPECT_TRUE(za::Picture(u"../pictures/logo").isNull());
  EXPECT_TRUE(za::PicturePath(u"no-such-picture").isEmpty());
}

TEST(Pictures, WindowIconHasAllSizes) {
  const QIcon icon = za::WindowIcon();
  ASSERT_FALSE(icon.isNull());
  const QList<QSize> sizes = icon.availableSizes();
  // Every size a tray asks for is drawn for itself, never another size scaled: the same as the
  // picture drawn from its source at that size.
  for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // QIcon can scale down a larger pixmap on request, so the size must be listed as available as
    // well as returned.
    EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    const QPixmap pixmap = icon.pixmap(QSize(side, side));
    EXPECT_EQ(pixmap.size(), QSize(side, side)) << side;
    EXPECT_TRUE(DrawsSomething(pixmap)) << side;
    // Both sides are brought to one format because images of different formats never compare
    // equal.
    EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32),
              za::PictureScaled(u"icon", QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32))
        << side << " px is another size scaled";
  }
}

TEST(Pictures, HandCursorHotSpotIsTheFingertip) {
  const QCursor cursor = za::HandCursor();
  EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
  EXPECT_EQ(cursor.hotSpot(), QPoint(12, 1));
  EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
  // The hot spot lies on the drawn fingertip, not in empty space.
  const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  int alpha = 0;
  // Takes the stronger of rows 1 and 2 in column 12, so a soft antialiased edge in the top row
  // does not fail the test.
  for (int dy = 0; dy <= 1; ++dy) alpha = qMax(alpha, qAlpha(image.pixel(12, 1 + dy)));
  EXPECT_GT(alpha, 128);
}

}  // namespace

// The tests need their own main because QPixmap and the font database require a QGuiApplication.
// The platform is chosen before that object is built, since its constructor loads the platform
// plugin; a value already set by the caller is kept.
int main(int argc, char** argv) {
  // Works without a display when run by hand too.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Lives until main returns, so it outlasts all the tests.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // The result becomes the exit code, which is how a test runner learns of a failure.
  return RUN_ALL_TESTS();
}
