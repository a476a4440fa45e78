// zolvue-contact-sheet OUT.png [--scale N]
// Draws every picture of the set on one sheet: each at its natural size with its name,
// the window icon at all its sizes, the cursor with its hot spot, and the stretched
// pictures laid out the way the windows use them, with sample texts where the windows
// draw their own words.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

#include "pictures.h"

namespace za = zolvue::assets;

namespace {

// Layout lengths are in logical units. The painter on the real sheet turns them into device
// pixels, so no position here is ever multiplied by the scale.
constexpr int kSheetWidth = 1300;
constexpr int kMargin = 20;
constexpr int kGap = 18;
constexpr int kLabelHeight = 16;

// The state of one drawing pass. y is where the next section starts: each section draws downward
// from it and must move it past everything it drew, because its final value is what the image
// height is computed from. The painter is borrowed, and scale goes to the picture calls only, as
// their device pixel ratio.
struct Sheet {
  QPainter* painter;
  qreal scale;
  int y = kMargin;
};

QFont LabelFont(int pixelSize, bool bold = false) {
  QFont f(QStringLiteral("Noto Sans CJK SC"));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

void Heading(Sheet& s, const QString& text) {
  s.painter->setPen(QColor(20, 20, 20));
  s.painter->setFont(LabelFont(15, true));
  s.painter->drawText(QRect(kMargin, s.y, kSheetWidth - 2 * kMargin, 22), Qt::AlignLeft | Qt::AlignVCenter, text);
  s.y += 28;
}

// Writes text just below an item whose bottom edge is at y. The width has a floor of 150, so a
// caller passing 60 for a small icon still gets room for its words.
void Label(QPainter& p, int x, int y, int width, const QString& text) {
  p.setPen(QColor(15, 15, 15));
  p.setFont(LabelFont(11));
  p.drawText(QRect(x, y + 2, std::max(width, 150), kLabelHeight), Qt::AlignLeft | Qt::AlignTop, text);
}

// Lays names out left to right, wrapping at the sheet's width.
void Flow(Sheet& s, const QStringList& names) {
  int x = kMargin;
  int rowHeight = 0;
  for (const QString& name : names) {
    // A cell is as wide as the picture or its label, whichever is wider. The label is measured
    // with the 11 pixel font that Label draws with; the two must stay the same or neighbouring
    // labels could run together.
    const QSize size = za::NaturalSize(name);
    const QString label = QStringLiteral("%1  %2x%3").arg(name).arg(size.width()).arg(size.height());
    const int cellWidth = std::max(size.width(), QFontMetrics(LabelFont(11)).horizontalAdvance(label));
    // The second condition keeps an item wider than the whole sheet from wrapping at the start of
    // a row, which would only leave an empty row above it. When a row whose tallest picture is 77
    // high ends, the next starts 77 + 16 + 18 = 111 lower.
    if (x + cellWidth > kSheetWidth - kMargin && x > kMargin) {
      x = kMargin;
      s.y += rowHeight + kGap;
      rowHeight = 0;
    }
    s.painter->drawPixmap(QPoint(x, s.y), za::Picture(name, s.scale));
    Label(*s.painter, x, s.y + size.height(), cellWidth, label);
    x += cellWidth + kGap;
    rowHeight = std::max(rowHeight, size.height() + kLabelHeight);
  }
  // The last row has had no wrap to account for its height, so it is added here.
  s.y += rowHeight + kGap + 6;
}

void Icons(Sheet& s) {
  int x = kMargin;
  for (int side : {16, 32, 48, 64, 128, 256}) {
    s.painter->drawPixmap(QPoint(x, s.y), za::PictureScaled(u"icon", QSize(side, side), s.scale));
    Label(*s.painter, x, s.y + side, 60, QStringLiteral("%1").arg(side));
    x += side + kGap;
  }
  // The cursor at its size and magnified, hot spot marked.
  const QPoint hot = za::kHandHotSpot;
  s.painter->drawPixmap(QPoint(x, s.y), za::Picture(u"hand", s.scale));
  Label(*s.painter, x, s.y + 32, 80, QStringLiteral("hand 32x32"));
  x += 32 + kGap;
  const int zoom = 4;
  // Asked for at 128x128 rather than enlarged from the 32x32 pixmap, so the curves are drawn
  // afresh from the vector source and stay sharp.
  s.painter->drawPixmap(QRect(x, s.y, 32 * zoom, 32 * zoom), za::PictureScaled(u"hand", QSize(32 * zoom, 32 * zoom), s.scale));
  s.painter->setPen(QPen(QColor(0, 160, 255), 1));
  // One cursor pixel covers 4x4 units here, and the half zoom aims at the middle of that square:
  // hot spot (12, 1) lands at 12 * 4 + 2 = 50 across and 1 * 4 + 2 = 6 down.
  const QPointF h(x + hot.x() * zoom + zoom / 2.0, s.y + hot.y() * zoom + zoom / 2.0);
  s.painter->drawLine(h - QPointF(8, 0), h + QPointF(8, 0));
  s.painter->drawLine(h - QPointF(0, 8), h + QPointF(0, 8));
  Label(*s.painter, x, s.y + 32 * zoom, 160, QStringLiteral("x4, hot spot (%1, %2)").arg(hot.x()).arg(hot.y()));
  // Everything in this row hangs from the same top edge, so the 256 icon, the tallest, decides how
  // far to move.
  s.y += 256 + kLabelHeight + kGap + 6;
}

void Text(QPainter& p, const QRect& r, const QString& text, QColor color, int px, bool bold, Qt::Alignment align = Qt::AlignCenter) {
  p.setPen(color);
  p.setFont(LabelFont(px, bold));
  p.drawText(r, align, text);
}

// The pictures the way the windows put them together.
void InPlace(Sheet& s) {
  QPainter& p = *s.painter;
  const qreal k = s.scale;
  const int x0 = kMargin;

  // Main window top: stretched title bar, logo, a navigation word on the highlight, icons.
  const int w = 1013;
  p.drawPixmap(QPoint(x0, s.y), za::PictureScaled(u"titlebar", QSize(w, 77), k));
  p.drawPixmap(QPoint(x0, s.y), za::Picture(u"logo", k));
  const QStringList nav{QStringLiteral("返回大厅"), QStringLiteral("电影"), QStringLiteral("我的收藏")};
  for (int i = 0; i < nav.size(); ++i) {
    // The cells start at 200, 360 and 520, leaving 6 between them, and 17 + 60 = 77 puts their
    // lower edge on that of the title bar.
    const QRect r(x0 + 180 + i * 160, s.y + 17, 154, 60);
    if (i == 0) p.drawPixmap(r.topLeft(), za::Picture(u"highlight", k));
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setBold(true);
    // Sized in points, unlike LabelFont, so the glyphs' pixel size follows the paint device's
    // resolution. The cell is fixed, so the layout does not depend on it.
    f.setPointSize(22);
    p.setFont(f);
    p.setPen(i == 0 ? QColor(Qt::white) : QColor(200, 206, 218));
    p.drawText(r, Qt::AlignCenter, nav[i]);
  }
  const char16_t* icons[] = {u"mode", u"tray-lit", u"exit"};
  for (int i = 0; i < 3; ++i) p.drawPixmap(QPoint(x0 + w - 100 + i * 30, s.y + 8), za::Picture(icons[i], k));
  s.y += 77;
  // Browser buttons on a toolbar strip.
  p.fillRect(QRect(x0, s.y, w, 40), QColor(30, 36, 50));
  const char16_t* buttons[] = {u"back", u"forward", u"refresh"};
  for (int i = 0; i < 3; ++i) p.drawPixmap(QPoint(x0 + 8 + i * 56, s.y + 3), za::PictureScaled(buttons[i], QSize(51, 34), k));
  s.y += 40;
  // Category bar with its buttons.
  p.drawPixmap(QPoint(x0, s.y), za::PictureScaled(u"categorybar", QSize(996, 26), k));
  int cx = x0 + 8;
  for (const QString& name : za::PictureNames()) {
    // The slash matters: without it "categorybar", the strip behind the buttons, would be drawn as
    // a button too. The sixteen buttons take 800 of the bar's 996.
    if (!name.startsWith(QStringLiteral("category/"))) continue;
    p.drawPixmap(QPoint(cx, s.y), za::Picture(name, k));
    cx += 50;
  }
  s.y += 26;
  p.fillRect(QRect(x0, s.y, w, 60), QColor(236, 238, 242));
  Text(p, QRect(x0, s.y, w, 60), QStringLiteral("(网页内容)"), QColor(150, 150, 150), 12, false);
  s.y += 60;
  p.drawPixmap(QPoint(x0, s.y), za::PictureScaled(u"bottombar", QSize(1012, 35), k));
  Text(p, QRect(x0 + 12, s.y, 400, 35), QStringLiteral("就绪"), QColor(210, 214, 224), 12, false, Qt::AlignLeft | Qt::AlignVCenter);
  s.y += 35 + kGap;

  // Compact toolbar: the highlight squashed, with the small browser buttons.
  p.drawPixmap(QPoint(x0, s.y), za::PictureScaled(u"highlight", QSize(657, 27), k));
  for (int i = 0; i < 3; ++i) p.drawPixmap(QPoint(x0 + 4 + i * 30, s.y + 1), za::PictureScaled(buttons[i], QSize(27, 25), k));
  Label(p, x0, s.y + 27, 300, QStringLiteral("compact toolbar: highlight 657x27, buttons 27x25"));
  s.y += 27 + kLabelHeight + kGap;

  // Splash with its status labels in every colour the window uses.
  int x = x0;
  // Splash, about, tray menu and tray tip stand side by side from this one top edge. Only x moves
  // between them; s.y stays put until the row is finished.
  const int top = s.y;
  p.drawPixmap(QPoint(x, top), za::Picture(u"splash", k));
  // Two rows of labels in the field, in each colour the window writes with.
  const QColor colors[] = {Qt::black, QColor(255, 0, 0), QColor(128, 0, 128), QColor(64, 64, 64), QColor(128, 0, 0)};
  const QString words[] = {QStringLiteral("正在连接服务器…"), QStringLiteral("连接失败"), QStringLiteral("重试"), QStringLiteral("设置"),
                           QStringLiteral("退出")};
  const QRect cells[] = {QRect(124, 126, 88, 12), QRect(216, 126, 60, 12), QRect(124, 138, 40, 12), QRect(168, 138, 40, 12), QRect(212, 138, 40, 12)};
  // Colours, words and cells are matched by index, so the three arrays and the count of 5 must
  // change together. The cells are relative to the splash's corner, hence the translation; the
  // last three labels are bold.
  for (int i = 0; i < 5; ++i) Text(p, cells[i].translated(x, top), words[i], colors[i], 11, i > 1, Qt::AlignLeft | Qt::AlignVCenter);
  Label(p, x, top + 160, 400, QStringLiteral("splash with sample labels"));
  x += 400 + kGap;

  // About with its texts.
  p.drawPixmap(QPoint(x, top), za::Picture(u"about", k));
  Text(p, QRect(x + 145, top + 8, 90, 21), QStringLiteral("关于 Zolvue"), Qt::white, 15, true);
  Text(p, QRect(x + 24, top + 56, 351, 16), QStringLiteral("本软件仅供学习交流，影片版权归原作者所有，请支持正版。"), Qt::white, 11, false);
  Text(p, QRect(x + 152, top + 80, 104, 16), QStringLiteral("版本 1.1.0"), Qt::white, 11, false);
  Text(p, QRect(x + 120, top + 104, 160, 14), QStringLiteral("www.zolvue.com"), Qt::white, 11, false);
  Text(p, QRect(x + 184, top + 136, 30, 14), QStringLiteral("确定"), Qt::white, 11, true);
  Label(p, x, top + 160, 400, QStringLiteral("about with sample texts"));
  x += 400 + kGap;

  // Tray menu with its buttons where the window puts them.
  p.drawPixmap(QPoint(x, top), za::Picture(u"traymenu", k));
  const char16_t* menu[] = {u"menu-home", u"menu-restore", u"menu-close", u"menu-cancel"};
  // Buttons 30 high at a step of 32 start at 48, 80, 112 and 144, so the last ends at 174, inside
  // the menu's 182.
  for (int i = 0; i < 4; ++i) p.drawPixmap(QPoint(x, top + 48 + 32 * i), za::Picture(menu[i], k));
  Label(p, x, top + 176, 200, QStringLiteral("tray menu, buttons in place"));
  x += 80 + kGap;

  // Tray tip with its dismiss line.
  p.drawPixmap(QPoint(x, top), za::Picture(u"traytip", k));
  Text(p, QRect(x + 96, top + 97, 104, 13), QStringLiteral("知道了，以后不提示"), Qt::black, 11, true);
  Label(p, x, top + 120, 300, QStringLiteral("traytip with dismiss line"));
  s.y = top + 176 + kLabelHeight + kGap;

  // Loading on the black overlay.
  p.fillRect(QRect(x0, s.y, 467 + 40, 163 + 40), QColor(0, 0, 0, 235));
  p.drawPixmap(QPoint(x0 + 20, s.y + 20), za::Picture(u"loading", k));
  Label(p, x0, s.y + 203, 300, QStringLiteral("loading on the black overlay"));
  // Browser buttons at their sizes.
  int bx = x0 + 467 + 40 + kGap;
  // Each group is three buttons with 6 after each, then a gap: the first takes 3 * 76 + 18 = 246.
  for (const QSize size : {QSize(70, 44), QSize(51, 34), QSize(27, 25)}) {
    for (int i = 0; i < 3; ++i) p.drawPixmap(QPoint(bx + i * (size.width() + 6), s.y), za::PictureScaled(buttons[i], size, k));
    Label(p, bx, s.y + size.height(), 200, QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    bx += 3 * (size.width() + 6) + kGap;
  }
  s.y += 203 + kLabelHeight + kGap;
}

// A two-tone backing that shows which parts of the pictures are transparent. It has to be painted
// before them.
void Checkers(QPainter& p, const QRect& r) {
  const int cell = 10;
  p.fillRect(r, QColor(150, 150, 150));
  // Every other row is shifted by one cell: light squares start at 0, 20, 40 in the row at y = 0
  // and at 10, 30, 50 in the row at y = 10.
  for (int y = r.top(); y < r.bottom(); y += cell)
    for (int x = r.left() + ((y / cell) % 2) * cell; x < r.right(); x += 2 * cell) p.fillRect(QRect(x, y, cell, cell), QColor(168, 168, 168));
}

// Runs once to measure and once to paint, and returns the y reached, without a bottom margin. Both
// runs must come to the same height, so no section may let its layout depend on the painter or its
// device.
int Draw(QPainter* painter, qreal scale) {
  Sheet s{painter, scale};
  Heading(s, QStringLiteral("Zolvue pictures, natural size"));
  QStringList plain, categories;
  for (const QString& name : za::PictureNames()) {
    // Icons draws these two in a section of their own.
    if (name == QLatin1String("icon") || name == QLatin1String("hand")) continue;
    (name.startsWith(QStringLiteral("category/")) ? categories : plain).append(name);
  }
  Flow(s, plain);
  Flow(s, categories);
  Heading(s, QStringLiteral("Window icon and cursor"));
  Icons(s);
  Heading(s, QStringLiteral("In place (sample words drawn by the sheet, as the windows draw them)"));
  InPlace(s);
  return s.y;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Taken from the application rather than argv, after Qt has removed the options it handles
  // itself, such as -platform.
  const QStringList args = app.arguments();
  QString out;
  qreal scale = 1.0;
  for (int i = 1; i < args.size(); ++i) {
    // A --scale with nothing after it fails this test and the next, and so ends in the usage
    // message.
    if (args[i] == QLatin1String("--scale") && i + 1 < args.size()) {
      bool ok = false;
      scale = args[++i].toDouble(&ok);
      if (!ok || scale <= 0.0 || scale > 8.0) {
        std::fprintf(stderr, "zolvue-contact-sheet: bad --scale %s\n", qPrintable(args[i]));
        return 2;
      }
    } else if (out.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
      out = args[i];
    } else {
      // A second file name or an unknown option empties out, which the check after the loop turns
      // into the usage message, even if a good name came first.
      out.clear();
      break;
    }
  }
  if (out.isEmpty()) {
    std::fprintf(stderr, "usage: zolvue-contact-sheet OUT.png [--scale N]\n");
    return 2;
  }

  // Measure first on a throwaway image, then draw at the height that took.
  int height = 0;
  {
    // A painter needs some device to draw on. One pixel will do, since what falls outside is
    // clipped while the sections still advance y.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&probe);
    height = Draw(&p, scale) + kMargin;
  }
  // At scale 2 the image is 2600 pixels wide while the drawing code still counts to 1300. The
  // ratio has to be set before the painter opens on the image, as that is when it is read.
  QImage sheet(qRound(kSheetWidth * scale), qRound(height * scale), QImage::Format_ARGB32_Premultiplied);
  sheet.setDevicePixelRatio(scale);
  QPainter painter(&sheet);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  Checkers(painter, QRect(0, 0, kSheetWidth, height));
  Draw(&painter, scale);
  // Finishes the painting before the image is saved; the painter itself lives on until main
  // returns.
  painter.end();
  // Qt picks the file format from the name's suffix, so an unknown suffix fails here just as an
  // unwritable path does.
  if (!sheet.save(out)) {
    std::fprintf(stderr, "zolvue-contact-sheet: cannot write %s\n", qPrintable(out));
    return 1;
  }
  return 0;
}
