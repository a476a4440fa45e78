#pragma once

#include <QRect>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QAccessibleInterface;
class QObject;
class QWidget;

namespace zolvue::windows {

// A painted control as assistive technology is told of it: one the user can click, or words
// (a label, a picture of words) that are only read.
struct Pressable {
  enum class Role { Button, Link, Text };
  std::string_view control;
  QString name;  // its word, its tooltip, or what the layout table says for it
  Role role = Role::Button;
  QRect rect;  // in its surface's pixels
};

// A skin surface's painted controls, as assistive technology needs them.
class SpokenSurface {
 public:
  virtual ~SpokenSurface() = default;
  // The controls the user sees now, front to back: those that can be clicked and those that are read.
  virtual std::vector<Pressable> Pressables() const = 0;
  // Does what a click on the control does, if it can be clicked now.
  virtual void PressControl(std::string_view control) = 0;
  // The control that has the keyboard's focus, if it is on this surface.
  virtual bool HasKeyFocus(std::string_view control) const = 0;
};

// The accessible face of a skin surface: what a screen reader finds of its own widgets, and
// each painted control as a button, link or text with its name, the clickable ones with a press action.
QAccessibleInterface* AccessibleSurface(QWidget* surface, SpokenSurface& spoken);

// Tells assistive technology that the keyboard's focus is now on a painted control of `surface`.
void TellKeyFocus(QWidget* surface, std::string_view control);

// The program as assistive technology sees it: only the windows on screen, so a closed window
// and its controls are gone from the tree, as are the hidden helper windows Qt and the engine make.
QAccessibleInterface* AccessibleApplication(const QString& className, QObject* object);

}  // namespace zolvue::windows
