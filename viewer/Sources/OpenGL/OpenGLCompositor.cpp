// The WebGL compositor and its renderer factory.
#include "OpenGLCompositor.h"

#include "OpenGLAdvancedPolylineRenderer.h"
#include "OpenGLColorTextureRenderer.h"
#include "OpenGLFloatTextureRenderer.h"
#include "OpenGLLookupTableTextureRenderer.h"

#include "KraleException.h"
#include "Logging.h"

namespace VelkoraKrale
{
  OpenGLCompositor::OpenGLCompositor(IOpenGLContext& context)
      : context_(context), canvasWidth_(0), canvasHeight_(0)
  {
    colorTextureProgram_.reset(new OpenGLColorTextureProgram(context_));
    floatTextureProgram_.reset(new OpenGLFloatTextureProgram(context_));
    linesProgram_.reset(new OpenGLLinesProgram(context_));
    ResetScene();
  }

  OpenGLCompositor::~OpenGLCompositor()
  {
    // The renderers and programs give their GL objects back to this context.
    try
    {
      context_.MakeCurrent();
    }
    catch (...)
    {
      LOG(ERROR) << "context_.MakeCurrent() failed in OpenGLCompositor::~OpenGLCompositor()!";
    }
  }

  CompositorHelper::ILayerRenderer* OpenGLCompositor::Create(const ISceneLayer& layer)
  {
    switch (layer.GetLayerType())
    {
    case ISceneLayer::Type_ColorTexture:
      return new OpenGLColorTextureRenderer(context_, *colorTextureProgram_,
                                            dynamic_cast<const ColorTextureSceneLayer&>(layer));
    case ISceneLayer::Type_Polyline:
      return new OpenGLAdvancedPolylineRenderer(context_, *linesProgram_,
                                                dynamic_cast<const PolylineSceneLayer&>(layer));
    case ISceneLayer::Type_FloatTexture:
      return new OpenGLFloatTextureRenderer(context_, *floatTextureProgram_,
                                            dynamic_cast<const FloatTextureSceneLayer&>(layer));
    case ISceneLayer::Type_LookupTableTexture:
      return new OpenGLLookupTableTextureRenderer(
          context_, *colorTextureProgram_,
          dynamic_cast<const LookupTableTextureSceneLayer&>(layer));
    default:
      return nullptr;
    }
  }

  void OpenGLCompositor::SetSize(unsigned int width, unsigned int height)
  {
    canvasWidth_ = width;
    canvasHeight_ = height;
  }

  void OpenGLCompositor::Refresh(const Scene2D& scene)
  {
    if (context_.IsLost())
    {
      return;
    }

    context_.MakeCurrent();
    glViewport(0, 0, canvasWidth_, canvasHeight_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    helper_->Refresh(scene, canvasWidth_, canvasHeight_);
    context_.Present();
  }

  void OpenGLCompositor::ResetScene()
  {
    helper_.reset(new CompositorHelper(*this));
  }
} // namespace VelkoraKrale
