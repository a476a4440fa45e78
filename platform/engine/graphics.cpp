#include "platform/engine/graphics.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <array>
#include <optional>

namespace zolvue::platform {
namespace {

// Variables with which a user (or a test) tells Qt how to draw.
constexpr std::array kUserChoices = {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND", "QT_OPENGL"};

// The renderer name of the OpenGL the engine would share, or nothing if there is none that works
// (without a valid shared context the engine itself draws nothing through OpenGL).
std::optional<QString> OpenGlRenderer() {
  QOpenGLContext* context = QOpenGLContext::globalShareContext();
  if (!context || !context->isValid()) return std::nullopt;
  QOffscreenSurface surface;
  surface.setFormat(context->format());
  surface.create();
  if (!surface.isValid() || !context->makeCurrent(&surface)) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
  std::optional<QString> renderer;
  if (name) renderer = QString::fromUtf8(name);
  context->doneCurrent();
  return renderer;
}

Drawing Decide() {
  for (const char* name : kUserChoices) {
    if (qEnvironmentVariableIsSet(name)) return Drawing::UserChosen;
  }
  const std::optional<QString> renderer = OpenGlRenderer();
  return !renderer || IsSoftwareRenderer(*renderer) ? Drawing::Software : Drawing::Gpu;
}

}  // namespace

bool IsSoftwareRenderer(const QString& renderer) {
  // Mesa's rasterisers, Google's, Microsoft's and Apple's, as each names itself.
  static const std::array kSoftware = {"llvmpipe",    "softpipe",    "software rasterizer",           "swrast",
                                       "swiftshader", "gdi generic", "microsoft basic render driver", "apple software renderer"};
  for (const char* name : kSoftware) {
    if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
  }
  return false;
}

Drawing ChooseDrawing() {
  static const Drawing chosen = [] {
    const Drawing drawing = Decide();
    if (drawing == Drawing::Software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return drawing;
  }();
  return chosen;
}

}  // namespace zolvue::platform
