#include "platform/desktop/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

namespace zolvue::platform {
namespace {

const QByteArray kBringForward = QByteArrayLiteral("forward\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");
// A question that takes longer than this is asked again, until the patience runs out.
constexpr int kQuestionMs = 2000;
// Between two looks at a lock whose holder has not begun to listen yet.
constexpr unsigned long kRetryMs = 50;
// The longest socket path a Unix socket address holds, with room to spare.
constexpr qsizetype kLongestSocketPath = 100;

QString LockFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

// One name per scope that needs no quoting anywhere.
QString BaseName(const QString& scope) {
  return QStringLiteral("zolvue-") + QString::fromLatin1(QCryptographicHash::hash(scope.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

QString ServerNameIn(const QString& folder, const QString& base) {
#ifdef Q_OS_UNIX
  // Beside the lock, in the user's own folder, where no other user can reach it.
  const QString path = QDir(folder).filePath(base + QStringLiteral(".socket"));
  if (QFile::encodeName(path).size() < kLongestSocketPath) return path;
#else
  Q_UNUSED(folder);
#endif
  return base;
}

}  // namespace

SingleInstance::SingleInstance(const QString& scope, std::chrono::milliseconds patience)
    : lockPath_(QDir(LockFolder()).filePath(BaseName(scope) + QStringLiteral(".lock"))),
      serverName_(ServerNameIn(LockFolder(), BaseName(scope))),
      patience_(patience),
      lock_(lockPath_) {
  // The lock lives as long as its program, however long that is; it goes stale only when the
  // program holding it is gone.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  // Stop answering before the lock goes, so that a start from now on takes the lock.
  if (server_) server_->close();
}

SingleInstance::Role SingleInstance::Claim() {
  const QDeadlineTimer deadline(patience_);
  for (;;) {
    if (lock_.tryLock(0)) return Role::First;
    if (lock_.error() != QLockFile::LockFailedError) {
      // Better to run unguarded than not at all when the folder cannot hold a lock.
      std::fprintf(stderr, "zolvue: cannot create %s; another Zolvue may be running\n", qPrintable(lockPath_));
      return Role::First;
    }
    if (AskRunningProgram()) return Role::Forwarded;
    if (deadline.hasExpired()) return Role::NoAnswer;
    // The holder has taken the lock but not begun to listen yet, or is just ending.
    QThread::msleep(kRetryMs);
  }
}

bool SingleInstance::AskRunningProgram() const {
  QLocalSocket socket;
  socket.connectToServer(serverName_);
  if (!socket.waitForConnected(kQuestionMs)) return false;
  socket.write(kBringForward);
  const QDeadlineTimer answer(kQuestionMs);
  while (!socket.canReadLine()) {
    if (answer.hasExpired()) return false;
    if (!socket.waitForReadyRead(static_cast<int>(answer.remainingTime())) && !socket.canReadLine()) return false;
  }
  return socket.readLine() == kDone;
}

void SingleInstance::Listen() {
  if (server_ || !lock_.isLocked()) return;
  // Holding the lock, a socket of that name can only be one left by a program that is gone.
  QLocalServer::removeServer(serverName_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(serverName_)) {
    std::fprintf(stderr, "zolvue: later starts cannot reach this one: %s\n", qPrintable(server_->errorString()));
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) Answer(socket);
  });
  // A start that comes while this program ends finds nobody to ask, and waits for the lock; a
  // question already taken is left unanswered, as the windows it would show are going.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
    server_->close();
    bringForward_ = nullptr;
  });
}

void SingleInstance::Answer(QLocalSocket* socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
    if (!socket->canReadLine()) {
      if (socket->bytesAvailable() > kBringForward.size()) socket->abort();
      return;
    }
    if (socket->readLine() == kBringForward && bringForward_) {
      bringForward_();
      socket->write(kDone);
    }
    socket->disconnectFromServer();
  });
}

}  // namespace zolvue::platform
