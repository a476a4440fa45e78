// Tests on a real X server (xvfb-run), driven with xdotool. ctest runs these without the offscreen
// platform; without a display they skip.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>
#include <string>

// Readable failure messages and stable test names.
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }

namespace zolvue::platform {

inline std::string Str(const QString& s) { return s.toStdString(); }

class OnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || qEnvironmentVariableIsEmpty("DISPLAY")) {
      GTEST_SKIP() << "needs an X server: run under xvfb-run (platform " << Str(QGuiApplication::platformName()) << ")";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
      GTEST_SKIP() << "xdotool is not installed";
    }
  }

  // Runs a short X tool; its output, or nothing when it failed.
  static std::optional<QString> Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished();
      return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
  }

  static bool Xdotool(const QStringList& arguments) { return Run(QStringLiteral("xdotool"), arguments).has_value(); }
};

}  // namespace zolvue::platform
