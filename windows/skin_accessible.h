#pragma once

#include <QRect>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QAccessibleInterface;
class QWidget;

namespace zolvue::windows {

// A control the user can click, as assistive technology is told of it.
struct Pressable {
  std::string_view control;
  QString name;  // its word, its tooltip, or what the layout table says for it
  bool link = false;
  QRect rect;  // in its surface's pixels
};

// A skin surface's painted controls, as assistive technology needs them.
class SpokenSurface {
 public:
  virtual ~SpokenSurface() = default;
  // The controls that can be clicked now, front to back.
  virtual std::vector<Pressable> Pressables() const = 0;
  // Does what a click on the control does.
  virtual void PressControl(std::string_view control) = 0;
};

// The accessible face of a skin surface: what a screen reader finds of its own widgets, and
// each clickable painted control as a button or link with its name and a press action.
QAccessibleInterface* AccessibleSurface(QWidget* surface, SpokenSurface& spoken);

}  // namespace zolvue::windows
