// Glyph registry and text layout.
#include "Fonts/GlyphAlphabet.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

#include <algorithm>

namespace VelkoraKrale
{
  // Keeps glyphs in a map ordered by code point and walks a text with them, handing each glyph's
  // position to a visitor. Glyphs have to be registered before a layout, because the line height
  // is gathered as they come in. Layout() only moves a pen; what is done with the positions is up
  // to the visitor.
  void GlyphAlphabet::Register(uint32_t unicode, Glyph* glyph)
  {
    if (glyph == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
    lineHeight_ = std::max(lineHeight_, glyph->GetLineHeight());
    content_[unicode].reset(glyph);
  }

  void GlyphAlphabet::Apply(IGlyphVisitor& visitor) const
  {
    for (const auto& item : content_)
    {
      visitor.Visit(item.first, *item.second);
    }
  }

  void GlyphAlphabet::Layout(ITextVisitor& visitor, const std::string& utf8) const
  {
    int x = 0;
    int y = 0;
    size_t position = 0;
    while (position < utf8.size())
    {
      // Testing single bytes is enough: in UTF-8 these two values do not occur inside a longer
      // character.
      if (utf8[position] == '\n')
      {
        x = 0;
        y += static_cast<int>(lineHeight_);
        position++;
      }
      else if (utf8[position] == '\r')
      {
        position++;
      }
      else
      {
        uint32_t unicode;
        size_t length;
        Velkora::Toolbox::Utf8ToUnicodeCharacter(unicode, length, utf8, position);
        position += length;

        const auto found = content_.find(unicode);
        if (found != content_.end())
        {
          const Glyph& glyph = *found->second;
          // With the pen at 20, a left offset of 1 and an advance of 9, the bitmap goes to 21 and
          // the pen to 29, whatever the bitmap's width.
          visitor.Visit(unicode, x + glyph.GetOffsetLeft(), y + glyph.GetOffsetTop(),
                        glyph.GetWidth(), glyph.GetHeight(),
                        glyph.HasPayload() ? &glyph.GetPayload() : nullptr);
          x += glyph.GetAdvanceX();
        }
      }
    }
  }
} // namespace VelkoraKrale
