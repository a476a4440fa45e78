#include "platform/engine/page_note.h"

#include <QLabel>
#include <QTimer>

namespace zolvue::platform {

QLabel* ShowPageNote(QWidget* over, const QString& name, const QString& text, int shownMs) {
  if (!over) return nullptr;
  auto* note = over->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
  if (!note) {
    note = new QLabel(over);
    note->setObjectName(name);
    note->setStyleSheet(QStringLiteral("QLabel { background: rgba(20, 20, 20, 230); color: white; padding: 8px 16px; border-radius: 4px; font-size: 14px; }"));
    note->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  note->setText(text);
  note->adjustSize();
  note->move((over->width() - note->width()) / 2, 16);
  note->show();
  note->raise();
  // A note shown again restarts its time, or keeps it no more.
  delete note->findChild<QTimer*>();
  if (shownMs > 0) {
    auto* timer = new QTimer(note);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, note, &QWidget::hide);
    timer->start(shownMs);
  }
  return note;
}

}  // namespace zolvue::platform
