// Rendering of text layers.
#include "OpenGL/OpenGLTextRenderer.h"

namespace VelkoraKrale
{
  OpenGLTextRenderer::OpenGLTextRenderer(IOpenGLContext& context, OpenGLTextProgram& program,
                                         const GlyphTextureAlphabet& alphabet,
                                         OpenGLTexture& texture, const TextSceneLayer& layer)
      : context_(context), program_(program), alphabet_(alphabet), texture_(texture)
  {
    // Render() dereferences data_ without a check, so the first Update() has to happen here.
    Update(layer);
  }

  void OpenGLTextRenderer::Render(const AffineTransform2D& transform, unsigned int canvasWidth,
                                  unsigned int canvasHeight)
  {
    double x = x_;
    double y = y_;
    // Only the anchor point goes through the scene transform. The glyphs are then placed by a pure
    // translation, so the text keeps its size in pixels and stays upright whatever the zoom or
    // rotation.
    transform.Apply(x, y);

    const OpenGLTextCoordinates& coordinates = data_->GetCoordinates();
    double dx, dy;
    TextSceneLayer::ComputeAnchorTranslation(dx, dy, anchor_, coordinates.GetTextWidth(),
                                             coordinates.GetTextHeight(), border_);

    program_.Apply(texture_, *data_, AffineTransform2D::Translation(x + dx, y + dy), canvasWidth,
                   canvasHeight);
  }

  void OpenGLTextRenderer::Update(const ISceneLayer& layer)
  {
    const TextSceneLayer& text = dynamic_cast<const TextSceneLayer&>(layer);
    // The new buffers are built before reset() releases the old ones. If the cast or this
    // construction throws, the previous text, position and anchor all stay in place.
    data_.reset(new OpenGLTextProgram::Data(context_, alphabet_, text.GetText(), text.GetRed(),
                                            text.GetGreen(), text.GetBlue()));
    x_ = text.GetX();
    y_ = text.GetY();
    anchor_ = text.GetAnchor();
    border_ = text.GetBorder();
  }
} // namespace VelkoraKrale
