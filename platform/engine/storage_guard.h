#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "core/disk_room.h"
#include "platform/engine/disk_space.h"

class QSocketNotifier;
class QWebEnginePage;

namespace zolvue::platform {

class Profile;

// Keeps what pages store (IndexedDB, Cache Storage, localStorage, service workers) from taking
// the user's disk. The engine would give each site 60 % of the disk and stop nowhere short of a
// full one; the guard watches the folders where that storage lies instead and, as soon as a write
// there leaves a site above its quota, or the disk with less free room than the margin downloads
// keep while a site grew by a megabyte or more since the disk last had that room, clears the
// storage of that site (of the one that grew most): its pages' renderer is ended first, so nothing
// holds the storage open or goes on writing, and the window loads the page again as after any
// crash. A disk the user's own files filled clears nothing for room: what the sites stored before
// is no site's push, and ending their pages would hold up the very page the user waits for.
// Cookies (the login) are never cleared, and nothing outside the profile is touched. It acts on
// the system's word that something was written, never on a timer of its own, so a profile at rest
// costs nothing; its first look, as the program starts, clears only a site past its quota.
// (localStorage the engine itself holds to a few megabytes a site.)
class StorageGuard : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    // What one site may keep: far below the engine's share; the service needs little.
    qint64 siteQuota = qint64{50} << 20;
    // What a site must have grown by, on a disk short of room, to count as what pushed it there:
    // well above what the engine writes of its own as a page opens a database.
    qint64 leastPush = qint64{1} << 20;
    core::DiskMargin margin;
    // The disk's room now; nothing when it cannot be told, which clears nothing for room.
    std::function<std::optional<DiskSpace>(const QString& folder)> diskSpace;
  };

  explicit StorageGuard(Profile& profile);
  StorageGuard(Profile& profile, Limits limits);
  ~StorageGuard() override;

  // What each site keeps on disk now, by origin ("http://127.0.0.1:8080").
  QHash<QString, qint64> SiteUsage() const;

 signals:
  // The storage of `origin` has been cleared.
  void Cleared(const QString& origin);

 private:
  void WatchStorage(const QString& folder);
  void WatchTree(const QString& folder);
  void Written();
  void Check();
  void Clear(const QString& origin);

  const Profile& profile_;
  Limits limits_;
  QString folder_;
  int notify_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  QHash<int, QString> watched_;
  QList<QPointer<QWebEnginePage>> pages_;
  // What each site kept when the disk last had room (at the first look, when the program
  // started), and whether there has been a look yet.
  core::SiteUsage lastUsage_;
  bool looked_ = false;
  QSet<QString> clearing_;
  // Writes come in bursts of many; the folder is looked at once for each short while of them.
  QTimer settle_;
};

}  // namespace zolvue::platform
