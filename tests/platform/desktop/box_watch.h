// Watches for the message box a test is about to open, from inside its nested loop.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace zolvue::platform {

// What a box looked like while it was open.
struct SeenBox {
  bool found = false;
  QString title;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::Information;
  bool modal = false;
  QStringList buttons;
  QString defaultButton;
  QString escapeButton;
};

// Waits, inside the nested loop of the box that is about to open, for the modal box, records it
// and hands it to `answer`. A box that was never answered is closed so that the test ends.
inline void WhenBoxOpens(SeenBox& seen, std::function<void(QMessageBox&)> answer) {
  auto* poll = new QTimer(qApp);
  QElapsedTimer clock;
  clock.start();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, &seen, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
      if (clock.hasExpired(5000)) poll->deleteLater();  // the test fails on seen.found
      return;
    }
    poll->stop();
    poll->deleteLater();
    seen.found = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.format = box->textFormat();
    seen.icon = box->icon();
    seen.modal = box->isModal() && box->windowModality() != Qt::NonModal;
    for (QAbstractButton* b : box->buttons()) seen.buttons.append(b->text());
    seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
    seen.escapeButton = box->escapeButton() ? box->escapeButton()->text() : QString();
    QPointer<QMessageBox> guard(box);
    answer(*box);
    // Clicks by key are animated; give them a moment, then make sure the box goes away.
    QTimer::singleShot(2000, qApp, [guard] {
      if (guard && guard->isVisible()) guard->reject();
    });
  });
  poll->start(10);
}

}  // namespace zolvue::platform
