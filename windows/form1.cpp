#include "windows/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyCombination>
#include <QMouseEvent>
#include <QShortcut>

#include "core/page_table.h"
#include "core/page_zoom.h"
#include "core/program_name.h"
#include "core/tip_flag.h"
#include "platform/browser.h"
#include "platform/desktop.h"
#include "windows/form1_skin.h"
#include "windows/window_placement.h"

namespace zolvue::windows {
namespace {

const QString kUsageTip = QStringLiteral(u"提示：播放影片时，双击播放窗口全屏播放！");
const QString kNoteCaption = QStringLiteral(u"Zolvue 提示");
const QString kExitQuestion = QStringLiteral(u"确定要退出Zolvue吗？");

// A navigation word and its highlight open the same page.
struct PageLink {
  std::string_view control;
  std::string_view path;
};

constexpr PageLink kWordLinks[] = {
    {form1::Label2, core::paths::kLobby},  {form1::Image5, core::paths::kLobby},      {form1::Label3, core::paths::kSearch},
    {form1::Image7, core::paths::kSearch}, {form1::Label4, core::paths::kFavourites}, {form1::Image8, core::paths::kFavourites},
};

// The pointer over a word or a plain icon lights the picture that belongs to it.
struct Highlight {
  std::string_view under;
  std::string_view lit;
};

constexpr Highlight kHighlights[] = {
    {form1::Label2, form1::Image5},   {form1::Label3, form1::Image7},  {form1::Label4, form1::Image8},  {form1::Label5, form1::Image9},
    {form1::Image16, form1::Image17}, {form1::Image14, form1::Image4}, {form1::Image15, form1::Image6},
};

// The title-bar background puts every lit picture out, in this order.
constexpr std::string_view kHighlightsOut[] = {form1::Image5, form1::Image6, form1::Image4, form1::Image7, form1::Image8, form1::Image9, form1::Image17};

}  // namespace

Form1::Form1(core::WindowFlow& flow, platform::Desktop& desktop, platform::BrowserFactory& browsers, const core::PageTable& pages)
    : SkinnedWindow(Taskbar::Listed, kForm1Skin, desktop, &browsers), flow_(flow), pages_(pages), geometry_(core::DesignGeometry()) {
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  Bind();
  BindBrowserHabits();
}

void Form1::Bind() {
  struct Command {
    std::string_view control;
    Event event;
    void (Form1::*action)();
  };
  // A title-bar button and its compact-toolbar twin do the same.
  static constexpr Command kCommands[] = {
      {form1::Label5, Event::Click, &Form1::ShowAbout},
      {form1::Image9, Event::Click, &Form1::ShowAbout},
      {form1::Image10, Event::Click, &Form1::GoBack},
      {form1::Image39, Event::Click, &Form1::GoBack},
      {form1::Image11, Event::Click, &Form1::Refresh},
      {form1::Image40, Event::Click, &Form1::Refresh},
      {form1::Image12, Event::Click, &Form1::GoForward},
      {form1::Image41, Event::Click, &Form1::GoForward},
      {form1::Image2, Event::DblClick, &Form1::EnterCompactMode},
      {form1::Image17, Event::Click, &Form1::EnterCompactMode},
      {form1::Image35, Event::Click, &Form1::LeaveCompactMode},
      {form1::Image38, Event::DblClick, &Form1::LeaveCompactMode},
      {form1::Image2, Event::MouseDown, &Form1::DragMove},
      {form1::Image38, Event::MouseDown, &Form1::DragMove},
      {form1::Image4, Event::Click, &Form1::MinimizeToTray},
      {form1::Image36, Event::Click, &Form1::MinimizeToTray},
      {form1::Image6, Event::Click, &Form1::ConfirmExit},
      {form1::Image37, Event::Click, &Form1::ConfirmExit},
      {form1::Image2, Event::MouseMove, &Form1::HideHighlights},
      // The mouse always lights a button before it clicks it; a screen reader presses the unlit one.
      {form1::Image16, Event::Click, &Form1::EnterCompactMode},
      {form1::Image14, Event::Click, &Form1::MinimizeToTray},
      {form1::Image15, Event::Click, &Form1::ConfirmExit},
  };
  for (const auto& command : kCommands) skin_.On(command.control, command.event, [this, action = command.action](const MouseArgs&) { (this->*action)(); });

  for (const auto& link : kWordLinks) skin_.OnClick(link.control, [this, path = link.path] { Navigate(path); });
  for (const auto& button : core::kCategoryButtons) skin_.OnClick(button.control, [this, path = button.path] { Navigate(path); });
  for (const auto& highlight : kHighlights)
    skin_.On(highlight.under, Event::MouseMove, [this, lit = highlight.lit](const MouseArgs&) { skin_.SetVisible(lit, true); });

  // The loading overlay covers the browser while a page downloads.
  auto& browser = Page();
  connect(&browser, &platform::Browser::DownloadBegin, this, [this] {
    skin_.SetVisible(form1::Frame1, true);
    // A page is loading again (the user chose one); the reload a dead renderer asked for is moot.
    revival_.Cancel();
  });
  connect(&browser, &platform::Browser::DownloadComplete, this, [this] { skin_.SetVisible(form1::Frame1, false); });

  // A page whose renderer died stays blank: load it again, waiting longer while it keeps dying.
  connect(&browser, &platform::Browser::RendererGone, this, [this] { revival_.RendererDied(); });

  // The tray menu from the keyboard, as from the tray icon: the menu key or Shift+F10 on the skin
  // (in the page they open the page's own menu).
  skin_.OnKey(Qt::Key_Menu, [this] { flow_.TrayMenu(); });
  skin_.OnKey(Qt::SHIFT | Qt::Key_F10, [this] { flow_.TrayMenu(); });

  // Tray events arrive as mouse moves of the form itself, their message in the x coordinate.
  skin_.On(kFormSurface, Event::MouseMove, [this](const MouseArgs& args) { flow_.MainFormMouseMove(args.x); });
}

void Form1::BindBrowserHabits() {
  struct Key {
    QKeyCombination keys;
    void (Form1::*action)();
  };
  // Window-wide, so they work with the keyboard in the page too: the page hears of a key only
  // after the window's shortcuts have passed on it.
  static constexpr Key kKeys[] = {
      {Qt::Key_F5, &Form1::Refresh},
      {Qt::ALT | Qt::Key_Left, &Form1::GoBack},
      {Qt::ALT | Qt::Key_Right, &Form1::GoForward},
      {Qt::CTRL | Qt::Key_Plus, &Form1::ZoomIn},
      {Qt::CTRL | Qt::Key_Equal, &Form1::ZoomIn},
      {Qt::CTRL | Qt::Key_Minus, &Form1::ZoomOut},
      {Qt::CTRL | Qt::Key_0, &Form1::ResetZoom},
  };
  for (const auto& key : kKeys) connect(new QShortcut(QKeySequence(key.keys), this), &QShortcut::activated, this, key.action);
  // The mouse's back and forward buttons reach whichever widget is under the pointer, the
  // page's among them, so they are taken on their way there.
  QCoreApplication::instance()->installEventFilter(this);
}

void Form1::PreloadLobby() {
  if (flow_.IsLoaded(core::Form::Main) || lobbyPreloaded_) return;
  lobbyPreloaded_ = true;
  Page().Navigate(QString::fromStdString(pages_.Lobby()));
}

void Form1::Load() {
  // A lobby loaded ahead that could not be loaded is asked for again at once, rather than left to
  // the retries of a page no one saw fail.
  if (!std::exchange(lobbyPreloaded_, false) || Page().ShowsLoadFailure()) Page().Navigate(QString::fromStdString(pages_.Lobby()));
  core::StretchToFormWidth(geometry_);
  core::PlaceOnScreen(geometry_.form, desktop_.UsableAreaTwips(this));
  ApplyLayout();
  desktop_.SetTaskbarCaption(this, QString::fromLatin1(core::kProgramName));
  // The first run explains the one thing the site cannot: how to watch full screen.
  // It opens over the splash, still up, under a caption of its own.
  if (core::EnsureTipFile(flow_.TipDirectory())) desktop_.ShowNote(Owner(), kNoteCaption, kUsageTip);
  // The skinned tray menu's entries, for a tray that shows only the icon's own menu; 取消 is the
  // host's own way out of its menu.
  platform::Desktop::TrayMenu menu{
      {QStringLiteral(u"主页"), [this] { desktop_.LaunchExternal(QString::fromStdString(pages_.HomePage())); }},
      {QStringLiteral(u"还原"), [this] { flow_.MenuRestore(); }},
      {QStringLiteral(u"关闭"), [this] { flow_.QuitNow(); }},
  };
  desktop_.AddTrayIcon(
      this, [this](float x) { skin_.Raise(kFormSurface, Event::MouseMove, MouseArgs{.x = x}); }, std::move(menu));
}

platform::Browser& Form1::Page() const { return skin_.BrowserControl(form1::WebBrowser1); }

std::optional<std::chrono::milliseconds> Form1::PendingReload() const { return revival_.Pending(); }

void Form1::Navigate(std::string_view path) { Page().Navigate(QString::fromStdString(pages_.Address(path))); }

// With nowhere to go the browser does nothing, which is all the user needs to see.
void Form1::GoBack() { Page().GoBack(); }
void Form1::GoForward() { Page().GoForward(); }
void Form1::Refresh() { Page().Refresh(); }

void Form1::ZoomIn() { Page().SetZoomFactor(core::ZoomedIn(Page().ZoomFactor())); }

void Form1::ZoomOut() { Page().SetZoomFactor(core::ZoomedOut(Page().ZoomFactor())); }

void Form1::ResetZoom() { Page().SetZoomFactor(core::kUnzoomed); }

// Each mode is entered only from the other, so a double-click that raced a layout change can
// never enter and leave in one go.
void Form1::EnterCompactMode() {
  if (IsCompact()) return;
  saved_ = core::EnterCompactMode(geometry_, desktop_.UsableAreaTwips(this));
  ApplyLayout();
}

void Form1::LeaveCompactMode() {
  if (!IsCompact()) return;
  core::LeaveCompactMode(geometry_, *saved_, desktop_.UsableAreaTwips(this));
  saved_.reset();
  ApplyLayout();
}

void Form1::DragMove() { desktop_.DragMove(this); }

// Without a notification area nothing could bring a hidden window back, and the tip would point
// at an icon that is not there: the window is minimised instead, staying in the taskbar.
void Form1::MinimizeToTray() {
  if (desktop_.HasTray()) {
    flow_.MinimizeToTray();
  } else {
    Minimize(*this);
  }
}

void Form1::ConfirmExit() {
  if (desktop_.AskYesNo(this, kExitQuestion)) flow_.QuitNow();
}

void Form1::ShowAbout() { flow_.ShowAbout(); }

void Form1::HideHighlights() {
  for (const auto control : kHighlightsOut) skin_.SetVisible(control, false);
}

void Form1::ApplyLayout() {
  // The user cannot resize the window; only the two layouts change its size.
  const QRect window = ToPixels(geometry_.form);
  setFixedSize(window.size());
  move(window.topLeft());

  skin_.SetGeometry(form1::Frame3, geometry_.titleBar);
  skin_.SetGeometry(form1::Frame2, geometry_.browserArea);
  skin_.SetGeometry(form1::Frame1, geometry_.overlay);
  skin_.SetGeometry(form1::Frame4, geometry_.toolbar);
  skin_.SetVisible(form1::Frame4, geometry_.toolbarVisible);
  const auto setWidth = [this](std::string_view control, float width) {
    core::Rect rect = skin_.Geometry(control);
    rect.width = width;
    skin_.SetGeometry(control, rect);
  };
  setWidth(form1::WebBrowser1, geometry_.browserWidth);
  setWidth(form1::Image2, geometry_.titleBackgroundWidth);
  setWidth(form1::Image13, geometry_.bottomBarWidth);
  setWidth(form1::Image18, geometry_.categoryBarWidth);
  setWidth(form1::Image38, geometry_.toolbarBackgroundWidth);
}

// Back and forward buttons anywhere on the window step through the history, each press once: the
// page, the skin and the engine never see them, so nothing else can act on them too.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease) return false;
  const auto button = static_cast<QMouseEvent*>(event)->button();
  if (button != Qt::BackButton && button != Qt::ForwardButton) return false;
  const auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  if (type != QEvent::MouseButtonRelease) button == Qt::BackButton ? GoBack() : GoForward();
  return true;
}

// Only the pointer's moves over the title bar put a lit button out; a window that goes to the tray,
// or that the pointer leaves for About or the exit question, would come back with it still lit.
void Form1::hideEvent(QHideEvent* event) {
  HideHighlights();
  SkinnedWindow::hideEvent(event);
}

void Form1::leaveEvent(QEvent* event) {
  // A dialog that blocks the window also sends a leave; a button the pointer still rests on stays lit.
  const QWidget* under = QApplication::widgetAt(QCursor::pos());
  if (!under || under->window() != this) HideHighlights();
  SkinnedWindow::leaveEvent(event);
}

// Back from About or the exit question with the pointer still resting on a button: what is under
// it lights again as if the pointer had moved there, since no move of its own will come.
void Form1::enterEvent(QEnterEvent* event) {
  SkinnedWindow::enterEvent(event);
  const QPoint cursor = QCursor::pos();
  QWidget* under = childAt(mapFromGlobal(cursor));
  if (!under) return;
  QMouseEvent move(QEvent::MouseMove, under->mapFromGlobal(QPointF(cursor)), QPointF(cursor), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(under, &move);
}

// The window manager's close (Alt+F4, the taskbar) asks as the exit button does.
void Form1::closeEvent(QCloseEvent* event) {
  event->ignore();
  ConfirmExit();
}

}  // namespace zolvue::windows
