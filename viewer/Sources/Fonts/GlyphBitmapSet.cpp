// Rendering a code page.
#include "Fonts/GlyphBitmapSet.h"

#include "Toolbox/Toolbox.h"

namespace VelkoraKrale
{
  // Fills the alphabet from a code page: each byte is decoded to UTF-8, then to a code point,
  // which is rendered and registered; a byte that decodes to nothing is left out.
  void GlyphBitmapSet::LoadCharacterSet(FontRenderer& renderer, Velkora::Encoding encoding)
  {
    for (unsigned int i = 0; i < 256; i++)
    {
      const std::string utf8 =
          Velkora::Toolbox::ConvertToUtf8(std::string(1, static_cast<char>(i)), encoding, false);
      if (!utf8.empty())
      {
        uint32_t unicode;
        size_t length;
        Velkora::Toolbox::Utf8ToUnicodeCharacter(unicode, length, utf8, 0);
        AddUnicodeCharacter(renderer, unicode);
      }
    }
  }

  void GlyphBitmapSet::AddUnicodeCharacter(FontRenderer& renderer, uint32_t unicode)
  {
    // The alphabet takes ownership of the new glyph, so nothing is freed here.
    alphabet_.Register(unicode, renderer.Render(unicode));
  }
} // namespace VelkoraKrale
