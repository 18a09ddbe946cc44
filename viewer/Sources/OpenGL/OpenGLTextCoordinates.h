// The quads of one text over a glyph texture: two triangles per glyph in text pixels (origin at
// the text's top-left corner), with their texture coordinates.
#pragma once

#include "Fonts/GlyphTextureAlphabet.h"

#include <string>
#include <vector>

namespace VelkoraKrale
{
  class OpenGLTextCoordinates : protected GlyphAlphabet::ITextVisitor
  {
  private:
    int left_;
    int top_;
    float textureWidth_;
    float textureHeight_;
    unsigned int width_;
    unsigned int height_;
    std::vector<float> renderingCoords_; // 12 per glyph: 6 vertices of x, y
    std::vector<float> textureCoords_;   // 12 per glyph

  protected:
    virtual void Visit(uint32_t unicode, int x, int y, unsigned int width, unsigned int height,
                       const Velkora::IDynamicObject* payload) override;

  public:
    // ErrorCode_InternalError for an alphabet with an empty texture.
    OpenGLTextCoordinates(const GlyphTextureAlphabet& alphabet, const std::string& utf8);

    // The text's size in pixels.
    unsigned int GetTextWidth() const { return width_; }

    unsigned int GetTextHeight() const { return height_; }

    const std::vector<float>& GetRenderingCoords() const { return renderingCoords_; }

    const std::vector<float>& GetTextureCoords() const { return textureCoords_; }

    bool IsEmpty() const { return renderingCoords_.empty(); }
  };
} // namespace VelkoraKrale
