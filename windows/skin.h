#pragma once

#include <QFont>
#include <QKeyCombination>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry.h"
#include "windows/control_table.h"

class QKeyEvent;
class QWidget;

namespace zolvue::platform {
class Browser;
class BrowserFactory;
}  // namespace zolvue::platform

namespace zolvue::windows {

class Surface;

// What a mouse handler learns: buttons, modifier keys and the position in twips relative to the
// control that raised the event.
struct MouseArgs {
  Qt::MouseButton button = Qt::NoButton;  // the button pressed or released; NoButton for moves
  Qt::MouseButtons buttons = {};          // every button held
  Qt::KeyboardModifiers shift = {};
  float x = 0;
  float y = 0;
};

using Handler = std::function<void(const MouseArgs&)>;

// A window's controls built from its layout table: frames and browsers as child widgets,
// pictures and labels painted by their container, and each mouse event delivered to the
// front-most visible control under the pointer, whether or not that control handles it.
class Skin {
 public:
  Skin(QWidget* form, ControlTable table, platform::BrowserFactory* browsers = nullptr);
  ~Skin();
  Skin(const Skin&) = delete;
  Skin& operator=(const Skin&) = delete;

  void On(std::string_view control, Event event, Handler handler);
  // Click and double-click handlers rarely need the arguments.
  void OnClick(std::string_view control, std::function<void()> handler);
  void OnDblClick(std::string_view control, std::function<void()> handler);

  bool Visible(std::string_view control) const;
  void SetVisible(std::string_view control, bool visible);
  QString Text(std::string_view control) const;
  void SetText(std::string_view control, const QString& text);
  core::Rect Geometry(std::string_view control) const;
  void SetGeometry(std::string_view control, core::Rect twips);

  platform::Browser& BrowserControl(std::string_view control) const;
  QWidget* Widget(std::string_view control) const;  // frames and browsers

  // The control's place in the form's pixels, and the control a form pixel would reach
  // ("Form" for the bare form, a frame's name for a frame's bare surface).
  QRect PixelRect(std::string_view control) const;
  std::string ControlAt(QPoint formPixel) const;

  // Raises an event as if the mouse had done it; tests and the tray icon use this.
  void Raise(std::string_view control, Event event, const MouseArgs& args = {}) const;

  // Keys the window answers wherever its keyboard focus is among the painted controls (Esc to
  // close, the menu key). Tab, Shift+Tab, Enter and Space are the skin's own: they move a ring
  // through every control a click could reach and press the one it is on.
  void OnKey(QKeyCombination keys, std::function<void()> handler);
  // The control the keyboard's focus ring is on, if it is shown.
  std::string_view KeyFocus() const { return focusShown_ ? std::string_view(focused_) : std::string_view(); }

 private:
  friend class Surface;
  struct Control;

  Control& Find(std::string_view name) const;
  // A label sized to its text takes the text's width and the font's height.
  static void FitToText(Control& control);
  void Relayout(Control& control);

  // What the keyboard can reach, in reading order, with the surface each is painted on.
  std::vector<std::pair<Surface*, std::string_view>> Focusable() const;
  bool StepFocus(bool next);  // false past either end
  void StartFocus(bool forward);
  void FocusOn(const std::pair<Surface*, std::string_view>& entry);
  void HideFocus();
  void RepaintFocus();
  QWidget* ShownBrowser() const;
  bool Key(const QKeyEvent& event);  // true if the skin acted on it

  QWidget* form_;
  Surface* root_;
  std::vector<std::unique_ptr<Control>> controls_;  // table order: front to back per container
  std::map<std::string, Control*, std::less<>> byName_;
  std::map<Event, Handler> formHandlers_;
  std::vector<std::pair<QKeyCombination, std::function<void()>>> keys_;
  std::string focused_;
  bool focusShown_ = false;
};

// Font of the skin's face, size and weight, falling back to an installed Chinese face.
QFont FontFor(const FontSpec& wanted);

}  // namespace zolvue::windows
