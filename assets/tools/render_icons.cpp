// zolvue-render-icons OUTDIR SIZE...
// Writes the program icon as OUTDIR/<N>x<N>/apps/zolvue.png for every size N, drawn from the
// vector source by the same code that draws the window icon, so the desktop's icon theme and
// the running program show the same picture.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <cstdio>

#include "pictures.h"

namespace za = zolvue::assets;

int main(int argc, char* argv[]) {
  // A build step has no display to talk to.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = QGuiApplication::arguments().mid(1);
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: zolvue-render-icons OUTDIR SIZE...\n");
    return 2;
  }

  const QDir out(args.front());
  for (const QString& arg : args.mid(1)) {
    bool ok = false;
    const int side = arg.toInt(&ok);
    if (!ok || side <= 0) {
      std::fprintf(stderr, "zolvue-render-icons: not a size: %s\n", qPrintable(arg));
      return 2;
    }
    const QString dir = QStringLiteral("%1x%1/apps").arg(side);
    const QImage image = za::PictureScaled(u"icon", QSize(side, side)).toImage();
    if (image.size() != QSize(side, side) || !out.mkpath(dir) || !image.save(out.filePath(dir + QStringLiteral("/zolvue.png")), "PNG")) {
      std::fprintf(stderr, "zolvue-render-icons: cannot write the %dx%d icon under %s\n", side, side, qPrintable(out.path()));
      return 1;
    }
  }
  return 0;
}
