/*
 * Lets screen readers find, read and press controls that are painted on a widget and have no
 * widget of their own. A surface's interface puts one child for each entry of
 * SpokenSurface::Pressables() ahead of the child widgets Qt already exposes. Such a child keeps
 * only its surface and the control's name, and looks itself up in a fresh Pressables() list for
 * each answer that depends on the control's state. Presses go back to the surface through the
 * event loop, while TellKeyFocus announces focus the other way. The application's own interface is
 * replaced too, so that it lists only windows on show.
 */
#include "windows/skin_accessible.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <map>
#include <optional>

namespace zolvue::windows {
namespace {

// One painted control. It has no object of its own; it finds its current state through its
// surface each time it is asked, so it never tells of a control that has gone.
class ControlAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  ControlAccessible(QWidget* surface, SpokenSurface& spoken, std::string control) : surface_(surface), spoken_(spoken), control_(std::move(control)) {}

  // Validity follows the surface, not the control: a control that is hidden or covered stays valid
  // and reports itself invisible in state().
  bool isValid() const override { return !surface_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return surface_ ? surface_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return surface_ ? QAccessible::queryAccessibleInterface(surface_.data()) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    const auto now = Now();
    return now && t == QAccessible::Name ? now->name : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const auto now = Now();
    if (!now || !surface_) return {};
    // Pressable rects are in the surface's pixels, but Qt wants screen pixels. With the surface's
    // corner at (100, 50) on screen, a control at (10, 20) is reported at (110, 70), its size
    // unchanged.
    return {surface_->mapToGlobal(now->rect.topLeft()), now->rect.size()};
  }
  QAccessible::Role role() const override {
    const auto now = Now();
    if (!now) return QAccessible::Button;
    switch (now->role) {
      case Pressable::Role::Link:
        return QAccessible::Link;
      case Pressable::Role::Text:
        return QAccessible::StaticText;
      case Pressable::Role::Button:
        break;
    }
    return QAccessible::Button;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    const auto now = Now();
    // Being absent from Pressables() is what counts as invisible here.
    state.invisible = !now.has_value();
    if (now && now->role != Pressable::Role::Text) {
      state.focusable = true;
      state.focused = surface_ && spoken_.HasKeyFocus(control_);
    }
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: this class has two bases, and Qt turns the void pointer straight back into
    // an action interface, so it must point at that base. Plain text offers no actions at all.
    return type == QAccessible::ActionInterface && Clickable() ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override { return Clickable() ? QStringList{pressAction()} : QStringList{}; }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  // From the event loop: a click may open a modal box, which must not hold up the caller (a
  // screen reader waiting for its answer over the bus).
  void doAction(const QString& action) override {
    if (action != pressAction() || !surface_ || !Clickable()) return;
    // The surface checks again when the press arrives: the window may have closed meanwhile.
    QMetaObject::invokeMethod(
        surface_.data(),
        [surface = surface_, &spoken = spoken_, control = control_] {
          // The lambda holds copies of the name and the guarded pointer because this interface may
          // be deleted before the call runs. The spoken reference is touched only once the pointer
          // shows that the surface still exists.
          if (surface) spoken.PressControl(control);
        },
        Qt::QueuedConnection);
  }

  const std::string& Control() const { return control_; }

 private:
  bool Clickable() const {
    const auto now = Now();
    return now && now->role != Pressable::Role::Text;
  }

  std::optional<Pressable> Now() const {
    if (!surface_) return std::nullopt;
    for (auto& pressable : spoken_.Pressables())
      if (pressable.control == control_) return pressable;
    return std::nullopt;
  }

  QPointer<QWidget> surface_;
  // The same object as the surface seen through its other base, so it may be used only while
  // surface_ is not null.
  SpokenSurface& spoken_;
  std::string control_;
};

// A surface: its child widgets as Qt exposes them, after its clickable painted controls.
class SurfaceAccessible : public QAccessibleWidget {
 public:
  SurfaceAccessible(QWidget* surface, SpokenSurface& spoken) : QAccessibleWidget(surface, QAccessible::Client), spoken_(spoken) {}
  ~SurfaceAccessible() override {
    // The children have no QObject whose destruction would make Qt drop them, so they are deleted
    // here by their ids.
    for (const auto& [name, id] : ids_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return static_cast<int>(spoken_.Pressables().size()) + QAccessibleWidget::childCount(); }

  QAccessibleInterface* child(int index) const override {
    const auto pressables = spoken_.Pressables();
    if (index < 0) return nullptr;
    if (index < static_cast<int>(pressables.size())) return For(pressables[static_cast<std::size_t>(index)].control);
    // With three painted controls, indexes 0 to 2 are theirs and index 4 is Qt's child widget 1.
    return QAccessibleWidget::child(index - static_cast<int>(pressables.size()));
  }

  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto pressables = spoken_.Pressables();
    for (std::size_t i = 0; i < pressables.size(); ++i)
      if (child == For(pressables[i].control)) return static_cast<int>(i);
    const int index = QAccessibleWidget::indexOfChild(child);
    // The shift undoes the one in child(). "Not found" has to stay -1: shifted by three it would
    // become 2, a painted control's index.
    return index < 0 ? -1 : index + static_cast<int>(pressables.size());
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
    for (const auto& pressable : spoken_.Pressables())
      if (pressable.rect.contains(at)) return For(pressable.control);
    return QAccessibleWidget::childAt(x, y);
  }

 private:
  // One interface per control for the life of the surface, as the accessibility cache expects.
  QAccessibleInterface* For(std::string_view control) const {
    const std::string key(control);
    if (const auto found = ids_.find(key); found != ids_.end()) return QAccessible::accessibleInterface(found->second);
    auto* made = new ControlAccessible(widget(), spoken_, key);
    ids_[key] = QAccessible::registerAccessibleInterface(made);
    // Registering hands the interface to Qt's cache, which is why only the id is kept.
    return made;
  }

  SpokenSurface& spoken_;
  // Filled on demand from const queries, hence mutable.
  mutable std::map<std::string, QAccessible::Id> ids_;
};

// Qt lists every top-level window it knows of, hidden or not, the engine's and its own helpers'
// among them; a screen reader would walk into windows the user cannot see.
class ShownWindowsApplication : public QAccessibleApplication {
 public:
  int childCount() const override { return static_cast<int>(Shown().size()); }
  QAccessibleInterface* child(int index) const override {
    const auto shown = Shown();
    return index >= 0 && index < static_cast<int>(shown.size()) ? shown[static_cast<std::size_t>(index)] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto shown = Shown();
    for (std::size_t i = 0; i < shown.size(); ++i)
      if (shown[i] == child) return static_cast<int>(i);
    return -1;
  }

 private:
  static std::vector<QAccessibleInterface*> Shown() {
    std::vector<QAccessibleInterface*> shown;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      if (!window->isVisible() || window->type() == Qt::Popup || window->type() == Qt::Desktop) continue;
      QAccessibleInterface* root = window->accessibleRoot();
      // Windows with no accessible root, or whose root has no object, are left out, so callers
      // never meet a null entry.
      if (root && root->object()) shown.push_back(root);
    }
    return shown;
  }
};

}  // namespace

QAccessibleInterface* AccessibleSurface(QWidget* surface, SpokenSurface& spoken) { return new SurfaceAccessible(surface, spoken); }

void TellKeyFocus(QWidget* surface, std::string_view control) {
  // With no assistive technology listening, no interfaces are built.
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(surface);
  if (!face) return;
  for (int i = 0; i < face->childCount(); ++i) {
    auto* child = face->child(i);
    // Child widgets' interfaces, and a null child, give null here and are passed over.
    auto* painted = dynamic_cast<ControlAccessible*>(child);
    if (painted && painted->Control() == control) {
      // The event is built from the interface because a painted control has no object to name.
      QAccessibleEvent focused(child, QAccessible::Focus);
      QAccessible::updateAccessibility(&focused);
      return;
    }
  }
}

QAccessibleInterface* AccessibleApplication(const QString&, QObject* object) {
  // Qt offers factories other objects as well; null leaves those to the remaining factories.
  return object && object == QCoreApplication::instance() ? new ShownWindowsApplication : nullptr;
}

}  // namespace zolvue::windows
