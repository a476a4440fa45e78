#include "platform/engine/storage_guard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "core/disk_room.h"
#include "platform/engine/page_script.h"
#include "platform/engine/profile.h"
#include "platform/engine/renderer_process.h"

namespace zolvue::platform {
namespace {

constexpr uint32_t kWrites = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO;
// While writes go on, the folder is looked at this often: a page that fills the disk as fast as it
// can writes a few megabytes in that time, well inside the margin.
constexpr int kSettleMs = 100;

// Where pages' storage lies in the profile: what the guard counts, and all it watches. The engine's
// own files beside them (preferences, cookies, network state) are written every few seconds after
// any change, and waking for those would cost an idle program its rest.
constexpr std::array kSiteStorage = {"IndexedDB", "Service Worker"};

// What the files under `folder` hold, links not followed.
qint64 FolderSize(const QString& folder) {
  qint64 size = 0;
  QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    files.next();
    size += files.fileInfo().size();
  }
  return size;
}

// "http://127.0.0.1:8080" for any address of that origin; nothing for a page of no web origin.
QString OriginOf(const QUrl& url) {
  if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return {};
  return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
}

}  // namespace

StorageGuard::StorageGuard(Profile& profile) : StorageGuard(profile, Limits{}) {}

StorageGuard::StorageGuard(Profile& profile, Limits limits)
    : profile_(profile), limits_(std::move(limits)), folder_(profile.Engine()->persistentStoragePath()) {
  if (!limits_.diskSpace) limits_.diskSpace = SystemDiskSpace;
  QDir().mkpath(folder_);
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &StorageGuard::Check);
  notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (notify_ >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(notify_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StorageGuard::Written);
    for (const char* storage : kSiteStorage) WatchStorage(QDir(folder_).filePath(QLatin1String(storage)));
  }
  // Pages of the site being cleared are stopped first; pop-ups and the main window's alike.
  profile.OnPageMade([this](QWebEnginePage& page) {
    pages_.removeAll(nullptr);
    pages_.append(&page);
  });
  Check();
}

StorageGuard::~StorageGuard() {
  notifier_.reset();
  if (notify_ >= 0) ::close(notify_);
}

void StorageGuard::WatchStorage(const QString& folder) {
  // Made now, so that the site that first stores is watched from its first write.
  QDir().mkpath(folder);
  WatchTree(folder);
}

void StorageGuard::WatchTree(const QString& folder) {
  const int watch = ::inotify_add_watch(notify_, QFile::encodeName(folder).constData(), kWrites | IN_ONLYDIR | IN_DONT_FOLLOW);
  if (watch < 0) return;
  watched_.insert(watch, folder);
  QDirIterator folders(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  while (folders.hasNext()) WatchTree(folders.next());
}

void StorageGuard::Written() {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(notify_, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_IGNORED) != 0) {
        const QString gone = watched_.take(event->wd);
        // The engine may remove a storage folder whole when it starts it over.
        if (QFileInfo(gone).dir() == QDir(folder_)) WatchStorage(gone);
        continue;
      }
      // A folder made under a watched one (a new site's IndexedDB) is watched too.
      if ((event->mask & IN_ISDIR) != 0 && (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0 && event->len > 0 && watched_.contains(event->wd))
        WatchTree(QDir(watched_.value(event->wd)).filePath(QFile::decodeName(event->name)));
    }
  }
  if (!settle_.isActive()) settle_.start();
}

QHash<QString, qint64> StorageGuard::SiteUsage() const {
  QHash<QString, qint64> usage;
  QDirIterator databases(QDir(folder_).filePath(QStringLiteral("IndexedDB")), QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  while (databases.hasNext()) {
    const QString folder = databases.next();
    if (const auto origin = core::IndexedDbOrigin(databases.fileName().toStdString())) usage[QString::fromStdString(*origin)] += FolderSize(folder);
  }
  QDirIterator caches(QDir(folder_).filePath(QStringLiteral("Service Worker/CacheStorage")), QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  while (caches.hasNext()) {
    const QString folder = caches.next();
    QFile index(QDir(folder).filePath(QStringLiteral("index.txt")));
    if (!index.open(QIODevice::ReadOnly)) continue;
    if (const auto origin = core::OriginInText(index.read(4096).toStdString())) usage[QString::fromStdString(*origin)] += FolderSize(folder);
  }
  return usage;
}

void StorageGuard::Check() {
  const QHash<QString, qint64> usage = SiteUsage();
  core::SiteUsage now;
  for (auto site = usage.begin(); site != usage.end(); ++site) now[site.key().toStdString()] = site.value();
  if (!std::exchange(looked_, true)) lastUsage_ = now;
  const auto space = limits_.diskSpace(folder_);
  const bool shortOfRoom = space && space->available < limits_.margin.Of(space->total);
  for (const auto& site : core::SitesToClear(now, lastUsage_, limits_.siteQuota, shortOfRoom, limits_.leastPush)) Clear(QString::fromStdString(site));
  // Short of room, growth counts from when there was room: a site that writes a little at each
  // look still adds up to its push.
  if (!shortOfRoom) lastUsage_ = std::move(now);
}

void StorageGuard::Clear(const QString& origin) {
  if (clearing_.contains(origin)) return;
  clearing_.insert(origin);
  // A page of the site would hold its databases open, and write on.
  for (const auto& page : std::as_const(pages_))
    if (page && OriginOf(page->url()) == origin) RendererProcess(*page).End();
  // A page of the site's own origin, with nothing from the site in it, clears what the site keeps.
  auto* cleaner = new QWebEnginePage(profile_.Engine(), this);
  const auto finish = [this, cleaner, origin](bool cleared) {
    if (!clearing_.remove(origin)) return;
    // What little the engine leaves of a cleared site (an empty database's files) is no growth.
    lastUsage_[origin.toStdString()] = SiteUsage().value(origin);
    cleaner->deleteLater();
    if (cleared) emit Cleared(origin);
  };
  connect(cleaner, &QWebEnginePage::loadFinished, cleaner, [cleaner](bool) { cleaner->runJavaScript(PageScript("clear_storage")); });
  connect(cleaner, &QWebEnginePage::titleChanged, cleaner, [finish](const QString& title) {
    if (title == QLatin1String("cleared")) finish(true);
  });
  // Its renderer gone, the next write tries again.
  connect(cleaner, &QWebEnginePage::renderProcessTerminated, cleaner, [finish] { finish(false); });
  cleaner->setHtml(QStringLiteral("<!DOCTYPE html><title></title>"), QUrl(origin + QLatin1Char('/')));
}

}  // namespace zolvue::platform
