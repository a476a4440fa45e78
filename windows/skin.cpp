#include "windows/skin.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>

#include "assets/pictures.h"
#include "platform/browser.h"
#include "windows/skin_accessible.h"
#include "windows/window_placement.h"

namespace zolvue::windows {

namespace {

// Layout tables hold their words as UTF-8 literals.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

struct Skin::Control {
  const ControlSpec* row;
  core::Rect rect;  // twips, relative to the container
  bool visible;
  QString text;
  Surface* container = nullptr;
  QWidget* widget = nullptr;  // frames and browsers
  std::unique_ptr<platform::Browser> browser;
  std::map<Event, Handler> handlers;
};

// A container's drawing surface: the form's own, or a frame's. It paints the container's
// windowless controls back to front and routes the mouse to the front-most one under it.
class Surface : public QWidget, public SpokenSurface {
 public:
  Surface(Skin& skin, std::string_view name, QWidget* parent) : QWidget(parent), skin_(skin), name_(name) {
    setMouseTracking(true);
    Living().insert(this);
  }
  ~Surface() override { Living().erase(this); }

  // The surfaces that exist, so that an object the accessibility layer asks about is known to be
  // one without looking into it (it asks about objects in the middle of being made or destroyed).
  static std::set<const QObject*>& Living() {
    static std::set<const QObject*> living;
    return living;
  }

  // What the mouse could click now: a visible control with a click handler that is in front at
  // its own middle, of its surface and of the window (a highlight behind its word is the word's;
  // the title bar under the compact toolbar is out of reach), named for assistive technology;
  // and, to be read, the words and pictures of words shown that way without a click.
  std::vector<Pressable> Pressables() const override {
    std::vector<Pressable> found;
    // A closed window, or a hidden frame, shows nothing and nothing of it can be clicked.
    if (orphan_ || !isVisible()) return found;
    for (auto* control : windowless_) {
      if (!control->visible) continue;
      const auto& row = *control->row;
      const bool clickable = control->handlers.contains(Event::Click);
      if (!clickable && row.kind == Kind::Image && row.spoken.empty()) continue;
      const QRect rect = PixelRect(*control);
      if (HitTest(rect.center()) != control || !InFront(rect.center())) continue;
      const QString name = !control->text.isEmpty() ? control->text : !row.tooltip.empty() ? Utf8(row.tooltip) : Utf8(row.spoken);
      const auto role = !clickable ? Pressable::Role::Text : row.link ? Pressable::Role::Link : Pressable::Role::Button;
      if (!name.isEmpty()) found.push_back({row.name, name, role, rect});
    }
    return found;
  }

  // Nothing of the window lies over this point of the surface, and the window shows it.
  bool InFront(QPoint pos) const {
    const QWidget* form = window();
    const QPoint at = mapTo(form, pos);
    return form->rect().contains(at) && form->childAt(at) == this;
  }

  void PressControl(std::string_view control) override {
    const auto now = Pressables();
    const auto found = std::ranges::find(now, control, &Pressable::control);
    if (found == now.end() || found->role == Pressable::Role::Text) return;
    MouseArgs args;
    args.button = Qt::LeftButton;
    skin_.Raise(control, Event::Click, args);
  }

  bool HasKeyFocus(std::string_view control) const override { return !orphan_ && skin_.root_->hasFocus() && skin_.focused_ == control && Owns(control); }

  bool Owns(std::string_view control) const {
    return std::ranges::any_of(windowless_, [&](const auto* mine) { return mine->row->name == control; });
  }

  void Adopt(Skin::Control* control) { windowless_.push_back(control); }
  // The skin has gone before its window: the window's last focus changes must not reach it.
  void Orphan() { orphan_ = true; }
  std::string_view Name() const { return name_; }

  // The front-most visible windowless control at `pos`, or null for the bare surface.
  Skin::Control* HitTest(QPoint pos) const {
    for (auto* control : windowless_)
      if (control->visible && PixelRect(*control).contains(pos)) return control;
    return nullptr;
  }

  static QRect PixelRect(const Skin::Control& control) { return ToPixels(control.rect); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (auto it = windowless_.rbegin(); it != windowless_.rend(); ++it) {
      const auto& control = **it;
      if (!control.visible) continue;
      const QRect rect = PixelRect(control);
      if (control.row->kind == Kind::Image) {
        const QString picture = Utf8(control.row->picture);
        painter.drawPixmap(rect.topLeft(), control.row->fit == Fit::Natural ? assets::Picture(picture, devicePixelRatioF())
                                                                            : assets::PictureScaled(picture, rect.size(), devicePixelRatioF()));
      } else {
        PaintLabel(painter, control, rect);
      }
    }
    // The keyboard's focus, once a key has moved it: one ring, black under white dots, which
    // shows on the skin's dark bars and light pictures alike.
    if (!orphan_ && skin_.focusShown_ && skin_.root_->hasFocus() && Owns(skin_.focused_)) {
      const QRect ring = PixelRect(*skin_.byName_.find(skin_.focused_)->second).adjusted(-2, -2, 1, 1);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(Qt::black, 1));
      painter.drawRect(ring);
      painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
      painter.drawRect(ring);
    }
  }

  // Keyboard focus: the form's surface holds it for every painted control of the window, and
  // Tab and Shift+Tab step through them before moving on to the page and back.
  bool focusNextPrevChild(bool next) override {
    if (orphan_) return QWidget::focusNextPrevChild(next);
    if (this == skin_.root_ && hasFocus() && skin_.StepFocus(next)) return true;
    const bool had = hasFocus();
    const bool moved = QWidget::focusNextPrevChild(next);
    // Nothing else in the window takes the keyboard: round again.
    if (had && hasFocus()) skin_.StartFocus(next);
    return moved;
  }

  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    if (orphan_) return;
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
      skin_.StartFocus(event->reason() == Qt::TabFocusReason);
    } else if (event->reason() == Qt::ActiveWindowFocusReason) {
      // A window with a page gives it the keys as it comes up, as it did before the skin took focus.
      if (QWidget* page = skin_.ShownBrowser()) page->setFocus(Qt::ActiveWindowFocusReason);
    }
  }

  void focusOutEvent(QFocusEvent* event) override {
    QWidget::focusOutEvent(event);
    if (!orphan_) skin_.RepaintFocus();
  }

  void keyPressEvent(QKeyEvent* event) override {
    if (orphan_ || !skin_.Key(*event)) QWidget::keyPressEvent(event);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    return !orphan_ && watched == skin_.form_ && event->type() == QEvent::KeyPress && skin_.Key(*static_cast<QKeyEvent*>(event));
  }

  void mousePressEvent(QMouseEvent* event) override {
    skin_.HideFocus();  // the ring is the keyboard's, never the mouse's
    auto* target = HitTest(event->position().toPoint());
    // A press that a window manager's move loop took is never paired into a double-click by
    // Qt, so the pairing is done here too, from the press times and places.
    if (lastPress_ && lastPress_->SecondOfDoubleClick(*event, target)) {
      DoubleClick(target, *event);
      return;
    }
    lastPress_ = Press{target, event->button(), event->timestamp(), event->globalPosition()};
    pressed_ = target;
    suppressClick_ = false;
    Deliver(pressed_, Event::MouseDown, *event);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    const auto target = HitTest(event->position().toPoint());
    const bool click = event->button() == Qt::LeftButton && !suppressClick_ && target == pressed_;
    suppressClick_ = false;
    if (click) Deliver(target, Event::Click, *event);
  }

  // The second press of a double-click raises DblClick instead of MouseDown, and its release
  // raises no Click.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (doubleClickAt_ == event->timestamp()) return;  // already raised from its press
    DoubleClick(HitTest(event->position().toPoint()), *event);
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    auto* target = HitTest(event->position().toPoint());
    setCursor(target && target->row->handCursor ? assets::HandCursor() : QCursor());
    Deliver(target, Event::MouseMove, *event);
  }

  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      const auto* control = HitTest(help->pos());
      if (control && !control->row->tooltip.empty())
        QToolTip::showText(help->globalPos(), Utf8(control->row->tooltip), this);
      else
        QToolTip::hideText();
      return true;
    }
    return QWidget::event(event);
  }

 private:
  void Deliver(Skin::Control* target, Event kind, const QMouseEvent& event) {
    MouseArgs args;
    args.button = kind == Event::MouseMove ? Qt::NoButton : event.button();
    args.buttons = event.buttons();
    args.shift = event.modifiers();
    const QPointF origin = target ? QPointF(PixelRect(*target).topLeft()) : QPointF();
    args.x = static_cast<float>((event.position().x() - origin.x()) * core::kTwipsPerPixel);
    args.y = static_cast<float>((event.position().y() - origin.y()) * core::kTwipsPerPixel);
    skin_.Raise(target ? target->row->name : name_, kind, args);
  }

  // The first press of a possible double-click.
  struct Press {
    Skin::Control* target;
    Qt::MouseButton button;
    quint64 time;
    QPointF globalPos;

    bool SecondOfDoubleClick(const QMouseEvent& event, const Skin::Control* at) const {
      const QStyleHints* hints = QGuiApplication::styleHints();
      const QPointF moved = event.globalPosition() - globalPos;
      return event.button() == button && at == target && event.timestamp() - time < static_cast<quint64>(hints->mouseDoubleClickInterval()) &&
             std::max(std::abs(moved.x()), std::abs(moved.y())) <= hints->mouseDoubleClickDistance();
    }
  };

  void DoubleClick(Skin::Control* target, const QMouseEvent& event) {
    lastPress_.reset();
    doubleClickAt_ = event.timestamp();
    pressed_ = target;
    suppressClick_ = true;
    if (event.button() == Qt::LeftButton) Deliver(target, Event::DblClick, event);
  }

  static void PaintLabel(QPainter& painter, const Skin::Control& control, QRect rect) {
    const auto& row = *control.row;
    if (row.background) painter.fillRect(rect, QColor(row.background->red, row.background->green, row.background->blue));
    painter.setFont(FontFor(row.font));
    painter.setPen(row.color ? QColor(row.color->red, row.color->green, row.color->blue) : QColor(Qt::black));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, control.text);
  }

  Skin& skin_;
  bool orphan_ = false;
  std::string_view name_;
  std::vector<Skin::Control*> windowless_;  // front to back
  Skin::Control* pressed_ = nullptr;
  bool suppressClick_ = false;
  std::optional<Press> lastPress_;
  std::optional<quint64> doubleClickAt_;
};

QFont FontFor(const FontSpec& wanted) {
  QFont font;
  switch (wanted.face) {
    case Face::Default:
    case Face::HeiTi:
      font.setFamilies({QStringLiteral("SimHei"), QStringLiteral("黑体"), QStringLiteral("Noto Sans CJK SC")});
      break;
    case Face::SongTi:
      font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
      break;
    case Face::MiniJianYiHei:
      font.setFamilies({QStringLiteral("迷你简艺黑"), QStringLiteral("Noto Sans CJK SC")});
      break;
  }
  // Points at the skin's 96 dots per inch, so text keeps its size against the twip layout.
  font.setPixelSize(static_cast<int>(std::lround(wanted.points * 96.0f / 72.0f)));
  font.setBold(wanted.bold);
  return font;
}

namespace {

// The windows a skin draws, so that the accessibility layer can tell them from other widgets.
std::set<const QObject*>& Forms() {
  static std::set<const QObject*> forms;
  return forms;
}

// Screen readers learn of the painted controls through their surfaces, and of each skinned
// window as a frame named by its title.
QAccessibleInterface* SkinAccessibility(const QString&, QObject* object) {
  if (Forms().contains(object)) return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  if (!Surface::Living().contains(object)) return nullptr;
  auto* surface = static_cast<Surface*>(static_cast<QWidget*>(object));
  return AccessibleSurface(surface, *surface);
}

}  // namespace

Skin::Skin(QWidget* form, ControlTable table, platform::BrowserFactory* browsers) : form_(form) {
  static const bool spoken = (QAccessible::installFactory(&SkinAccessibility), true);
  Q_UNUSED(spoken);
  static const bool shownOnly = (QAccessible::installFactory(&AccessibleApplication), true);
  Q_UNUSED(shownOnly);
  Forms().insert(form);
  root_ = new Surface(*this, kFormSurface, form);
  root_->setFocusPolicy(Qt::TabFocus);  // never from a click: the mouse behaves as it always has
  // Keys pressed while nothing of the window has the focus reach the form itself.
  form->installEventFilter(root_);
  // The form's own surface always fills the form, whatever size the window is given.
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(root_);
  std::map<std::string_view, Surface*> surfaces{{kFormSurface, root_}, {std::string_view{}, root_}};

  for (const auto& row : table) {
    auto control = std::make_unique<Control>();
    control->row = &row;
    control->rect = {row.left, row.top, row.width, row.height};
    control->visible = row.visible;
    control->text = Utf8(row.text);
    byName_.emplace(std::string(row.name), control.get());
    controls_.push_back(std::move(control));
  }
  // Frames first, so that controls can find their container whatever the row order.
  for (auto& control : controls_) {
    if (control->row->kind != Kind::Frame) continue;
    auto* surface = new Surface(*this, control->row->name, root_);
    if (const auto& bg = control->row->background) {
      surface->setAutoFillBackground(true);
      QPalette palette = surface->palette();
      palette.setColor(QPalette::Window, QColor(bg->red, bg->green, bg->blue));
      surface->setPalette(palette);
    }
    control->widget = surface;
    surfaces[control->row->name] = surface;
  }
  for (auto& control : controls_) {
    const auto& row = *control->row;
    const auto found = surfaces.find(row.container);
    if (found == surfaces.end()) throw std::logic_error("unknown container " + std::string(row.container));
    control->container = found->second;
    switch (row.kind) {
      case Kind::Frame:
        control->widget->setParent(control->container);
        break;
      case Kind::Browser:
        if (!browsers) throw std::logic_error("a browser control needs a browser factory");
        control->browser = row.unseen ? browsers->CreateUnseenBrowser() : browsers->CreateBrowser(control->container);
        control->widget = control->browser->View();
        if (control->widget) control->widget->setParent(control->container);
        break;
      case Kind::Image:
        if (row.fit == Fit::Natural) {
          const QSize natural = assets::NaturalSize(Utf8(row.picture));
          control->rect.width = static_cast<float>(natural.width()) * core::kTwipsPerPixel;
          control->rect.height = static_cast<float>(natural.height()) * core::kTwipsPerPixel;
        }
        control->container->Adopt(control.get());
        break;
      case Kind::Label:
        FitToText(*control);
        control->container->Adopt(control.get());
        break;
    }
  }
  // Windowed controls: the later raised lies in front, so raise from the back of the table.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    auto& control = **it;
    if (!control.widget) continue;
    Relayout(control);
    control.widget->raise();
  }
}

Skin::~Skin() {
  Forms().erase(form_);
  form_->removeEventFilter(root_);
  root_->Orphan();
  for (const auto& control : controls_)
    if (control->row->kind == Kind::Frame) static_cast<Surface*>(control->widget)->Orphan();
}

void Skin::OnKey(QKeyCombination keys, std::function<void()> handler) { keys_.emplace_back(keys, std::move(handler)); }

std::vector<std::pair<Surface*, std::string_view>> Skin::Focusable() const {
  struct Place {
    int row;
    int left;
    Surface* surface;
    std::string_view control;
  };
  std::vector<Surface*> surfaces{root_};
  for (const auto& control : controls_)
    if (control->row->kind == Kind::Frame) surfaces.push_back(static_cast<Surface*>(control->widget));
  std::vector<Place> places;
  for (auto* surface : surfaces) {
    const QPoint origin = surface->mapTo(form_, QPoint(0, 0));
    for (const auto& pressable : surface->Pressables()) {
      if (pressable.role == Pressable::Role::Text) continue;
      // A bar is one row however its icons are stacked; controls straight on the form are rows of their own.
      const int row = surface == root_ ? pressable.rect.top() : origin.y();
      places.push_back({row, origin.x() + pressable.rect.left(), surface, pressable.control});
    }
  }
  std::ranges::stable_sort(places, [](const Place& a, const Place& b) { return std::pair(a.row, a.left) < std::pair(b.row, b.left); });
  std::vector<std::pair<Surface*, std::string_view>> order;
  for (const auto& place : places) order.emplace_back(place.surface, place.control);
  return order;
}

bool Skin::StepFocus(bool next) {
  const auto order = Focusable();
  const auto at = std::ranges::find(order, focused_, [](const auto& entry) { return std::string(entry.second); });
  if (at == order.end()) {
    if (order.empty()) return false;
    FocusOn(next ? order.front() : order.back());
    return true;
  }
  const auto index = (at - order.begin()) + (next ? 1 : -1);
  if (index < 0 || index >= static_cast<std::ptrdiff_t>(order.size())) {
    HideFocus();
    return false;
  }
  FocusOn(order[static_cast<std::size_t>(index)]);
  return true;
}

void Skin::StartFocus(bool forward) {
  const auto order = Focusable();
  if (order.empty()) return;
  FocusOn(forward ? order.front() : order.back());
}

void Skin::FocusOn(const std::pair<Surface*, std::string_view>& entry) {
  focused_ = std::string(entry.second);
  focusShown_ = true;
  RepaintFocus();
  TellKeyFocus(entry.first, entry.second);
}

void Skin::HideFocus() {
  if (!focusShown_) return;
  focusShown_ = false;
  RepaintFocus();
}

void Skin::RepaintFocus() {
  root_->update();
  for (const auto& control : controls_)
    if (control->row->kind == Kind::Frame) control->widget->update();
}

QWidget* Skin::ShownBrowser() const {
  for (const auto& control : controls_)
    if (control->row->kind == Kind::Browser && control->widget && control->widget->isVisible()) return control->widget;
  return nullptr;
}

bool Skin::Key(const QKeyEvent& event) {
  const QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(event.key()));
  for (const auto& [keys, handler] : keys_) {
    if (keys != pressed) continue;
    handler();
    return true;
  }
  const bool press =
      pressed.keyboardModifiers() == Qt::NoModifier && (pressed.key() == Qt::Key_Return || pressed.key() == Qt::Key_Enter || pressed.key() == Qt::Key_Space);
  if (!press || !focusShown_ || !root_->hasFocus()) return false;
  for (const auto& [surface, control] : Focusable()) {
    if (control != focused_) continue;
    surface->PressControl(control);
    return true;
  }
  return false;
}

Skin::Control& Skin::Find(std::string_view name) const {
  const auto found = byName_.find(name);
  if (found == byName_.end()) throw std::logic_error("no control named " + std::string(name));
  return *found->second;
}

void Skin::FitToText(Control& control) {
  if (control.row->kind != Kind::Label || !control.row->autoSize) return;
  const QFontMetrics metrics(FontFor(control.row->font));
  control.rect.width = static_cast<float>(metrics.horizontalAdvance(control.text)) * core::kTwipsPerPixel;
  control.rect.height = static_cast<float>(metrics.height()) * core::kTwipsPerPixel;
}

void Skin::Relayout(Control& control) {
  if (control.widget) {
    control.widget->setGeometry(Surface::PixelRect(control));
    control.widget->setVisible(control.visible);
  } else {
    control.container->update();
  }
}

void Skin::On(std::string_view control, Event event, Handler handler) {
  if (control == kFormSurface) {
    formHandlers_[event] = std::move(handler);
    return;
  }
  Find(control).handlers[event] = std::move(handler);
}

void Skin::OnClick(std::string_view control, std::function<void()> handler) {
  On(control, Event::Click, [handler = std::move(handler)](const MouseArgs&) { handler(); });
}

void Skin::OnDblClick(std::string_view control, std::function<void()> handler) {
  On(control, Event::DblClick, [handler = std::move(handler)](const MouseArgs&) { handler(); });
}

void Skin::Raise(std::string_view control, Event event, const MouseArgs& args) const {
  const auto& handlers = control == kFormSurface ? formHandlers_ : Find(control).handlers;
  const auto found = handlers.find(event);
  if (found != handlers.end()) found->second(args);
}

bool Skin::Visible(std::string_view control) const { return Find(control).visible; }

void Skin::SetVisible(std::string_view control, bool visible) {
  auto& found = Find(control);
  if (found.visible == visible) return;
  found.visible = visible;
  Relayout(found);
  // What a screen reader may press on the surface has changed.
  if (!found.widget && QAccessible::isActive()) {
    QAccessibleEvent changed(found.container, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
  }
}

QString Skin::Text(std::string_view control) const { return Find(control).text; }

void Skin::SetText(std::string_view control, const QString& text) {
  auto& found = Find(control);
  found.text = text;
  FitToText(found);
  Relayout(found);
}

core::Rect Skin::Geometry(std::string_view control) const { return Find(control).rect; }

void Skin::SetGeometry(std::string_view control, core::Rect twips) {
  auto& found = Find(control);
  found.rect = twips;
  Relayout(found);
  if (found.browser) found.browser->SetWidth(twips.width);
}

platform::Browser& Skin::BrowserControl(std::string_view control) const {
  auto& found = Find(control);
  if (!found.browser) throw std::logic_error(std::string(control) + " is no browser");
  return *found.browser;
}

QWidget* Skin::Widget(std::string_view control) const {
  if (control == kFormSurface) return root_;
  return Find(control).widget;
}

QRect Skin::PixelRect(std::string_view control) const {
  if (control == kFormSurface) return form_->rect();
  const auto& found = Find(control);
  QRect rect = Surface::PixelRect(found);
  rect.translate(found.container->mapTo(form_, QPoint(0, 0)));
  return rect;
}

std::string Skin::ControlAt(QPoint formPixel) const {
  QWidget* child = root_->childAt(root_->mapFrom(form_, formPixel));
  // Walk up to the nearest of our surfaces; a browser's inner widgets count as the browser.
  for (QWidget* w = child; w && w != root_; w = w->parentWidget()) {
    for (const auto& control : controls_) {
      if (control->widget != w) continue;
      if (control->row->kind == Kind::Browser) return std::string(control->row->name);
      auto* surface = static_cast<Surface*>(w);
      const auto* hit = surface->HitTest(surface->mapFrom(form_, formPixel));
      return std::string(hit ? hit->row->name : surface->Name());
    }
  }
  const auto* hit = root_->HitTest(root_->mapFrom(form_, formPixel));
  return std::string(hit ? hit->row->name : kFormSurface);
}

}  // namespace zolvue::windows
