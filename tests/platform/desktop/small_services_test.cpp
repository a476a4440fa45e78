// The small services: the taskbar caption, the screen's size and the program's folders.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include "platform/desktop/qt_desktop.h"

namespace zolvue::platform {
namespace {

// The small ones

TEST(SetTaskbarCaption, SetsTheWindowTitle) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  QWidget window;
  // A frameless window draws no title bar, yet its title must still be set for the taskbar.
  window.setWindowFlag(Qt::FramelessWindowHint);
  desktop.SetTaskbarCaption(&window, QStringLiteral(u"Zolvue-千万高清大片任您点"));
  EXPECT_EQ(window.windowTitle(), QStringLiteral(u"Zolvue-千万高清大片任您点"));
  // A null window must be accepted; the test passes by getting through the call.
  desktop.SetTaskbarCaption(nullptr, QStringLiteral("ignored"));
}

TEST(ScreenSizeTwips, IsThePrimaryScreenInTwips) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const core::ScreenSize size = desktop.ScreenSizeTwips();
  // A twip is 1/1440 inch, which makes 15 per pixel at 96 dpi: a 1920-pixel width gives 28800.
  EXPECT_EQ(size.width, static_cast<float>(screen.width() * 15));
  EXPECT_EQ(size.height, static_cast<float>(screen.height() * 15));
  // Keeps the comparisons above from passing on an empty screen.
  EXPECT_GT(size.width, 0);
}

TEST(Directories, AreWhereQtSaysTheyAre) {
  QtDesktop desktop(QStringLiteral("http://www.zolvue.com"));
  EXPECT_EQ(desktop.ApplicationDirectory(), std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()));
  // section with -1 keeps what follows the last slash, so the running executable must be found in
  // that folder.
  EXPECT_TRUE(std::filesystem::exists(desktop.ApplicationDirectory() / QCoreApplication::applicationFilePath().section(u'/', -1).toStdString()));
  // AppDataLocation includes the application name, which main sets before the tests run.
  EXPECT_EQ(desktop.UserDataDirectory(), std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()));
  EXPECT_FALSE(desktop.UserDataDirectory().empty());
}

TEST(Directories, KeepNonAsciiNamesIntact) {
  const QString name = QStringLiteral(u"/tmp/千万高清/影片");
  const std::filesystem::path path = PathFromQString(name);
  EXPECT_EQ(path, std::filesystem::path(u8"/tmp/千万高清/影片"));
  // Converts the path's native bytes back, so a lossy conversion in either direction would show.
  EXPECT_EQ(QFile::decodeName(QByteArray::fromStdString(path.native())), name);
}

}  // namespace
}  // namespace zolvue::platform
