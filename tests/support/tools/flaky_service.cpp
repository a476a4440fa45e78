/*
 * Answers HTTP requests over raw sockets as the current mode says. Bytes gather on each connection
 * until the headers are complete, the request is counted, and the mode then picks a full answer, a
 * cut connection, a 500, a slow trickle or a place in the held list. All of it runs on the event
 * loop, so nothing is answered unless the test keeps that loop turning.
 */
#include "tests/support/tools/flaky_service.h"

#include <QTcpSocket>
#include <QTimer>

namespace zolvue::testing_support {
namespace {

constexpr int kSlowStartMs = 2000;
constexpr int kSlowChunk = 5000;  // every tenth of a second: 50 KB/s
constexpr int kSlowChunkMs = 100;

QByteArray Response(int status, const QByteArray& reason, const QByteArray& type, const QByteArray& body) {
  return "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

FlakyService::FlakyService() {
  connect(&server_, &QTcpServer::pendingConnectionAvailable, this, &FlakyService::Accept);
  if (server_.listen(QHostAddress::LocalHost)) port_ = server_.serverPort();
}

void FlakyService::Serve(const QString& path, const QByteArray& type, const QByteArray& body) { pages_.insert(path, {type, body}); }

void FlakyService::SetMode(Mode mode) {
  mode_ = mode;
  if (mode == Mode::Refuse) {
    // Stops new connections only; held requests stay in the list until a mode that answers again.
    server_.close();
    return;
  }
  // Takes the port found in the constructor, so addresses handed out before a refusal stay valid.
  if (!server_.isListening()) server_.listen(QHostAddress::LocalHost, port_);
  if (mode == Mode::Hold) return;
  // The service is back: what it held is answered now, as it would be.
  const auto held = std::exchange(held_, {});
  // These get the ordinary answer even when the new mode is ServerError or Slow. A socket deleted
  // while it waited reads as null and is skipped.
  for (const auto& [socket, path] : held)
    if (socket) Answer(socket, path);
}

void FlakyService::Accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QIODevice::readyRead, this, [this, socket] { Read(socket); });
  }
}

void FlakyService::Read(QTcpSocket* socket) {
  // A request can arrive in several pieces, so what came so far is kept on the socket itself.
  const QByteArray seen = socket->property("seen").toByteArray() + socket->readAll();
  socket->setProperty("seen", seen);
  if (!seen.contains("\r\n\r\n") || socket->property("answered").toBool()) return;
  // Later bytes on this connection must not count as a second request.
  socket->setProperty("answered", true);
  const QList<QByteArray> first = seen.left(seen.indexOf("\r\n")).split(' ');
  // "GET /a?b=1 HTTP/1.1" gives "/a"; a first line without a space gives an empty path.
  const QString path = first.size() > 1 ? QString::fromLatin1(first[1]).section(QLatin1Char('?'), 0, 0) : QString();
  ++requests_[path];
  switch (mode_) {
    case Mode::Refuse:  // a connection accepted before the service went
    case Mode::CloseUnanswered:
      socket->abort();
      socket->deleteLater();
      return;
    case Mode::Hold:
      held_.append({socket, path});
      return;
    case Mode::ServerError:
      socket->write(Response(500, "Internal Server Error", "text/html; charset=utf-8",
                             "<html><head><title>500</title></head><body><h1>500 Internal Server Error</h1>"
                             "<p>The server met a fault and could not answer.</p></body></html>"));
      socket->disconnectFromHost();
      return;
    case Mode::Slow: {
      const Page page = pages_.value(path, Page{"text/plain", "not here"});
      const QByteArray whole = Response(pages_.contains(path) ? 200 : 404, pages_.contains(path) ? "OK" : "Not Found", page.type, page.body);
      // The client may leave during the delay, hence the guarded pointer. The answer is already
      // built, so a later Serve does not change it.
      QTimer::singleShot(kSlowStartMs, this, [this, socket = QPointer<QTcpSocket>(socket), whole] { Trickle(socket, whole); });
      return;
    }
    case Mode::Answer:
      Answer(socket, path);
      return;
  }
}

void FlakyService::Answer(QTcpSocket* socket, const QString& path) {
  const auto found = pages_.constFind(path);
  if (found == pages_.constEnd())
    socket->write(Response(404, "Not Found", "text/plain", "not here"));
  else
    socket->write(Response(200, "OK", found->type, found->body));
  socket->disconnectFromHost();
}

// Sends one piece and books the next: 12000 bytes, headers included, go as 5000, 5000 and 2000,
// and the connection closes right after the last.
void FlakyService::Trickle(QPointer<QTcpSocket> socket, QByteArray rest) {
  if (!socket) return;
  socket->write(rest.left(kSlowChunk));
  rest.remove(0, kSlowChunk);
  if (rest.isEmpty()) return socket->disconnectFromHost();
  QTimer::singleShot(kSlowChunkMs, this, [this, socket, rest] { Trickle(socket, rest); });
}

}  // namespace zolvue::testing_support
