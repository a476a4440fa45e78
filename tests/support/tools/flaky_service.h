#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace zolvue::testing_support {

// A service on loopback that fails the ways a real one does, one way at a time: it answers, refuses
// connections, holds every answer back, closes connections unanswered, answers 500 with a page of
// its own, or answers slowly (two seconds before each answer, then 50 KB/s). It runs on the test's
// own thread and event loop, and stops with the test.
class FlakyService : public QObject {
  Q_OBJECT

 public:
  enum class Mode { Answer, Refuse, Hold, CloseUnanswered, ServerError, Slow };

  FlakyService();

  // What GET `path` answers when the service answers.
  void Serve(const QString& path, const QByteArray& type, const QByteArray& body);
  void SetMode(Mode mode);

  quint16 Port() const { return port_; }
  QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
  // Requests for `path` that reached the service, however they were answered.
  int Requests(const QString& path) const { return requests_.value(path); }

 private:
  struct Page {
    QByteArray type;
    QByteArray body;
  };
  void Accept();
  void Read(QTcpSocket* socket);
  void Answer(QTcpSocket* socket, const QString& path);
  void Trickle(QPointer<QTcpSocket> socket, QByteArray rest);

  QTcpServer server_;
  quint16 port_ = 0;
  Mode mode_ = Mode::Answer;
  QHash<QString, Page> pages_;
  QHash<QString, int> requests_;
  QList<QPair<QPointer<QTcpSocket>, QString>> held_;
};

}  // namespace zolvue::testing_support
