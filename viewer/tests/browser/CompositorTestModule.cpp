// A WebAssembly module for the compositor's browser test: draws a known float texture under a
// thick line, or a text, into the page's "#canvas", whose pixels the test then reads back.
#include "Fonts/DefaultFont.h"
#include "OpenGL/OpenGLCompositor.h"
#include "Platforms/WebAssembly/WebAssemblyOpenGLContext.h"
#include "Scene2D/FloatTextureSceneLayer.h"
#include "Scene2D/PolylineSceneLayer.h"
#include "Scene2D/TextSceneLayer.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <memory>

namespace
{
  using namespace VelkoraKrale;

  // The canvas is 64 x 64 pixels and shows the 4 x 4 texture, one texel per 16 x 16 block.
  const unsigned int CANVAS_SIZE = 64;

  // Rows of Hounsfield-like values; the test computes their grey under the window it sets.
  const float VALUES[4][4] = {{-160, 40, 240, 1000},
                              {-159, -100, 0, 100},
                              {-1000, 39, 41, 239},
                              {12.5f, 77.25f, -33, 3000}};

  std::unique_ptr<WebAssemblyOpenGLContext> context_;
  std::unique_ptr<OpenGLCompositor> compositor_;
  std::unique_ptr<Scene2D> scene_;

  void CreateCompositor()
  {
    if (context_.get() == nullptr)
    {
      emscripten_set_canvas_element_size("#canvas", CANVAS_SIZE, CANVAS_SIZE);
      context_.reset(new WebAssemblyOpenGLContext("#canvas"));
      compositor_.reset(new OpenGLCompositor(*context_));
      compositor_->SetSize(CANVAS_SIZE, CANVAS_SIZE);
    }
    compositor_->ResetScene();
    scene_.reset(new Scene2D);
  }
} // namespace

extern "C"
{
  // Draws the scene with the window (40, 400), inverted or not; returns 0, or 1 on failure (the
  // log says why).
  EMSCRIPTEN_KEEPALIVE int DrawTestScene(int inverted)
  {
    try
    {
      CreateCompositor();

      Velkora::Image image(Velkora::PixelFormat_Float32, 4, 4);
      for (unsigned int y = 0; y < 4; y++)
      {
        float* row = static_cast<float*>(image.GetRow(y));
        for (unsigned int x = 0; x < 4; x++)
        {
          row[x] = VALUES[y][x];
        }
      }
      FloatTextureSceneLayer* texture = new FloatTextureSceneLayer(image);
      texture->SetWindowCentreWidth(40, 400);
      texture->SetInverted(inverted != 0);
      scene_->SetLayer(1, texture);

      // A red band 10 pixels wide along the centre of texel row 1 (canvas rows 19 to 29).
      PolylineSceneLayer* line = new PolylineSceneLayer;
      line->SetThickness(10);
      line->AppendChain({ScenePoint(-0.5, 1), ScenePoint(3.5, 1)}, false, 255, 0, 0);
      scene_->SetLayer(2, line);

      scene_->FitToCanvas(CANVAS_SIZE, CANVAS_SIZE);
      compositor_->Refresh(*scene_);
      return 0;
    }
    catch (const Velkora::VelkoraException& e)
    {
      LOG(ERROR) << "DrawTestScene: " << e.What() << " " << e.GetDetails();
      return 1;
    }
  }
}

extern "C"
{
  // Draws "Hi" in green in the embedded font at 24 pixels, anchored top-left with a border of 20
  // at the canvas's top-left corner; returns the text's width in pixels as measured by the
  // compositor, or -1 on failure.
  EMSCRIPTEN_KEEPALIVE int DrawTextScene()
  {
    try
    {
      CreateCompositor();
      std::string font;
      DefaultFont::GetTrueType(font);
      compositor_->InstallFont(1, font, 24, Velkora::Encoding_Latin1);

      TextSceneLayer* text = new TextSceneLayer;
      text->SetText("Hi");
      text->SetColor(0, 255, 0);
      text->SetFontIndex(1);
      text->SetAnchor(TextAnchor_TopLeft);
      text->SetBorder(20);
      const ScenePoint corner =
          ScenePoint(-static_cast<double>(CANVAS_SIZE) / 2, -static_cast<double>(CANVAS_SIZE) / 2)
              .Apply(scene_->GetCanvasToScene());
      text->SetPosition(corner.GetX(), corner.GetY());
      scene_->SetLayer(7, text);
      scene_->SetLayer(8, new TextSceneLayer); // font 0 is not installed: skipped with a warning

      compositor_->Refresh(*scene_);
      return static_cast<int>(compositor_->MeasureText(1, "Hi").GetWidth());
    }
    catch (const Velkora::VelkoraException& e)
    {
      LOG(ERROR) << "DrawTextScene: " << e.What() << " " << e.GetDetails();
      return -1;
    }
  }
}

int main()
{
  Velkora::Logging::Initialize();
  return 0;
}
