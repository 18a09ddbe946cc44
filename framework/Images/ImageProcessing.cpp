// Pixel-level operations on image views.
#include "Images/ImageProcessing.h"

#include "Core/VelkoraException.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace Velkora
{
  namespace
  {
    // Samples are read and written through memcpy: rows need not be aligned for their sample
    // type (a PAM image decoded in place starts wherever its header ended), and the compilers
    // still turn these loops into plain (vector) loads and stores, provided that they are
    // inlined, which size-optimised builds (the WebAssembly module) would otherwise not do.
    template <typename T>
    inline __attribute__((always_inline)) T Load(const uint8_t* p)
    {
      // Copying into a local also respects the aliasing rules, which reading through a cast
      // pointer would break.
      T value;
      memcpy(&value, p, sizeof(T));
      return value;
    }

    // The counterpart of Load; T is named by the callers so that the number of bytes written can't
    // change with the type of an expression.
    template <typename T>
    inline __attribute__((always_inline)) void Store(uint8_t* p, T value)
    {
      memcpy(p, &value, sizeof(T));
    }

    // Only width and height are compared; pitches may differ, since rows are addressed separately
    // in each image. The loops below take their bounds from one image, so without this check they
    // could run past the other.
    void CheckSameSize(const ImageAccessor& target, const ImageAccessor& source)
    {
      if (target.GetWidth() != source.GetWidth() || target.GetHeight() != source.GetHeight())
      {
        throw VelkoraException(ErrorCode_IncompatibleImageSize);
      }
    }

    // `operation(targetPixel, sourcePixel)` for every pixel; the pixel sizes are compile-time
    // constants so that the inner loop can be unrolled and vectorised.
    template <unsigned int TargetBytes, unsigned int SourceBytes, typename Operation>
    void ForEachPixelPair(ImageAccessor& target, const ImageAccessor& source, Operation operation)
    {
      // The bounds come from the source alone: callers must have checked that the target has the
      // same size.
      const unsigned int width = source.GetWidth();
      const unsigned int height = source.GetHeight();
      for (unsigned int y = 0; y < height; y++)
      {
        // GetRow raises ErrorCode_ReadOnly for a read-only target before its first pixel is
        // touched. With no rows it isn't called, so an image of height 0 raises nothing.
        uint8_t* t = static_cast<uint8_t*>(target.GetRow(y));
        const uint8_t* s = static_cast<const uint8_t*>(source.GetConstRow(y));
        for (unsigned int x = 0; x < width; x++)
        {
          // Offsets stay within width x pixel size, so the padding at the end of a row is neither
          // read nor written.
          operation(t + static_cast<size_t>(x) * TargetBytes,
                    s + static_cast<size_t>(x) * SourceBytes);
        }
      }
    }

    // The in-place variant: `operation` gets the address of each pixel and may both read and write
    // it. GetRow refuses a read-only image at its first row, before a change is made.
    template <unsigned int Bytes, typename Operation>
    void ForEachPixel(ImageAccessor& image, Operation operation)
    {
      const unsigned int width = image.GetWidth();
      const unsigned int height = image.GetHeight();
      for (unsigned int y = 0; y < height; y++)
      {
        uint8_t* p = static_cast<uint8_t*>(image.GetRow(y));
        for (unsigned int x = 0; x < width; x++)
        {
          operation(p + static_cast<size_t>(x) * Bytes);
        }
      }
    }

    // One gray sample of type S becomes one of type T through `rule`.
    template <typename T, typename S, typename Rule>
    void ConvertGrayscale(ImageAccessor& target, const ImageAccessor& source, Rule rule)
    {
      // The sample sizes serve as pixel strides, so this fits only formats with one sample per
      // pixel.
      ForEachPixelPair<sizeof(T), sizeof(S)>(
          target, source, [rule](uint8_t* t, const uint8_t* s) { Store<T>(t, rule(Load<S>(s))); });
    }

    // Takes an int so that signed 16-bit samples arrive unchanged: -5 gives 0, 300 gives 255.
    uint8_t ClampToByte(int v)
    {
      return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }

    // Round half up with clamping to [0, maxValue]; NaN gives 0. In double precision, so that a
    // float just below a half (0.49999997) is not pushed over it by the addition.
    template <typename T>
    T RoundFloat(float v, double maxValue)
    {
      // 2.5 becomes 3.0 and gives 3; 2.4 becomes 2.9 and is cut to 2 by the final cast.
      const double w = static_cast<double>(v) + 0.5;
      // Written as a negation because every comparison with NaN is false; `w < 0` would let NaN
      // through to the cast.
      if (!(w >= 0)) // Negative or NaN
      {
        return 0;
      }
      // Limited before the cast, as converting a float that doesn't fit the integer type is
      // undefined. 254.7 becomes 255.2 and gives 255; infinity ends here too.
      if (w > maxValue)
      {
        return static_cast<T>(maxValue);
      }
      return static_cast<T>(w);
    }

    // Clamps instead of keeping the low byte: 256 gives 255, where a bare cast would wrap it to 0.
    uint8_t SaturateToByte(uint16_t v)
    {
      return static_cast<uint8_t>(v > 255 ? 255 : v);
    }

    // The gray level of colours: bytes R, G and B of each source pixel give one sample of type T.
    template <typename T, unsigned int SourceBytes, unsigned int R, unsigned int G, unsigned int B>
    void ConvertToLuminance(ImageAccessor& target, const ImageAccessor& source)
    {
      // R, G and B are byte offsets within a source pixel, so one template serves both colour
      // orders: 0, 1, 2 for RGB and 2, 1, 0 for BGRA. A fourth byte is skipped by the stride and
      // has no influence.
      ForEachPixelPair<sizeof(T), SourceBytes>(
          target, source,
          [](uint8_t* t, const uint8_t* s)
          { Store<T>(t, static_cast<T>(GetLuminance(s[R], s[G], s[B]))); });
    }

    // For ReorderColours: the source has no alpha, the target's is 255.
    const unsigned int kOpaque = 0xFFFFFFFFu;

    // Colour layouts rearranged: the target's first three bytes are the source's bytes First,
    // Second and Third; a 4-byte target takes the source's byte Alpha as its fourth, or 255.
    template <unsigned int TargetBytes, unsigned int SourceBytes, unsigned int First,
              unsigned int Second, unsigned int Third, unsigned int Alpha>
    void ReorderColours(ImageAccessor& target, const ImageAccessor& source)
    {
      static_assert(TargetBytes == 3 || TargetBytes == 4, "a colour target");
      // Refuses at compile time an alpha offset that would be silently ignored.
      static_assert(TargetBytes == 4 || Alpha == kOpaque, "no alpha in a 3-byte target");
      ForEachPixelPair<TargetBytes, SourceBytes>(target, source,
                                                 [](uint8_t* t, const uint8_t* s)
                                                 {
                                                   t[0] = s[First];
                                                   t[1] = s[Second];
                                                   t[2] = s[Third];
                                                   // In a 3-byte target, t[3] is the first byte of the
                                                   // next pixel, or lies beyond the row for the last
                                                   // one. The condition is a compile-time constant and
                                                   // costs nothing per pixel.
                                                   if (TargetBytes == 4)
                                                   {
                                                     // kOpaque is a marker and not an offset: s[Alpha] is
                                                     // evaluated only when Alpha is a real byte index.
                                                     t[3] = (Alpha == kOpaque ? 255 : s[Alpha]);
                                                   }
                                                 });
    }

    // A gray sample of type S, made a byte by `rule`, on the three colour bytes of the target;
    // a 4-byte target is opaque.
    template <unsigned int TargetBytes, typename S, typename Rule>
    void SpreadGray(ImageAccessor& target, const ImageAccessor& source, Rule rule)
    {
      static_assert(TargetBytes == 3 || TargetBytes == 4, "a colour target");
      ForEachPixelPair<TargetBytes, sizeof(S)>(target, source,
                                               [rule](uint8_t* t, const uint8_t* s)
                                               {
                                                 // `rule` must return a byte. Equal values in the
                                                 // three colour bytes make the result the same for
                                                 // RGB and BGR orders.
                                                 t[0] = t[1] = t[2] = rule(Load<S>(s));
                                                 if (TargetBytes == 4)
                                                 {
                                                   t[3] = 255;
                                                 }
                                               });
    }

    // The (target, source) pair of formats as one number, for a switch over the pairs.
    constexpr unsigned int Pair(PixelFormat target, PixelFormat source)
    {
      // The target is in the upper bits and the source in the low 8, so 2 and 3 give 0x0203 while
      // 3 and 2 give 0x0302. Source values must stay below 256 to keep pairs distinct. It is
      // constexpr so that it can be used in case labels, where a pair listed twice fails to
      // compile.
      return (static_cast<unsigned int>(target) << 8) | static_cast<unsigned int>(source);
    }

    // Every pair of different formats that has a rule; false for the others.
    bool ConvertPixels(ImageAccessor& target, const ImageAccessor& source)
    {
      switch (Pair(target.GetFormat(), source.GetFormat()))
      {
      // Gray levels widened, clamped or rounded.
      case Pair(PixelFormat_Grayscale16, PixelFormat_Grayscale8):
        // Widening keeps the value and doesn't stretch the range: 255 stays 255.
        ConvertGrayscale<uint16_t, uint8_t>(target, source, [](uint8_t v) { return uint16_t(v); });
        return true;
      case Pair(PixelFormat_SignedGrayscale16, PixelFormat_Grayscale8):
        ConvertGrayscale<int16_t, uint8_t>(target, source, [](uint8_t v) { return int16_t(v); });
        return true;
      case Pair(PixelFormat_Grayscale8, PixelFormat_Grayscale16):
        // Levels above 255 become white instead of being rescaled: 256 and 4000 both give 255.
        ConvertGrayscale<uint8_t, uint16_t>(target, source,
                                            [](uint16_t v) { return SaturateToByte(v); });
        return true;
      case Pair(PixelFormat_SignedGrayscale16, PixelFormat_Grayscale16):
        // The upper half of the unsigned range doesn't fit: 40000 gives 32767, where a plain cast
        // would turn it negative.
        ConvertGrayscale<int16_t, uint16_t>(
            target, source, [](uint16_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v); });
        return true;
      case Pair(PixelFormat_Grayscale8, PixelFormat_SignedGrayscale16):
        ConvertGrayscale<uint8_t, int16_t>(target, source,
                                           [](int16_t v) { return ClampToByte(v); });
        return true;
      case Pair(PixelFormat_Grayscale16, PixelFormat_SignedGrayscale16):
        // Negative levels become 0; a plain cast would turn -1 into 65535.
        ConvertGrayscale<uint16_t, int16_t>(
            target, source, [](int16_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v); });
        return true;
      case Pair(PixelFormat_Grayscale8, PixelFormat_Float32):
        ConvertGrayscale<uint8_t, float>(target, source,
                                         [](float v) { return RoundFloat<uint8_t>(v, 255); });
        return true;
      case Pair(PixelFormat_Grayscale16, PixelFormat_Float32):
        ConvertGrayscale<uint16_t, float>(target, source,
                                          [](float v) { return RoundFloat<uint16_t>(v, 65535); });
        return true;

      // Gray levels as floats.
      case Pair(PixelFormat_Float32, PixelFormat_Grayscale8):
        ConvertGrayscale<float, uint8_t>(target, source, [](uint8_t v) { return float(v); });
        return true;
      case Pair(PixelFormat_Float32, PixelFormat_Grayscale16):
        ConvertGrayscale<float, uint16_t>(target, source, [](uint16_t v) { return float(v); });
        return true;
      case Pair(PixelFormat_Float32, PixelFormat_Grayscale32):
        // A float has 24 significant bits, so large values are rounded: 16777217 becomes 16777216.
        // The 8-bit and 16-bit sources convert exactly.
        ConvertGrayscale<float, uint32_t>(target, source, [](uint32_t v) { return float(v); });
        return true;
      case Pair(PixelFormat_Float32, PixelFormat_SignedGrayscale16):
        ConvertGrayscale<float, int16_t>(target, source, [](int16_t v) { return float(v); });
        return true;

      // Colours to their luminance.
      case Pair(PixelFormat_Grayscale8, PixelFormat_RGB24):
        ConvertToLuminance<uint8_t, 3, 0, 1, 2>(target, source);
        return true;
      case Pair(PixelFormat_Grayscale16, PixelFormat_RGB24):
        ConvertToLuminance<uint16_t, 3, 0, 1, 2>(target, source);
        return true;
      case Pair(PixelFormat_SignedGrayscale16, PixelFormat_RGB24):
        ConvertToLuminance<int16_t, 3, 0, 1, 2>(target, source);
        return true;
      case Pair(PixelFormat_Grayscale8, PixelFormat_RGBA32):
        ConvertToLuminance<uint8_t, 4, 0, 1, 2>(target, source);
        return true;
      case Pair(PixelFormat_Grayscale8, PixelFormat_BGRA32):
        // Red is at offset 2 and blue at 0 in this layout, hence the reversed indices.
        ConvertToLuminance<uint8_t, 4, 2, 1, 0>(target, source);
        return true;

      // Colour layouts rearranged.
      case Pair(PixelFormat_RGB24, PixelFormat_RGBA32):
        // Alpha is dropped, not blended into the colours.
        ReorderColours<3, 4, 0, 1, 2, kOpaque>(target, source);
        return true;
      case Pair(PixelFormat_RGB24, PixelFormat_BGRA32):
        ReorderColours<3, 4, 2, 1, 0, kOpaque>(target, source);
        return true;
      case Pair(PixelFormat_RGBA32, PixelFormat_RGB24):
        ReorderColours<4, 3, 0, 1, 2, kOpaque>(target, source);
        return true;
      case Pair(PixelFormat_BGRA32, PixelFormat_RGB24):
        ReorderColours<4, 3, 2, 1, 0, kOpaque>(target, source);
        return true;
      case Pair(PixelFormat_RGBA32, PixelFormat_BGRA32):
      case Pair(PixelFormat_BGRA32, PixelFormat_RGBA32):
        // Swapping bytes 0 and 2 is its own inverse, so one rearrangement serves both directions;
        // alpha stays at byte 3.
        ReorderColours<4, 4, 2, 1, 0, 3>(target, source);
        return true;
      case Pair(PixelFormat_RGB24, PixelFormat_RGB48):
        // Samples are little-endian: the most significant byte is the second one.
        ReorderColours<3, 6, 1, 3, 5, kOpaque>(target, source);
        return true;

      // Gray levels on every colour byte.
      case Pair(PixelFormat_RGB24, PixelFormat_Grayscale8):
        SpreadGray<3, uint8_t>(target, source, [](uint8_t v) { return v; });
        return true;
      case Pair(PixelFormat_RGBA32, PixelFormat_Grayscale8):
      case Pair(PixelFormat_BGRA32, PixelFormat_Grayscale8):
        // Both layouts share this case, since with equal colour bytes their order doesn't matter.
        SpreadGray<4, uint8_t>(target, source, [](uint8_t v) { return v; });
        return true;
      case Pair(PixelFormat_BGRA32, PixelFormat_Grayscale16):
        SpreadGray<4, uint16_t>(target, source, [](uint16_t v) { return SaturateToByte(v); });
        return true;
      case Pair(PixelFormat_BGRA32, PixelFormat_SignedGrayscale16):
        SpreadGray<4, int16_t>(target, source, [](int16_t v) { return ClampToByte(v); });
        return true;
      case Pair(PixelFormat_RGB24, PixelFormat_Float32):
        SpreadGray<3, float>(target, source, [](float v) { return RoundFloat<uint8_t>(v, 255); });
        return true;

      default:
        // No pixel has been written at this point, so the caller can report the failure with the
        // target intact.
        return false;
      }
    }

    // Every pixel gets the first Bytes bytes of `pixel`.
    template <unsigned int Bytes>
    void FillPixels(ImageAccessor& image, const std::array<uint8_t, 4>& pixel)
    {
      // The array always has 4 bytes, so Bytes may not exceed 4. It is captured by value, giving
      // each pixel the same source bytes.
      ForEachPixel<Bytes>(image, [pixel](uint8_t* p) { memcpy(p, pixel.data(), Bytes); });
    }

    template <typename T>
    void FillGrayscale(ImageAccessor& image, T value)
    {
      ForEachPixel<sizeof(T)>(image, [value](uint8_t* p) { Store<T>(p, value); });
    }

    // Clamping first keeps the values within the range where the rounding below is exact; a
    // NaN becomes 0.
    template <typename T, bool Round>
    void ScaleShiftIntegers(ImageAccessor& image, float offset, float scaling)
    {
      // Both limits are exactly representable as floats for the 8-bit and 16-bit types used here;
      // those of a 32-bit type would not be, nor would they fit the rounding below.
      const float low = static_cast<float>(std::numeric_limits<T>::min());
      const float high = static_cast<float>(std::numeric_limits<T>::max());
      ForEachPixel<sizeof(T)>(image,
                              [=](uint8_t* p)
                              {
                                // Computed in floating point, so an intermediate result beyond the
                                // range of T can't wrap around before it is clamped.
                                float w = static_cast<float>(Load<T>(p)) * scaling + offset;
                                // Only NaN differs from itself. It must be replaced before the
                                // clamps, whose comparisons would both be false and let it pass.
                                w = (w == w) ? w : 0.0f;
                                w = (w >= high) ? high : w;
                                w = (w <= low) ? low : w;
                                // Adding 1.5 x 2^23 rounds |w| < 2^22 to the nearest
                                // integer (ties to even), exactly, and leaves that integer in
                                // the low mantissa bits: no float-to-integer conversion,
                                // which WebAssembly guards with branches.
                                const float shifted = w + 12582912.0f;
                                int32_t bits;
                                // Copies the bits and not the value: the integer is read from the
                                // mantissa.
                                memcpy(&bits, &shifted, sizeof(bits));
                                // The constant is the bit pattern of 12582912.0f. Floats near it
                                // are 1 apart, so the difference of the patterns is the integer
                                // itself: 3 gives 0x4b400003 and so 3, and -2 gives 0x4b3ffffe and
                                // so -2.
                                int32_t i = bits - 0x4b400000;
                                // What the rounding took away: positive if it went down, negative
                                // if it went up. For 2.7, rounded to 3, it is about -0.3.
                                const float d = w - (shifted - 12582912.0f); // In [-0.5, 0.5]
                                // 2.5 was rounded to 2 with d = 0.5 and is corrected to 3; -2.5
                                // was rounded to -2 with d = -0.5 and becomes -3. 3.5 already went
                                // to 4, with d = -0.5 but w positive, and is left alone.
                                if (Round)
                                {
                                  // Ties away from zero instead of to even.
                                  i += static_cast<int32_t>((d == 0.5f) & (w > 0.0f)) -
                                       static_cast<int32_t>((d == -0.5f) & (w < 0.0f));
                                }
                                else
                                {
                                  // Gives the floor, not a cut towards zero: 2.7 was rounded to 3
                                  // and goes back to 2, and -2.3 was rounded to -2 and becomes -3.
                                  i -= static_cast<int32_t>(d < 0.0f);
                                }
                                // The cast can't overflow: w lies between two integers that fit T,
                                // and neither correction moves past them.
                                Store<T>(p, static_cast<T>(i));
                              });
    }

    // Turns the run-time flag into a template argument, so that the choice is made once per image
    // and not in the loop over the pixels.
    template <typename T>
    void ScaleShiftIntegers(ImageAccessor& image, float offset, float scaling, bool useRound)
    {
      if (useRound)
      {
        ScaleShiftIntegers<T, true>(image, offset, scaling);
      }
      else
      {
        ScaleShiftIntegers<T, false>(image, offset, scaling);
      }
    }
  } // namespace

  void CopyImage(ImageAccessor& target, const ImageAccessor& source)
  {
    CheckSameSize(target, source);
    if (target.GetFormat() != source.GetFormat())
    {
      throw VelkoraException(ErrorCode_IncompatibleImageFormat);
    }

    // Only the pixels of a row are copied, so the two pitches may differ and the target's padding
    // is kept.
    const size_t rowSize = static_cast<size_t>(source.GetWidth()) * source.GetBytesPerPixel();
    // An image without pixels may have a null buffer, which must not reach memcpy even for 0
    // bytes.
    if (rowSize == 0)
    {
      return;
    }
    for (unsigned int y = 0; y < source.GetHeight(); y++)
    {
      // memcpy requires that the rows don't overlap, so the two views must not share part of their
      // pixels.
      memcpy(target.GetRow(y), source.GetConstRow(y), rowSize);
    }
  }

  void ConvertImage(ImageAccessor& target, const ImageAccessor& source)
  {
    CheckSameSize(target, source);
    // ConvertPixels has no rule for equal formats, so this case must be taken out first.
    if (target.GetFormat() == source.GetFormat())
    {
      CopyImage(target, source);
      return;
    }

    // The format pair is examined even for an image of 0 pixels, so an unsupported conversion is
    // reported whatever the size.
    if (!ConvertPixels(target, source))
    {
      throw VelkoraException(ErrorCode_NotImplemented);
    }
  }

  void SetImageValue(ImageAccessor& image, int64_t value)
  {
    const PixelFormat format = image.GetFormat();
    // In these formats zero is a row of zero bytes, whatever the sample size, which allows the
    // memset below.
    const bool integerGrayscale =
        (format == PixelFormat_Grayscale8 || format == PixelFormat_Grayscale16 ||
         format == PixelFormat_SignedGrayscale16 || format == PixelFormat_Grayscale32 ||
         format == PixelFormat_Grayscale64);

    if (integerGrayscale && value == 0)
    {
      const size_t rowSize = static_cast<size_t>(image.GetWidth()) * image.GetBytesPerPixel();
      // The test of rowSize skips images of width 0, whose rows may be null.
      for (unsigned int y = 0; y < image.GetHeight() && rowSize != 0; y++)
      {
        memset(image.GetRow(y), 0, rowSize);
      }
      return;
    }

    switch (format)
    {
    case PixelFormat_Grayscale8:
      // The integer casts keep the low bits and don't clamp: 300 gives 44 in an 8-bit image.
      FillGrayscale<uint8_t>(image, static_cast<uint8_t>(value));
      break;
    case PixelFormat_Grayscale16:
      FillGrayscale<uint16_t>(image, static_cast<uint16_t>(value));
      break;
    case PixelFormat_SignedGrayscale16:
      // Going through the unsigned type keeps the low 16 bits, so both -1 and 65535 store the
      // pattern 0xFFFF, which reads back as -1.
      FillGrayscale<int16_t>(image, static_cast<int16_t>(static_cast<uint16_t>(value)));
      break;
    case PixelFormat_Grayscale32:
      FillGrayscale<uint32_t>(image, static_cast<uint32_t>(value));
      break;
    case PixelFormat_Grayscale64:
      FillGrayscale<uint64_t>(image, static_cast<uint64_t>(value));
      break;
    case PixelFormat_Float32:
      // Large values are rounded to the nearest float that can be represented.
      FillGrayscale<float>(image, static_cast<float>(value));
      break;
    case PixelFormat_RGB24:
    case PixelFormat_RGBA32:
    case PixelFormat_BGRA32:
    {
      const uint8_t v = static_cast<uint8_t>(value);
      // Alpha gets the value too, so 0 gives transparent black in the 4-byte formats.
      // SetImageColor handles these three formats itself and doesn't call back here.
      SetImageColor(image, v, v, v, v);
      break;
    }
    default:
      throw VelkoraException(ErrorCode_NotImplemented);
    }
  }

  void SetImageColor(ImageAccessor& image, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
  {
    switch (image.GetFormat())
    {
    case PixelFormat_RGB24:
      // The array's fourth byte is left at 0 and isn't copied.
      FillPixels<3>(image, {red, green, blue});
      break;
    case PixelFormat_RGBA32:
      FillPixels<4>(image, {red, green, blue, alpha});
      break;
    case PixelFormat_BGRA32:
      // Same colour as above, stored in the byte order of this layout: blue first.
      FillPixels<4>(image, {blue, green, red, alpha});
      break;
    default:
      // Other formats get the gray level of the colour, and alpha is ignored. A format that
      // SetImageValue doesn't know either raises ErrorCode_NotImplemented there, so the two
      // functions can't call each other endlessly.
      SetImageValue(image, GetLuminance(red, green, blue));
      break;
    }
  }

  void ScaleShiftImage(ImageAccessor& image, float offset, float scaling, bool useRound)
  {
    const float epsilon = 1.1920928955078125e-06f;
    // A near-identity returns at once, before the format and the read-only flag are looked at:
    // such a call succeeds even on an image that would otherwise be refused. NaN arguments fail
    // both comparisons and go on.
    if (std::abs(scaling - 1.0f) <= epsilon && std::abs(offset) <= epsilon)
    {
      return;
    }

    switch (image.GetFormat())
    {
    case PixelFormat_Grayscale8:
      // Each sample becomes v x scaling + offset, limited to the range of its type: with scaling 2
      // and offset 10, 100 gives 210 and 200 gives 255.
      ScaleShiftIntegers<uint8_t>(image, offset, scaling, useRound);
      break;
    case PixelFormat_Grayscale16:
      ScaleShiftIntegers<uint16_t>(image, offset, scaling, useRound);
      break;
    case PixelFormat_SignedGrayscale16:
      ScaleShiftIntegers<int16_t>(image, offset, scaling, useRound);
      break;
    case PixelFormat_Float32:
      // Float samples are neither clamped nor rounded, so `useRound` has no effect here and NaN
      // stays NaN.
      ForEachPixel<4>(image,
                      [=](uint8_t* p) { Store<float>(p, Load<float>(p) * scaling + offset); });
      break;
    default:
      throw VelkoraException(ErrorCode_NotImplemented);
    }
  }

  void ShiftScaleImage(ImageAccessor& image, float offset, float scaling, bool useRound)
  {
    // (v + offset) x scaling equals v x scaling + offset x scaling. With offset 10 and scaling 2,
    // a pixel of 5 gives (5 + 10) x 2 = 30, the same as 5 x 2 + 20.
    ScaleShiftImage(image, offset * scaling, scaling, useRound);
  }

  void GetMinMaxFloatValue(float& minValue, float& maxValue, const ImageAccessor& image)
  {
    // Set before the format is checked, so both outputs are defined even when this raises. They
    // also remain the answer for an image that is empty or holds only NaN.
    minValue = 0;
    maxValue = 0;
    if (image.GetFormat() != PixelFormat_Float32)
    {
      throw VelkoraException(ErrorCode_NotImplemented);
    }

    // Tells the initial zeros from real samples: without it, an image with values from 5 to 9
    // would report a minimum of 0.
    bool found = false;
    for (unsigned int y = 0; y < image.GetHeight(); y++)
    {
      const uint8_t* row = static_cast<const uint8_t*>(image.GetConstRow(y));
      for (unsigned int x = 0; x < image.GetWidth(); x++)
      {
        const float v = Load<float>(row + 4 * static_cast<size_t>(x));
        // A NaN taken as the first value would stay to the end, since no later comparison with it
        // is true. Infinities are kept and count as values.
        if (std::isnan(v))
        {
          continue;
        }
        if (!found)
        {
          // The first number sets both bounds, so the minimum never exceeds the maximum and a
          // later value can move only one of them, which is why the tests below can be exclusive.
          minValue = maxValue = v;
          found = true;
        }
        else if (v < minValue)
        {
          minValue = v;
        }
        else if (v > maxValue)
        {
          maxValue = v;
        }
      }
    }
  }
} // namespace Velkora
