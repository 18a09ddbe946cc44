// The glyphs of a font by Unicode code point, and the layout of a text with them.
#pragma once

#include "Fonts/Glyph.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace VelkoraKrale
{
  class GlyphAlphabet
  {
  public:
    class IGlyphVisitor
    {
    public:
      virtual ~IGlyphVisitor() {}

      virtual void Visit(uint32_t unicode, const Glyph& glyph) = 0;
    };

    class ITextVisitor
    {
    public:
      virtual ~ITextVisitor() {}

      // The glyph's bitmap has its top-left corner at (x, y), relative to the text's first pen
      // position; `payload` is the glyph's, or null.
      virtual void Visit(uint32_t unicode, int x, int y, unsigned int width, unsigned int height,
                         const Velkora::IDynamicObject* payload) = 0;
    };

  private:
    std::map<uint32_t, std::unique_ptr<Glyph>> content_;
    unsigned int lineHeight_; // The largest of the glyphs'

  public:
    GlyphAlphabet() : lineHeight_(0) {}

    // Takes ownership; replaces any glyph of the same code point. Null: ErrorCode_NullPointer.
    void Register(uint32_t unicode, Glyph* glyph);

    size_t GetSize() const { return content_.size(); }

    unsigned int GetLineHeight() const { return lineHeight_; }

    // In increasing code point.
    void Apply(IGlyphVisitor& visitor) const;

    // Walks `utf8` from the pen position (0, 0): a line feed starts a new line one line height
    // lower, a carriage return is skipped, a character without glyph is skipped without moving
    // the pen. ErrorCode_BadFileFormat for text that is not UTF-8.
    void Layout(ITextVisitor& visitor, const std::string& utf8) const;
  };
} // namespace VelkoraKrale
