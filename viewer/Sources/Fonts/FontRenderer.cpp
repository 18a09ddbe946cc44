// FreeType behind the font renderer.
#include "Fonts/FontRenderer.h"

#include "Fonts/DynamicBitmap.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace VelkoraKrale
{
  namespace
  {
    // Loads one font face into FreeType and turns code points into glyphs that own their pixels.
    // LoadFont() has to come before Render(), which draws from the current face at the size set
    // there. FreeType calls that return an error go through Check(), which makes a log line and an
    // exception of it. The library, the face and the font bytes are kept together in PImpl,
    // because their lifetimes depend on one another.
    const char* GetFreeTypeErrorText(FT_Error error)
    {
      // FreeType returns null here when it was built without its error texts, and a null string
      // must not reach the log stream.
      const char* text = FT_Error_String(error);
      return text == nullptr ? "(Unknown error)" : text;
    }

    void Check(FT_Error error)
    {
      if (error != 0)
      {
        LOG(ERROR) << "Error in FreeType: " << GetFreeTypeErrorText(error);
        throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
      }
    }
  } // namespace

  struct FontRenderer::PImpl
  {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string fontBytes; // FreeType reads the face from these bytes as long as it lives

    void ReleaseFace()
    {
      if (face != nullptr)
      {
        FT_Done_Face(face);
        face = nullptr;
      }
    }

    ~PImpl()
    {
      // The face goes first: FT_Done_FreeType() also destroys the faces of its library, so
      // releasing one afterwards would touch freed memory.
      ReleaseFace();
      if (library != nullptr)
      {
        FT_Done_FreeType(library);
      }
    }
  };

  FontRenderer::FontRenderer() : pimpl_(new PImpl)
  {
    Check(FT_Init_FreeType(&pimpl_->library));
  }

  FontRenderer::~FontRenderer() {}

  void FontRenderer::LoadFont(const std::string& fontBytes, unsigned int fontSize)
  {
    // Released before the bytes change, since the old face still points into them.
    pimpl_->ReleaseFace();
    pimpl_->fontBytes = fontBytes;
    Check(FT_New_Memory_Face(pimpl_->library,
                             reinterpret_cast<const FT_Byte*>(pimpl_->fontBytes.data()),
                             static_cast<FT_Long>(pimpl_->fontBytes.size()), 0, &pimpl_->face));

    // In 1/64 points at 72 dpi: `fontSize` pixels.
    const FT_F26Dot6 size = std::max<FT_F26Dot6>(64, static_cast<FT_F26Dot6>(fontSize) * 64);
    // For example, a `fontSize` of 16 gives 1024, and 0 is raised to 64, one pixel.
    Check(FT_Set_Char_Size(pimpl_->face, size, size, 72, 72));
  }

  Glyph* FontRenderer::Render(uint32_t unicode)
  {
    if (pimpl_->face == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls,
                                      "First call LoadFont()", false);
    }

    // A code point the font lacks is no error: FreeType renders the font's missing-glyph shape.
    // The slot is overwritten by the next load, so its bitmap has to be copied before this method
    // returns.
    Check(FT_Load_Char(pimpl_->face, unicode, FT_LOAD_RENDER));
    const FT_GlyphSlot slot = pimpl_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The copy takes one byte of coverage per pixel and rows from top to bottom, so other pixel
    // modes and bottom-up bitmaps (negative pitch) are refused.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256 || bitmap.pitch < 0)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
    }

    // A view of FreeType's rows (the pitch may be padded), copied by DynamicBitmap.
    Velkora::ImageAccessor view;
    if (bitmap.rows > 0 && bitmap.width > 0)
    {
      view.AssignReadOnly(Velkora::PixelFormat_Grayscale8, bitmap.width, bitmap.rows,
                          static_cast<unsigned int>(bitmap.pitch), bitmap.buffer);
    }
    else
    {
      view.AssignEmpty(Velkora::PixelFormat_Grayscale8);
    }

    std::unique_ptr<Velkora::IDynamicObject> payload(new DynamicBitmap(view));
    // FreeType measures bitmap_top upwards from the baseline while y grows downwards here, hence
    // the minus: 12 becomes -12. The advances are in 1/64 pixel, so 640 becomes 10.
    const Glyph metrics(bitmap.width, bitmap.rows, slot->bitmap_left, -slot->bitmap_top,
                        static_cast<int>(slot->advance.x / 64),
                        static_cast<unsigned int>(slot->metrics.vertAdvance / 64));
    return new Glyph(metrics, payload.release());
  }
} // namespace VelkoraKrale
