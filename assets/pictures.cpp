#include "pictures.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QtGlobal>

#include <array>
#include <cmath>

// Q_INIT_RESOURCE must be used outside any namespace. The resources live in a static
// library, so nothing would register them unless something here refers to them.
static void InitZolvuePictureResources() { Q_INIT_RESOURCE(zolvue_pictures); }

namespace zolvue::assets {
namespace {

struct Entry {
  const char16_t* name;
  int width;
  int height;
};

// The whole set. Sizes are the ones the windows lay out for; each SVG declares the same.
constexpr std::array kPictures{
    Entry{u"logo", 160, 77},
    Entry{u"titlebar", 45, 77},
    Entry{u"highlight", 154, 60},
    Entry{u"mode", 24, 24},
    Entry{u"mode-lit", 24, 24},
    Entry{u"tray", 24, 24},
    Entry{u"tray-lit", 24, 24},
    Entry{u"exit", 24, 24},
    Entry{u"exit-lit", 24, 24},
    Entry{u"back", 70, 44},
    Entry{u"refresh", 70, 44},
    Entry{u"forward", 70, 44},
    Entry{u"bottombar", 12, 35},
    Entry{u"categorybar", 100, 26},
    Entry{u"category/action", 50, 26},
    Entry{u"category/comedy", 50, 26},
    Entry{u"category/romance", 50, 26},
    Entry{u"category/scifi", 50, 26},
    Entry{u"category/horror", 50, 26},
    Entry{u"category/drama", 50, 26},
    Entry{u"category/series", 50, 26},
    Entry{u"category/children", 50, 26},
    Entry{u"category/variety", 50, 26},
    Entry{u"category/anime", 50, 26},
    Entry{u"category/anime-cantonese", 50, 26},
    Entry{u"category/anime-mandarin", 50, 26},
    Entry{u"category/cantonese", 50, 26},
    Entry{u"category/hd", 50, 26},
    Entry{u"category/mtv", 50, 26},
    Entry{u"category/live", 50, 26},
    Entry{u"loading", 467, 163},
    Entry{u"splash", 400, 160},
    Entry{u"about", 400, 160},
    Entry{u"traytip", 300, 120},
    Entry{u"traymenu", 75, 182},
    Entry{u"menu-home", 75, 30},
    Entry{u"menu-restore", 75, 30},
    Entry{u"menu-close", 75, 30},
    Entry{u"menu-cancel", 75, 30},
    Entry{u"icon", 256, 256},
    Entry{u"hand", 32, 32},
};

// Every size trays and panels ask for (XEmbed trays at 16, 22 or 24, panels at 32 and 48 and up), each drawn
// from the vector source: a size missing here would be another one scaled down, blurred.
constexpr std::array kIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

const Entry* Find(QStringView name) {
  for (const Entry& e : kPictures) {
    if (name == QStringView(e.name)) return &e;
  }
  return nullptr;
}

void EnsureResources() {
  static const bool done = (InitZolvuePictureResources(), true);
  Q_UNUSED(done);
}

int DevicePixels(int logical, qreal dpr) { return qMax(1, qRound(logical * dpr)); }

QString CacheKey(QStringView name, QSize logical, qreal dpr) {
  return QStringLiteral("zolvue-picture:%1:%2x%3@%4").arg(name).arg(logical.width()).arg(logical.height()).arg(dpr, 0, 'g', 6);
}

QPixmap Render(const Entry& entry, QSize logical, qreal dpr) {
  if (logical.isEmpty() || !(dpr > 0.0) || !std::isfinite(dpr)) return {};
  const QString key = CacheKey(QStringView(entry.name), logical, dpr);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;

  EnsureResources();
  const QString path = PicturePath(QStringView(entry.name));
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) {
    qWarning("zolvue: cannot load picture %s", qPrintable(path));
    return {};
  }
  // Render into an image: works the same without a window system, and keeps the
  // antialiased edges exact before the pixmap is handed to the screen.
  QImage image(DevicePixels(logical.width(), dpr), DevicePixels(logical.height(), dpr), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    renderer.render(&painter, QRectF(0, 0, image.width(), image.height()));
  }
  pixmap = QPixmap::fromImage(std::move(image));
  pixmap.setDevicePixelRatio(dpr);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

}  // namespace

QStringList PictureNames() {
  QStringList names;
  names.reserve(static_cast<qsizetype>(kPictures.size()));
  for (const Entry& e : kPictures) names.append(QString::fromUtf16(e.name));
  return names;
}

QSize NaturalSize(QStringView name) {
  const Entry* e = Find(name);
  return e ? QSize(e->width, e->height) : QSize();
}

QString PicturePath(QStringView name) {
  if (!Find(name)) return {};
  return QStringLiteral(":/pictures/%1.svg").arg(name);
}

QPixmap Picture(QStringView name, qreal devicePixelRatio) {
  const Entry* e = Find(name);
  if (!e) {
    qWarning("zolvue: unknown picture %s", qPrintable(name.toString()));
    return {};
  }
  return Render(*e, QSize(e->width, e->height), devicePixelRatio);
}

QPixmap PictureScaled(QStringView name, QSize logicalSize, qreal devicePixelRatio) {
  const Entry* e = Find(name);
  if (!e) {
    qWarning("zolvue: unknown picture %s", qPrintable(name.toString()));
    return {};
  }
  return Render(*e, logicalSize, devicePixelRatio);
}

QIcon WindowIcon() {
  QIcon icon;
  for (int side : kIconSizes) icon.addPixmap(PictureScaled(u"icon", QSize(side, side)));
  return icon;
}

QCursor HandCursor() { return QCursor(Picture(u"hand"), kHandHotSpot.x(), kHandHotSpot.y()); }

}  // namespace zolvue::assets
