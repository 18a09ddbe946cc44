// The rendered glyphs of a font for every character of a one-byte code page, each with its
// coverage bitmap.
#pragma once

#include "Fonts/FontRenderer.h"
#include "Fonts/GlyphAlphabet.h"

#include "Core/Enumerations.h"

namespace VelkoraKrale
{
  class GlyphBitmapSet
  {
  private:
    GlyphAlphabet alphabet_;

  public:
    // Renders the glyph of each of the 256 bytes of `encoding` that decode to a character.
    void LoadCharacterSet(FontRenderer& renderer, Velkora::Encoding encoding);

    // Renders and registers one character.
    void AddUnicodeCharacter(FontRenderer& renderer, uint32_t unicode);

    // Its glyphs' payloads are DynamicBitmap.
    const GlyphAlphabet& GetAlphabet() const { return alphabet_; }
  };
} // namespace VelkoraKrale
