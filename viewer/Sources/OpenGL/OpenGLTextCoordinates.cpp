// Glyph quads of a text.
#include "OpenGL/OpenGLTextCoordinates.h"

#include "Fonts/TextBoundingBox.h"

#include "Core/VelkoraAssert.h"

namespace VelkoraKrale
{
  namespace
  {
    // Two triangles over the rectangle (x1, y1) - (x2, y2).
    void AppendQuad(std::vector<float>& target, float x1, float y1, float x2, float y2)
    {
      // Turns a text into two parallel lists of triangle corners, one in pixels and one in texture
      // coordinates. The constructor measures the text and lets the layout call Visit for its
      // glyphs. Both lists go through this corner order, 6 vertices or 12 floats per glyph, so
      // equal indices belong together.
      target.insert(target.end(), {x1, y1, x1, y2, x2, y1, x2, y1, x1, y2, x2, y2});
    }
  } // namespace

  OpenGLTextCoordinates::OpenGLTextCoordinates(const GlyphTextureAlphabet& alphabet,
                                               const std::string& utf8)
      : textureWidth_(static_cast<float>(alphabet.GetTextureWidth())),
        textureHeight_(static_cast<float>(alphabet.GetTextureHeight()))
  {
    // Visit divides by both sizes.
    VELKORA_ASSERT(alphabet.GetTextureWidth() > 0 && alphabet.GetTextureHeight() > 0);

    const TextBoundingBox box(alphabet.GetAlphabet(), utf8);
    // The box must be known before Layout runs, as Visit subtracts left_ and top_.
    left_ = box.GetLeft();
    top_ = box.GetTop();
    width_ = box.GetWidth();
    height_ = box.GetHeight();
    alphabet.GetAlphabet().Layout(*this, utf8);
  }

  void OpenGLTextCoordinates::Visit(uint32_t unicode, int x, int y, unsigned int width,
                                    unsigned int height, const Velkora::IDynamicObject* payload)
  {
    if (width == 0 || height == 0)
    {
      return; // A space: nothing to draw
    }

    const GlyphTextureAlphabet::TextureLocation* location =
        dynamic_cast<const GlyphTextureAlphabet::TextureLocation*>(payload);
    VELKORA_ASSERT(location != nullptr);

    // Moves the text's box to the origin: with left_ at -2, a glyph at x = 3 starts at 5.
    const float left = static_cast<float>(x - left_);
    const float top = static_cast<float>(y - top_);
    AppendQuad(renderingCoords_, left, top, left + static_cast<float>(width),
               top + static_cast<float>(height));

    const float tx = static_cast<float>(location->GetX());
    const float ty = static_cast<float>(location->GetY());
    // Scales texels to the range 0 to 1: a glyph 16 wide at x = 64 in a texture 256 wide spans
    // 0.25 to 0.3125.
    AppendQuad(textureCoords_, tx / textureWidth_, ty / textureHeight_,
               (tx + static_cast<float>(width)) / textureWidth_,
               (ty + static_cast<float>(height)) / textureHeight_);
  }
} // namespace VelkoraKrale
