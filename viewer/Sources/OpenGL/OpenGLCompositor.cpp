// The WebGL compositor and its renderer factory.
#include "OpenGL/OpenGLCompositor.h"

#include "OpenGL/OpenGLAdvancedPolylineRenderer.h"
#include "OpenGL/OpenGLColorTextureRenderer.h"
#include "OpenGL/OpenGLFloatTextureRenderer.h"
#include "OpenGL/OpenGLLookupTableTextureRenderer.h"
#include "OpenGL/OpenGLTextRenderer.h"

#include "Fonts/GlyphBitmapSet.h"

#include "Core/VelkoraException.h"
#include "KraleException.h"
#include "Logging/Logging.h"

namespace VelkoraKrale
{
  // Draws a scene on a WebGL canvas, serving as the factory from which its helper obtains a
  // renderer for each layer. The GL programs are created once and lent by reference to the
  // renderers, as are the installed fonts to the text renderers, so both must outlive the
  // renderers using them. Resizing only records the size, which the next refresh applies.
  OpenGLCompositor::OpenGLCompositor(IOpenGLContext& context)
      : context_(context), canvasWidth_(0), canvasHeight_(0)
  {
    colorTextureProgram_.reset(new OpenGLColorTextureProgram(context_));
    floatTextureProgram_.reset(new OpenGLFloatTextureProgram(context_));
    linesProgram_.reset(new OpenGLLinesProgram(context_));
    textProgram_.reset(new OpenGLTextProgram(context_));
    ResetScene();
  }

  OpenGLCompositor::~OpenGLCompositor()
  {
    // The renderers and programs give their GL objects back to this context.
    try
    {
      // The body runs before the members are destroyed, so the context is current when they
      // release their objects. It throws on a lost context, and an exception leaving a destructor
      // would end the program.
      context_.MakeCurrent();
    }
    catch (...)
    {
      LOG(ERROR) << "context_.MakeCurrent() failed in OpenGLCompositor::~OpenGLCompositor()!";
    }
  }

  // Returns a new renderer, or null for an unknown layer type or a text layer whose font is not
  // installed. A layer whose class does not match its declared type throws std::bad_cast instead.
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
    case ISceneLayer::Type_Text:
    {
      const TextSceneLayer& text = dynamic_cast<const TextSceneLayer&>(layer);
      const auto found = fonts_.find(text.GetFontIndex());
      if (found == fonts_.end())
      {
        LOG(WARNING) << "There is no font at index " << text.GetFontIndex();
        return nullptr;
      }
      return new OpenGLTextRenderer(context_, *textProgram_, *found->second->alphabet,
                                    *found->second->texture, text);
    }
    case ISceneLayer::Type_FloatTexture:
      return new OpenGLFloatTextureRenderer(context_, *floatTextureProgram_,
                                            dynamic_cast<const FloatTextureSceneLayer&>(layer));
    case ISceneLayer::Type_LookupTableTexture:
      // Shares the colour program, since the table is applied on the CPU and leaves an ordinary
      // RGBA texture to draw.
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
    // Checked first because MakeCurrent throws on a lost context; the frame is skipped instead.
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
    // The helper receives this object as its renderer factory, and starts with none of the former
    // helper's renderers.
    helper_.reset(new CompositorHelper(*this));
  }

  void OpenGLCompositor::InstallFont(unsigned int index, const std::string& fontBytes,
                                     unsigned int fontSize, Velkora::Encoding encoding)
  {
    // On a lost context the index keeps the font it had, or stays empty, in which case MeasureText
    // throws for it.
    if (context_.IsLost())
    {
      return;
    }

    FontRenderer renderer;
    renderer.LoadFont(fontBytes, fontSize);
    GlyphBitmapSet bitmaps;
    bitmaps.LoadCharacterSet(renderer, encoding);

    // Completed before it enters the map, so a failure while loading leaves the former font and
    // the scene as they were.
    std::unique_ptr<Font> font(new Font);
    font->alphabet.reset(new GlyphTextureAlphabet(bitmaps.GetAlphabet()));
    font->texture.reset(new OpenGLTexture(context_));
    font->texture->Load(font->alphabet->GetTexture(), false);

    // The text renderers of the old font refer to it: they go with it.
    ResetScene();
    // Assigning destroys the former font at this index, so it must follow the reset.
    fonts_[index] = std::move(font);
  }

  TextBoundingBox OpenGLCompositor::MeasureText(unsigned int index, const std::string& utf8) const
  {
    const auto found = fonts_.find(index);
    if (found == fonts_.end())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                      "No such font: " + std::to_string(index), false);
    }
    // Measuring reads only the CPU-side alphabet, so it needs no current context.
    return TextBoundingBox(found->second->alphabet->GetAlphabet(), utf8);
  }
} // namespace VelkoraKrale
