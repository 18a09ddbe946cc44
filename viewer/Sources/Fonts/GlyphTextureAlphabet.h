// The glyphs of a bitmap set packed into one RGBA texture, so that a whole text is drawn with one
// draw call: the glyph metrics again, each with its cell in the texture as payload.
#pragma once

#include "Fonts/GlyphAlphabet.h"

#include "Images/Image.h"

#include <memory>

namespace VelkoraKrale
{
  class GlyphTextureAlphabet
  {
  public:
    // The payload of the glyphs of GetAlphabet(): the top-left corner of the glyph's cell.
    class TextureLocation : public Velkora::IDynamicObject
    {
    private:
      unsigned int x_;
      unsigned int y_;

    public:
      TextureLocation(unsigned int x, unsigned int y) : x_(x), y_(y) {}

      unsigned int GetX() const { return x_; }

      unsigned int GetY() const { return y_; }
    };

  private:
    std::unique_ptr<Velkora::Image> texture_;
    GlyphAlphabet alphabet_;

  public:
    // `bitmaps` holds glyphs whose payloads are Grayscale8 DynamicBitmap: a glyph without payload
    // is ErrorCode_BadSequenceOfCalls, another payload ErrorCode_InternalError. The glyphs fill
    // cells of the largest glyph's size, round(sqrt(n)) to a row, in increasing code point; each
    // coverage value v becomes the texel (0, 0, 0, v).
    explicit GlyphTextureAlphabet(const GlyphAlphabet& bitmaps);

    // RGBA32, minimal pitch.
    const Velkora::ImageAccessor& GetTexture() const { return *texture_; }

    unsigned int GetTextureWidth() const { return texture_->GetWidth(); }

    unsigned int GetTextureHeight() const { return texture_->GetHeight(); }

    const GlyphAlphabet& GetAlphabet() const { return alphabet_; }
  };
} // namespace VelkoraKrale
