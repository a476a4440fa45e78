#pragma once

#include <QString>

namespace zolvue::platform {

// How the engine's views are drawn.
enum class Drawing {
  Gpu,         // through OpenGL, the engine's own choice
  Software,    // by the CPU into images, for machines whose only OpenGL is a software rasteriser
  UserChosen,  // the user set Qt's own graphics variables; they are left as they are
};

// True when an OpenGL renderer name belongs to a software rasteriser rather than a GPU.
bool IsSoftwareRenderer(const QString& renderer);

// Chooses the drawing once, before the engine starts (the engine reads it with its first profile;
// later calls return the first answer). Needs the QApplication.
//
// An OpenGL that is only a software rasteriser (a virtual machine, a remote desktop, no driver)
// emulates a GPU at a high price: compiling its shaders alone holds the first page back by a
// fifth of a second. Drawing such pages straight into images is quicker and looks the same
// (Chromium, too, turns its GPU acceleration off on a software-rendered GL driver). With no
// working OpenGL at all, images are the only way a page shows.
Drawing ChooseDrawing();

}  // namespace zolvue::platform
