// Packing glyph bitmaps into one texture.
#include "Fonts/GlyphTextureAlphabet.h"

#include "Fonts/DynamicBitmap.h"

#include "Core/VelkoraAssert.h"
#include "Images/ImageProcessing.h"

#include <algorithm>
#include <cmath>

namespace VelkoraKrale
{
  namespace
  {
    // Packs separate glyph bitmaps into one texture, laid out as a grid of equal cells. The set is
    // walked twice: the first pass finds the largest width and height, which fix the cell size and
    // so the texture size, and the second copies each bitmap into its cell. The second pass also
    // registers the same metrics in the new alphabet, with the cell's corner as payload. The
    // texture is allocated and cleared between the two.
    class SizeVisitor : public GlyphAlphabet::IGlyphVisitor
    {
    public:
      unsigned int maxWidth = 0;
      unsigned int maxHeight = 0;

      void Visit(uint32_t, const Glyph& glyph) override
      {
        // Width and height are tracked apart, so glyphs of 10 x 4 and 3 x 12 give a cell of 10 x
        // 12.
        maxWidth = std::max(maxWidth, glyph.GetWidth());
        maxHeight = std::max(maxHeight, glyph.GetHeight());
      }
    };

    // Keeps references to the texture and the target alphabet, so both must outlive it. index_
    // counts the glyphs placed so far and alone selects the next cell.
    class PackingVisitor : public GlyphAlphabet::IGlyphVisitor
    {
    private:
      Velkora::ImageAccessor& texture_;
      GlyphAlphabet& target_;
      unsigned int cellWidth_;
      unsigned int cellHeight_;
      unsigned int columns_;
      unsigned int rows_;
      unsigned int index_;

    public:
      PackingVisitor(Velkora::ImageAccessor& texture, GlyphAlphabet& target, unsigned int cellWidth,
                     unsigned int cellHeight, unsigned int columns, unsigned int rows)
          : texture_(texture), target_(target), cellWidth_(cellWidth), cellHeight_(cellHeight),
            columns_(columns), rows_(rows), index_(0)
      {
      }

      void Visit(uint32_t unicode, const Glyph& glyph) override
      {
        if (!glyph.HasPayload())
        {
          throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
        }
        const DynamicBitmap* payload = dynamic_cast<const DynamicBitmap*>(&glyph.GetPayload());
        VELKORA_ASSERT(payload != nullptr &&
                       payload->GetBitmap().GetFormat() == Velkora::PixelFormat_Grayscale8);
        const Velkora::ImageAccessor& bitmap = payload->GetBitmap();

        // Cells fill row by row: with 3 columns, index 7 goes to column 1 of row 2.
        const unsigned int column = index_ % columns_;
        const unsigned int row = index_ / columns_;
        VELKORA_ASSERT(row < rows_ && bitmap.GetWidth() <= cellWidth_ &&
                       bitmap.GetHeight() <= cellHeight_);
        const unsigned int x = column * cellWidth_;
        const unsigned int y = row * cellHeight_;

        for (unsigned int j = 0; j < bitmap.GetHeight(); j++)
        {
          const uint8_t* in = static_cast<const uint8_t*>(bitmap.GetConstRow(j));
          // A texel is four bytes, so a cell at x = 20 starts 80 bytes into the row.
          uint8_t* out = static_cast<uint8_t*>(texture_.GetRow(y + j)) + 4 * x;
          for (unsigned int i = 0; i < bitmap.GetWidth(); i++, out += 4)
          {
            // Only alpha is written. The colour bytes, and the part of the cell a smaller bitmap
            // does not cover, keep the zeros set before packing.
            out[3] = in[i];
          }
        }

        target_.Register(unicode,
                         new Glyph(glyph, new GlyphTextureAlphabet::TextureLocation(x, y)));
        index_++;
      }
    };
  } // namespace

  GlyphTextureAlphabet::GlyphTextureAlphabet(const GlyphAlphabet& bitmaps)
  {
    SizeVisitor size;
    bitmaps.Apply(size);

    const unsigned int count = static_cast<unsigned int>(bitmaps.GetSize());
    // The grid is nearly square: 10 glyphs give 3 columns (the root is 3.16) and, rounding up, 4
    // rows. The minimum of 1 avoids a division by zero for an empty set, which gets 0 rows.
    const unsigned int columns =
        std::max(1u, static_cast<unsigned int>(std::lround(std::sqrt(static_cast<double>(count)))));
    const unsigned int rows = (count + columns - 1) / columns;

    texture_.reset(new Velkora::Image(Velkora::PixelFormat_RGBA32, columns * size.maxWidth,
                                      rows * size.maxHeight));
    // An empty set, or one of blank glyphs only, gives a texture without pixels, and there is
    // nothing to clear.
    if (texture_->GetWidth() > 0 && texture_->GetHeight() > 0)
    {
      Velkora::SetImageColor(*texture_, 0, 0, 0, 0);
    }

    PackingVisitor packing(*texture_, alphabet_, size.maxWidth, size.maxHeight, columns, rows);
    bitmaps.Apply(packing);
  }
} // namespace VelkoraKrale
