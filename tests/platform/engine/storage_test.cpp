#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QWebEngineProfile>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <memory>

#include "platform/engine/web_engine.h"
#include "platform/engine/web_engine_browser.h"
#include "platform/engine/web_page.h"
#include "tests/support/tools/demo_server.h"
#include "tests/support/tools/page_script.h"
#include "tests/support/tools/qt_printers.h"
#include "tests/support/tools/wait.h"

namespace zolvue::platform {
namespace {

using testing_support::DemoServer;
using testing_support::RunScript;
using testing_support::WaitUntil;

constexpr qint64 kMiB = qint64{1} << 20;

qint64 FreeRoom(const QString& folder) {
  struct statvfs disk;
  if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0) return -1;
  return static_cast<qint64>(disk.f_bavail) * static_cast<qint64>(disk.f_frsize);
}

// Where the engine keeps the profile `name`, made now so a small disk can be put there first.
QString ProfileFolder(const QString& name) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/QtWebEngine/") + name;
  QDir().mkpath(folder);
  return folder;
}

// A tmpfs of `size` on `folder` for the test's length; mounting needs root, so without it the
// test is skipped.
class SmallDisk {
 public:
  SmallDisk(const QString& folder, qint64 size) : folder_(QFile::encodeName(folder)) {
    const QByteArray options = "size=" + QByteArray::number(size);
    mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", 0, options.constData()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

  // Writes the user's own file `name` until the disk has only `leave` bytes free, or none.
  qint64 FillUpTo(const QString& name, qint64 leave) {
    QFile file(QFile::decodeName(folder_) + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly)) return -1;
    qint64 written = 0;
    for (const int size : {64 * 1024, 4096, 1}) {
      const QByteArray block(size, 'u');
      while (FreeRoom(QFile::decodeName(folder_)) - size >= leave && file.write(block) == size && file.flush()) written += size;
    }
    file.close();
    return written;
  }

 private:
  QByteArray folder_;
  bool mounted_ = false;
};

class PageStorageTest : public testing::Test {
 protected:
  bool Load(WebEngineBrowser& browser, const QString& url) {
    QSignalSpy complete(&browser, &Browser::DocumentComplete);
    browser.Navigate(url);
    return WaitUntil([&] { return complete.count() > 0; });
  }
  QString Script(WebEngineBrowser& browser, const QString& script) { return RunScript(*browser.Page(), script).toString(); }

  DemoServer server;
  QWidget window;
};

// A frame of another site (as an advert is) stores nothing and sets no cookie, while the page
// around it keeps what it stores, as the service does.
TEST_F(PageStorageTest, AFrameOfAnotherSiteStoresNothing) {
  WebEngine engine(QStringLiteral("storage-frames"));
  WebEngineBrowser browser(engine.Pages(), &window);
  ASSERT_TRUE(Load(browser, server.Url(QStringLiteral("/hostile/storage.html?fair&frame&mib=4"))));
  ASSERT_TRUE(WaitUntil([&] { return !Script(browser, QStringLiteral("window.fair || ''")).isEmpty(); }));
  EXPECT_EQ(Script(browser, QStringLiteral("window.fair")), QStringLiteral("ok"));
  ASSERT_TRUE(WaitUntil([&] { return Script(browser, QStringLiteral("String(window.frameReport && window.frameReport.done)")) == "true"; }))
      << "the frame never reported";
  EXPECT_EQ(Script(browser, QStringLiteral("String(window.frameReport.stored)")), QStringLiteral("0"));
  EXPECT_NE(Script(browser, QStringLiteral("window.frameReport.errors.join('; ')")), QString());
  const auto usage = engine.Storage().SiteUsage();
  EXPECT_TRUE(usage.contains(server.Root())) << usage.keys().join(' ').toStdString();
  for (auto site = usage.begin(); site != usage.end(); ++site) EXPECT_FALSE(site.key().contains("localhost")) << site.key().toStdString();
}

// A site that stores past its quota loses its storage; another site of the service keeps its own,
// and the login cookie stays.
TEST_F(PageStorageTest, ASitePastItsQuotaIsCleared) {
  DemoServer fairServer;
  WebEngine engine(QStringLiteral("storage-quota"));
  QSignalSpy cleared(&engine.Storage(), &StorageGuard::Cleared);
  WebEngineBrowser fair(engine.Pages(), &window);
  ASSERT_TRUE(Load(fair, fairServer.Url(QStringLiteral("/zvrom/zvplay.html"))));
  ASSERT_TRUE(Load(fair, fairServer.Url(QStringLiteral("/hostile/storage.html?fair"))));
  ASSERT_TRUE(WaitUntil([&] { return Script(fair, QStringLiteral("window.fair || ''")) == "ok"; }));

  WebEngineBrowser hostile(engine.Pages(), &window);
  ASSERT_TRUE(Load(hostile, server.Url(QStringLiteral("/hostile/storage.html?mib=90"))));
  ASSERT_TRUE(WaitUntil([&] { return cleared.count() > 0; }, 60000)) << "the site was never cleared";
  EXPECT_EQ(cleared.front().front().toString(), server.Root());
  EXPECT_LT(engine.Storage().SiteUsage().value(server.Root()), StorageGuard::Limits{}.siteQuota);
  EXPECT_GT(engine.Storage().SiteUsage().value(fairServer.Root()), 0);
  // The fair site's storage is whole, and the service still knows the program.
  ASSERT_TRUE(Load(fair, fairServer.Url(QStringLiteral("/zvrom/zvplay.html"))));
  EXPECT_EQ(fairServer.Site().Logins().size(), 1u) << "the login was lost";
}

// The engine may remove a storage folder whole when it starts that storage over; the guard still
// sees what a site writes there afterwards.
TEST_F(PageStorageTest, ASitePastItsQuotaIsClearedAfterItsStorageFolderWasStartedOver) {
  WebEngine engine(QStringLiteral("storage-over"));
  QSignalSpy cleared(&engine.Storage(), &StorageGuard::Cleared);
  for (const char* storage : {"IndexedDB", "Service Worker"}) {
    const QString folder = engine.Profile()->persistentStoragePath() + QLatin1Char('/') + QLatin1String(storage);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(WaitUntil([&] { return QDir(folder).exists(); })) << "the guard did not take " << storage << " back";
  }

  WebEngineBrowser hostile(engine.Pages(), &window);
  ASSERT_TRUE(Load(hostile, server.Url(QStringLiteral("/hostile/storage.html?mib=90"))));
  ASSERT_TRUE(WaitUntil([&] { return cleared.count() > 0; }, 60000)) << "the site was never cleared";
  EXPECT_LT(engine.Storage().SiteUsage().value(server.Root()), StorageGuard::Limits{}.siteQuota);
}

// On a small disk nearly full of the user's own files, a page's storage is cleared before the
// disk's free room goes far below the margin; the user's file and the login stay.
TEST_F(PageStorageTest, ADiskNearlyFullKeepsItsMargin) {
  const QString folder = ProfileFolder(QStringLiteral("storage-disk"));
  SmallDisk disk(folder, 300 * kMiB);
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  const qint64 margin = StorageGuard::Limits{}.margin.Of(300 * kMiB);
  {
    WebEngine engine(QStringLiteral("storage-disk"));
    ASSERT_EQ(engine.Profile()->persistentStoragePath(), folder);
    QSignalSpy cleared(&engine.Storage(), &StorageGuard::Cleared);
    WebEngineBrowser browser(engine.Pages(), &window);
    ASSERT_TRUE(Load(browser, server.Url(QStringLiteral("/zvrom/zvplay.html"))));
    ASSERT_EQ(server.Site().Logins().size(), 1u);
    const qint64 usersFile = disk.FillUpTo(QStringLiteral("users-file"), margin + 30 * kMiB);
    ASSERT_GT(usersFile, 0);

    ASSERT_TRUE(Load(browser, server.Url(QStringLiteral("/hostile/storage.html?mib=200"))));
    qint64 lowest = FreeRoom(folder);
    ASSERT_TRUE(WaitUntil(
        [&] {
          lowest = std::min(lowest, FreeRoom(folder));
          return cleared.count() > 0;
        },
        60000))
        << "the storage was never cleared";
    EXPECT_GT(lowest, margin / 2) << "free room fell to " << lowest;
    EXPECT_GE(FreeRoom(folder), margin);
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/users-file")).size(), usersFile);
    ASSERT_TRUE(Load(browser, server.Url(QStringLiteral("/zvrom/zvplay.html"))));
    EXPECT_EQ(server.Site().Logins().size(), 1u) << "the login was lost";
  }
}

// A login is on disk at once: a disk that fills straight after, and a restart, keep it.
TEST_F(PageStorageTest, ALoginSurvivesAFullDiskAndARestart) {
  const QString folder = ProfileFolder(QStringLiteral("login-disk"));
  SmallDisk disk(folder, 64 * kMiB);
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  {
    WebEngine engine(QStringLiteral("login-disk"));
    WebEngineBrowser browser(engine.Pages(), &window);
    ASSERT_TRUE(Load(browser, server.Url(QStringLiteral("/zvrom/zvplay.html"))));
    ASSERT_EQ(server.Site().Logins().size(), 1u);
    // Well inside the engine's own thirty seconds.
    const QByteArray login = QByteArray::fromStdString(server.Site().Logins().front());
    EXPECT_TRUE(WaitUntil(
        [&] {
          QFile cookies(folder + QStringLiteral("/Cookies"));
          return cookies.open(QIODevice::ReadOnly) && cookies.readAll().contains(login);
        },
        10000))
        << "the login was not written at once";
    disk.FillUpTo(QStringLiteral("users-file"), 0);
    ASSERT_EQ(FreeRoom(folder), 0);
  }
  WebEngine engine(QStringLiteral("login-disk"));
  WebEngineBrowser browser(engine.Pages(), &window);
  ASSERT_TRUE(Load(browser, server.Url(QStringLiteral("/zvrom/zvplay.html"))));
  const auto sent = server.Site().CookieHeaders("/zvrom/zvplay.html");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent.back().find("zolvue_login=" + server.Site().Logins().front()), std::string::npos) << sent.back();
  EXPECT_EQ(server.Site().Logins().size(), 1u) << "the site had to log the program in again";
}

}  // namespace
}  // namespace zolvue::platform
