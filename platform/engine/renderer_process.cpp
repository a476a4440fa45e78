#include "platform/engine/renderer_process.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QWebEnginePage>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace zolvue::platform {
namespace {

QByteArray CommandLine(qint64 pid) {
  if (pid <= 0) return {};
  QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
  return commandLine.open(QIODevice::ReadOnly) ? commandLine.readAll() : QByteArray();
}

bool IsEngineProcess(qint64 pid, const char* type) {
  const QByteArray arguments = CommandLine(pid);
  return arguments.contains("QtWebEngineProcess") && arguments.contains(QByteArray("--type=") + type);
}

qint64 ParentOf(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  // "pid (name) state ppid ...": the name may hold spaces, so the fields are read after it.
  const QByteArray line = stat.readAll();
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

}  // namespace

RendererProcess::RendererProcess(QWebEnginePage& page) : page_(page) {
  connect(&page, &QWebEnginePage::renderProcessPidChanged, this, [this](qint64 pid) {
    if (pid > 0) lastPid_ = pid;
  });
}

// Whether the process the engine names as its renderer `pid` is one, of this program's engine (a
// number the renderer once had may have gone to another program). A renderer forked from the
// engine's zygote keeps the zygote's command line; the zygotes themselves are this program's own
// children, a renderer is not.
bool RendererProcess::IsOurRenderer(qint64 pid) {
  if (IsEngineProcess(pid, "renderer")) return true;
  if (!IsEngineProcess(pid, "zygote")) return false;
  const qint64 parent = ParentOf(pid);
  if (parent <= 0 || parent == static_cast<qint64>(::getpid())) return false;
  // The zygote that forked it is an engine process of ours.
  return IsEngineProcess(parent, "zygote");
}

bool RendererProcess::End() {
  qint64 renderer = page_.renderProcessPid();
  if (!IsOurRenderer(renderer)) renderer = lastPid_;
  if (!IsOurRenderer(renderer)) return false;
  ::kill(static_cast<pid_t>(renderer), SIGKILL);
  return true;
}

}  // namespace zolvue::platform
