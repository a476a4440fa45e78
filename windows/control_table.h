#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace zolvue::windows {

// The kinds of control a window is made of. Frames and browsers are windowed: real child
// widgets that lie above every windowless picture and label of their container.
enum class Kind { Frame, Image, Label, Browser };

// How a picture fills its control: at the picture's natural size, or stretched to the control.
enum class Fit { Natural, Stretched };

// The typefaces the skin names; each falls back to an installed Chinese-capable face of the
// same weight where the named one is missing.
enum class Face { Default, HeiTi, SongTi, MiniJianYiHei };

struct FontSpec {
  Face face = Face::Default;
  float points = 9;
  bool bold = false;
};

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// One row of a window's layout table. Positions and sizes are in twips, relative to the
// container; rows of one container run from front to back.
struct ControlSpec {
  std::string_view name;
  Kind kind = Kind::Image;
  std::string_view container = {};  // empty: directly on the form
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  std::string_view picture = {};
  Fit fit = Fit::Natural;
  std::string_view text = {};
  std::optional<Rgb> color = {};       // a label's text; the default is black
  std::optional<Rgb> background = {};  // a frame's colour, or an opaque label's; none: transparent
  FontSpec font = {};
  bool visible = true;
  std::string_view tooltip = {};
  bool handCursor = false;
  bool autoSize = true;  // labels size themselves to their text
  bool unseen = false;   // a browser the user never sees: its pages load, but are drawn nowhere
  // What assistive technology calls a clickable control that shows no word and has no tooltip
  // (a picture of words, a picture of a button).
  std::string_view spoken = {};
  bool link = false;  // clicking it opens a page or an address, rather than acting in the program
};

using ControlTable = std::span<const ControlSpec>;

// Whether each row of a table has a name of its own, so that each name constant stands for one control.
constexpr bool NamesAreUnique(ControlTable table) {
  for (std::size_t i = 0; i < table.size(); ++i)
    for (std::size_t j = i + 1; j < table.size(); ++j)
      if (table[i].name == table[j].name) return false;
  return true;
}

// The mouse events a control raises, with the form's own surface named "Form".
enum class Event { Click, DblClick, MouseDown, MouseMove };

inline constexpr std::string_view kFormSurface = "Form";

}  // namespace zolvue::windows
