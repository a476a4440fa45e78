#include <QApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/engine/graphics.h"
#include "platform/engine/web_engine.h"
#include "tests/support/tools/wait.h"

namespace zolvue::platform {
namespace {

using testing_support::WaitUntil;

TEST(SoftwareRendererTest, TellsRasterisersFromGpus) {
  const struct {
    const char* renderer;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"SwiftShader Device (Subzero) (0x0000C0DE)", true},
      {"GDI Generic", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"Apple Software Renderer", true},
      // A GPU driver may be built on LLVM too; only the rasteriser's own name counts.
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
      {"Apple M1", false},
      {"virgl (Intel(R) Xe Graphics)", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSoftwareRenderer(QString::fromUtf8(c.renderer)), c.software) << c.renderer;
}

// The renderer name this display's OpenGL gives, or an empty string if it has none.
QString DisplayRenderer() {
  QOpenGLContext context;
  QOffscreenSurface surface;
  surface.create();
  if (!context.create() || !context.makeCurrent(&surface)) return {};
  const QString name = QString::fromUtf8(reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER)));
  context.doneCurrent();
  return name;
}

// True once the view shows `colour` all over its middle.
bool Shows(QWebEngineView& view, QColor colour) {
  const QImage shot = view.grab().toImage();
  if (shot.isNull()) return false;
  for (const QPoint& p : {QPoint(shot.width() / 2, shot.height() / 2), QPoint(shot.width() / 4, shot.height() / 4)}) {
    if (shot.pixelColor(p) != colour) return false;
  }
  return true;
}

// Draws a page in a shown view through whichever way of drawing the engine was given.
void ExpectAPageDraws(WebEngine& engine) {
  QWebEngineView view;
  QWebEnginePage page(engine.Profile());
  view.setPage(&page);
  view.resize(400, 300);
  view.show();
  page.setHtml(QStringLiteral("<html><body style='margin:0;background:#2a7fd4'></body></html>"));
  EXPECT_TRUE(WaitUntil([&] { return Shows(view, QColor(0x2a, 0x7f, 0xd4)); })) << "the page's colour never showed";
  view.setPage(nullptr);
}

// The choice is made once per process: the two cases below run as separate tests, one with the
// user's variable set and one without.
TEST(DrawingTest, ASoftwareRasteriserIsPassedOverForImagesAndPagesStillDraw) {
  ASSERT_EQ(std::getenv("QSG_RHI_BACKEND"), nullptr);
  const QString renderer = DisplayRenderer();
  if (!renderer.isEmpty() && !IsSoftwareRenderer(renderer)) GTEST_SKIP() << "this display has a GPU: " << renderer.toStdString();

  WebEngine engine(QStringLiteral("graphics-test"));
  EXPECT_EQ(ChooseDrawing(), Drawing::Software) << renderer.toStdString();
  EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
  ExpectAPageDraws(engine);
}

TEST(DrawingTest, TheUsersOwnChoiceStandsAndPagesDrawThroughOpenGl) {
  ASSERT_STREQ(std::getenv("QSG_RHI_BACKEND"), "opengl");
  if (DisplayRenderer().isEmpty()) GTEST_SKIP() << "this display has no OpenGL";

  WebEngine engine(QStringLiteral("graphics-test"));
  EXPECT_EQ(ChooseDrawing(), Drawing::UserChosen);
  EXPECT_EQ(QQuickWindow::sceneGraphBackend(), QString());
  EXPECT_EQ(QQuickWindow::graphicsApi(), QSGRendererInterface::OpenGL);
  ExpectAPageDraws(engine);
}

}  // namespace
}  // namespace zolvue::platform
