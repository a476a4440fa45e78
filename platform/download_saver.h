#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace zolvue::platform {

class Desktop;

// Set to true on a page whose offers are never saved (see Browser::RefuseDownloads).
inline constexpr char kRefusesDownloads[] = "zolvueRefusesDownloads";

// The user's download folder as the desktop names it (XDG_DOWNLOAD_DIR), else the home folder.
QString DefaultDownloadFolder();

// Saves every file a page of the profile offers into one folder, under a name that takes nothing
// already there, and keeps the user told through the desktop: how far the downloads have come in
// the tray icon's tooltip, and where each file went, or why it did not, when it ends. Nothing
// saved is ever opened or run. A page that refuses downloads has its offers dropped unsaved.
class DownloadSaver : public QObject {
  Q_OBJECT

 public:
  DownloadSaver(QWebEngineProfile& profile, Desktop& desktop, QString folder);
  ~DownloadSaver() override;

  const QString& Folder() const { return folder_; }

 private:
  void Start(QWebEngineDownloadRequest* download);
  void Finish(QWebEngineDownloadRequest* download);
  void ShowProgress();
  // A name is taken by a file in the folder or by a download still under way.
  bool Taken(const QString& name) const;

  Desktop& desktop_;
  QString folder_;
  QList<QPointer<QWebEngineDownloadRequest>> running_;
  QString shownStatus_;
};

}  // namespace zolvue::platform
