#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <cstdint>

namespace zolvue::platform {

// Follows whether the tray host's watcher (org.kde.StatusNotifierWatcher) lists a
// StatusNotifierItem of this process, as it says at every moment: a registration the watcher
// answered can still be dropped a second later (GNOME's AppIndicator extension does), and a
// host can take an item back. Works alike for the program's own item and for Qt's tray icon when
// Qt made an item of it.
class StatusNotifierHostWatch final : public QObject {
  Q_OBJECT

 public:
  explicit StatusNotifierHostWatch(QObject* parent = nullptr);

  // Whether the watcher lists one of this process's items now: the watcher is asked (a blocking
  // call of at most two seconds), since its last word may not have arrived yet.
  bool Listed();

 public slots:
  // Reads the watcher's list again, without waiting (after a registration, or a word from the watcher).
  void Recheck();

 signals:
  void ListedChanged(bool listed);

 private:
  void Apply(std::uint64_t read, bool listed);
  bool OursAmong(const QStringList& items) const;

  QDBusConnection bus_;
  bool listed_ = false;
  std::uint64_t reads_ = 0;     // reads started
  std::uint64_t answered_ = 0;  // the latest read whose answer is in listed_
};

}  // namespace zolvue::platform
