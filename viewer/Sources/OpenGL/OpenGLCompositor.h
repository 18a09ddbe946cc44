// Draws a scene into one canvas through WebGL: one program per kind of drawing, one renderer per
// layer, kept by a CompositorHelper.
#pragma once

#include "OpenGL/OpenGLColorTextureProgram.h"
#include "OpenGL/OpenGLFloatTextureProgram.h"
#include "OpenGL/OpenGLLinesProgram.h"
#include "OpenGL/OpenGLTextProgram.h"

#include "Scene2D/CompositorHelper.h"
#include "Scene2D/ICompositor.h"

#include <map>
#include <memory>

namespace VelkoraKrale
{
  class OpenGLCompositor : public ICompositor, private CompositorHelper::IRendererFactory
  {
  private:
    struct Font
    {
      std::unique_ptr<GlyphTextureAlphabet> alphabet;
      std::unique_ptr<OpenGLTexture> texture;
    };

    IOpenGLContext& context_;
    std::unique_ptr<CompositorHelper> helper_;
    std::unique_ptr<OpenGLColorTextureProgram> colorTextureProgram_;
    std::unique_ptr<OpenGLFloatTextureProgram> floatTextureProgram_;
    std::unique_ptr<OpenGLLinesProgram> linesProgram_;
    std::unique_ptr<OpenGLTextProgram> textProgram_;
    std::map<unsigned int, std::unique_ptr<Font>> fonts_;
    unsigned int canvasWidth_;
    unsigned int canvasHeight_;

    virtual CompositorHelper::ILayerRenderer* Create(const ISceneLayer& layer) override;

  public:
    // Compiles the programs: ErrorCode_InternalError if one does not build on this context.
    explicit OpenGLCompositor(IOpenGLContext& context);

    virtual ~OpenGLCompositor();

    virtual void SetSize(unsigned int width, unsigned int height) override;

    virtual unsigned int GetWidth() const override { return canvasWidth_; }

    virtual unsigned int GetHeight() const override { return canvasHeight_; }

    // Clears to opaque black and draws the layers; nothing on a lost context.
    virtual void Refresh(const Scene2D& scene) override;

    virtual void ResetScene() override;

    // Nothing on a lost context.
    virtual void InstallFont(unsigned int index, const std::string& fontBytes,
                             unsigned int fontSize, Velkora::Encoding encoding) override;

    virtual TextBoundingBox MeasureText(unsigned int index, const std::string& utf8) const override;
  };
} // namespace VelkoraKrale
