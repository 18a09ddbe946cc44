// Rasterises the glyphs of one TrueType font, held in memory, with FreeType.
#pragma once

#include "Fonts/Glyph.h"

#include <memory>
#include <string>

namespace VelkoraKrale
{
  class FontRenderer
  {
  private:
    struct PImpl; // FreeType's types stay out of this header
    std::unique_ptr<PImpl> pimpl_;

  public:
    FontRenderer();

    ~FontRenderer();

    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    // `fontSize` in pixels. The bytes are copied and kept while the face lives. FreeType's
    // failures log "Error in FreeType: ..." and raise ErrorCode_InternalError.
    void LoadFont(const std::string& fontBytes, unsigned int fontSize);

    // The glyph of `unicode` with a Grayscale8 coverage bitmap (a DynamicBitmap) as payload,
    // owned by the caller. ErrorCode_BadSequenceOfCalls before LoadFont().
    Glyph* Render(uint32_t unicode);
  };
} // namespace VelkoraKrale
