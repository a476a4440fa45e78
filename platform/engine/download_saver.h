#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

#include "core/disk_room.h"
#include "platform/engine/disk_space.h"

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace zolvue::platform {

class Desktop;

// The user's download folder as the desktop names it (XDG_DOWNLOAD_DIR), else the home folder.
QString DefaultDownloadFolder();

// Saves the files the user asks a page of the profile for into one folder, under a name that
// takes nothing already there, and keeps the user told through the desktop: how far the downloads
// have come in the tray icon's tooltip, and where each file went, or why it did not, when it
// ends. Nothing saved is ever opened or run. A file a page offers by itself, not after the user's
// click, key press or choice of page, is dropped unsaved, as is everything a page that refuses
// downloads offers.
//
// A file is written in a private folder of its own inside the download folder and takes its
// name there only when whole, by a move that never replaces anything; nothing follows a link in
// the download folder. A download is stopped, and what it wrote removed, when it grows past the
// size cap or would leave the disk less free room than the margin.
class DownloadSaver : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    qint64 sizeCap = qint64{4} << 30;
    // The room to keep free, the same as pages' storage keeps.
    core::DiskMargin margin;
    // The disk's room now; nullopt when it cannot be told, which stops nothing.
    std::function<std::optional<DiskSpace>(const QString& folder)> diskSpace;
  };

  DownloadSaver(QWebEngineProfile& profile, Desktop& desktop, QString folder);
  DownloadSaver(QWebEngineProfile& profile, Desktop& desktop, QString folder, Limits limits);
  ~DownloadSaver() override;

  const QString& Folder() const { return folder_; }

 private:
  struct Running {
    QPointer<QWebEngineDownloadRequest> download;
    QString name;        // as the user will find it, once whole
    QString partFolder;  // where it is written meanwhile
    QString stopped;     // why it was stopped, when it was
  };

  void Start(QWebEngineDownloadRequest* download);
  void Finish(QWebEngineDownloadRequest* download);
  void CheckLimits(QWebEngineDownloadRequest* download);
  // Why a download of `bytes` more would not fit; empty when it would.
  QString Overrun(qint64 size, qint64 more) const;
  void ShowProgress();
  // A name is taken by anything in the folder, a link to nowhere included, or by a download
  // still under way.
  bool Taken(const QString& name) const;
  QString FreeName(const QString& wanted) const;
  Running* Find(const QWebEngineDownloadRequest* download);

  Desktop& desktop_;
  QString folder_;
  Limits limits_;
  QList<Running> running_;
  QTimer watch_;
  QString shownStatus_;
};

}  // namespace zolvue::platform
