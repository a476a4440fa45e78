#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QLocalServer;
class QLocalSocket;

namespace zolvue::platform {

// Keeps to one program per user and profile, since two processes on one browser profile would
// damage its stored data. The first start holds a lock file in the user's runtime folder and
// listens beside it; a later start finds the lock taken, asks the running program to come
// forward and leaves. A lock left by a program that was killed is taken over.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Role {
    First,      // this is the one program: go on starting
    Forwarded,  // the running program was asked forward and answered: leave
    NoAnswer,   // another start holds the lock but never answered: leave
  };

  // Starts with the same `scope` (the folder of the profile) share one lock. A later start waits
  // for the running program to answer at most `patience`.
  explicit SingleInstance(const QString& scope, std::chrono::milliseconds patience = std::chrono::seconds(30));
  ~SingleInstance() override;

  // Needs the application object. Once First, holds the lock until destroyed; later starts wait
  // for it to listen.
  Role Claim();
  // Answers later starts from now on, once First with the lock: kept apart from the claim so that
  // a start can show its first window before.
  void Listen();

  // Runs on the UI thread each time a later start asks this program to come forward.
  void OnBringForward(std::function<void()> bringForward) { bringForward_ = std::move(bringForward); }

  const QString& LockFilePath() const { return lockPath_; }
  const QString& ServerName() const { return serverName_; }

 private:
  bool AskRunningProgram() const;
  void Answer(QLocalSocket* socket);

  QString lockPath_;
  QString serverName_;
  std::chrono::milliseconds patience_;
  QLockFile lock_;
  QLocalServer* server_ = nullptr;
  std::function<void()> bringForward_;
};

}  // namespace zolvue::platform
