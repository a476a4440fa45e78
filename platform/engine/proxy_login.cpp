/*
 * Runs a modal login dialog before returning, so the caller finds the result in the authenticator
 * it passed in. That object is emptied first and written again only once the user accepts, which
 * makes every early return a refusal.
 */
#include "platform/engine/proxy_login.h"

#include <QAuthenticator>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include "core/program_name.h"
#include "platform/engine/desktop_proxy.h"

namespace zolvue::platform {

void AskProxyLogin(QWidget* parent, const QString& proxyHost, const QUrl& url, QAuthenticator* authenticator) {
  // Kept for its realm, which the prompt shows and the accepted answer must still carry.
  const QAuthenticator asked = *authenticator;
  *authenticator = QAuthenticator();  // refused unless the user answers
  if (!IsConfiguredProxyHost(proxyHost)) return;
  // Without a name for this address, the prompt falls back to the host the engine gave.
  const auto named = ProxyNameFor(url);
  const QString proxy = named ? QString::fromStdString(*named) : proxyHost;

  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ProxyLogin"));
  dialog.setWindowTitle(QString::fromLatin1(core::kProgramName));
  auto* layout = new QFormLayout(&dialog);
  auto* heading = new QLabel(QStringLiteral(u"代理服务器 %1 要求输入用户名和密码").arg(proxy), &dialog);
  heading->setTextFormat(Qt::PlainText);
  heading->setWordWrap(true);
  layout->addRow(heading);
  if (!asked.realm().isEmpty()) {
    auto* realm = new QLabel(QStringLiteral(u"提示：%1").arg(asked.realm()), &dialog);
    // The realm is the proxy's own wording; QLabel's automatic format could render HTML in it.
    realm->setTextFormat(Qt::PlainText);
    layout->addRow(realm);
  }
  auto* user = new QLineEdit(&dialog);
  user->setObjectName(QStringLiteral("user"));
  auto* password = new QLineEdit(&dialog);
  password->setObjectName(QStringLiteral("password"));
  password->setEchoMode(QLineEdit::Password);
  layout->addRow(QStringLiteral(u"用户名："), user);
  layout->addRow(QStringLiteral(u"密码："), password);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral(u"登录"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral(u"取消"), QDialogButtonBox::RejectRole);
  // The button box only emits signals; without these connections neither button would end exec().
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addRow(buttons);
  dialog.setMinimumWidth(360);
  QPointer<QDialog> alive(&dialog);
  // Cancelling, pressing Escape or closing the window all give Rejected, so the authenticator
  // stays empty.
  if (dialog.exec() != QDialog::Accepted || !alive) return;
  *authenticator = asked;
  authenticator->setUser(user->text());
  authenticator->setPassword(password->text());
}

}  // namespace zolvue::platform
