// Zolvue's pictures: SVG vector art compiled into the program's resources,
// rendered to pixmaps on demand at the screen's device pixel ratio.
#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace zolvue::assets {

// Pixmaps are made and cached on the calling thread's QPixmapCache: call these from the GUI
// thread, after the QGuiApplication exists.

// Every picture name, e.g. "logo", "titlebar", "category/action", "icon", "hand".
QStringList PictureNames();

// The size a picture is drawn for, in logical pixels; an invalid QSize for an unknown name.
QSize NaturalSize(QStringView name);

// Resource path of a picture's SVG source (":/pictures/<name>.svg"); empty for an unknown name.
QString PicturePath(QStringView name);

// The picture at its natural logical size, rendered at natural size x devicePixelRatio with
// that ratio set, so it paints at its natural size and stays sharp on high-density screens.
// Cached. A null pixmap for an unknown name.
QPixmap Picture(QStringView name, qreal devicePixelRatio = 1.0);

// The picture stretched to logicalSize (for stretched backgrounds and buttons), rendered from
// the vector source rather than scaled from a bitmap. Cached. Null for an unknown name or an
// empty size.
QPixmap PictureScaled(QStringView name, QSize logicalSize, qreal devicePixelRatio = 1.0);

// The window icon, with pixmaps of 16, 22, 24, 32, 48, 64, 128 and 256 pixels.
QIcon WindowIcon();

// The pointing-hand cursor: 32x32, hot spot at the fingertip.
inline constexpr QPoint kHandHotSpot{12, 1};
QCursor HandCursor();

// Plain literal names, as in Picture("logo").
inline QSize NaturalSize(const char* name) { return NaturalSize(QString::fromLatin1(name)); }
inline QPixmap Picture(const char* name, qreal devicePixelRatio = 1.0) { return Picture(QString::fromLatin1(name), devicePixelRatio); }
inline QPixmap PictureScaled(const char* name, QSize logicalSize, qreal devicePixelRatio = 1.0) {
  return PictureScaled(QString::fromLatin1(name), logicalSize, devicePixelRatio);
}

}  // namespace zolvue::assets
