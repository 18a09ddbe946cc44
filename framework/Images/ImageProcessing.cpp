// Pixel-level operations on image views.
#include "ImageProcessing.h"

#include "../VelkoraException.h"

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
      T value;
      memcpy(&value, p, sizeof(T));
      return value;
    }

    template <typename T>
    inline __attribute__((always_inline)) void Store(uint8_t* p, T value)
    {
      memcpy(p, &value, sizeof(T));
    }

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
      const unsigned int width = source.GetWidth();
      const unsigned int height = source.GetHeight();
      for (unsigned int y = 0; y < height; y++)
      {
        uint8_t* t = static_cast<uint8_t*>(target.GetRow(y));
        const uint8_t* s = static_cast<const uint8_t*>(source.GetConstRow(y));
        for (unsigned int x = 0; x < width; x++)
        {
          operation(t + static_cast<size_t>(x) * TargetBytes,
                    s + static_cast<size_t>(x) * SourceBytes);
        }
      }
    }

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
      ForEachPixelPair<sizeof(T), sizeof(S)>(
          target, source, [rule](uint8_t* t, const uint8_t* s) { Store<T>(t, rule(Load<S>(s))); });
    }

    uint8_t ClampToByte(int v)
    {
      return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }

    // Round half up with clamping to [0, maxValue]; NaN gives 0. In double precision, so that a
    // float just below a half (0.49999997) is not pushed over it by the addition.
    template <typename T>
    T RoundFloat(float v, double maxValue)
    {
      const double w = static_cast<double>(v) + 0.5;
      if (!(w >= 0)) // Negative or NaN
      {
        return 0;
      }
      if (w > maxValue)
      {
        return static_cast<T>(maxValue);
      }
      return static_cast<T>(w);
    }

    void ConvertToGrayscale8(ImageAccessor& target, const ImageAccessor& source)
    {
      switch (source.GetFormat())
      {
      case PixelFormat_Grayscale16:
        ConvertGrayscale<uint8_t, uint16_t>(
            target, source, [](uint16_t v) { return static_cast<uint8_t>(v > 255 ? 255 : v); });
        break;
      case PixelFormat_SignedGrayscale16:
        ConvertGrayscale<uint8_t, int16_t>(target, source,
                                           [](int16_t v) { return ClampToByte(v); });
        break;
      case PixelFormat_RGB24:
        ForEachPixelPair<1, 3>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               { *t = static_cast<uint8_t>(GetLuminance(s[0], s[1], s[2])); });
        break;
      case PixelFormat_RGBA32:
        ForEachPixelPair<1, 4>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               { *t = static_cast<uint8_t>(GetLuminance(s[0], s[1], s[2])); });
        break;
      case PixelFormat_BGRA32:
        ForEachPixelPair<1, 4>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               { *t = static_cast<uint8_t>(GetLuminance(s[2], s[1], s[0])); });
        break;
      case PixelFormat_Float32:
        ConvertGrayscale<uint8_t, float>(target, source,
                                         [](float v) { return RoundFloat<uint8_t>(v, 255); });
        break;
      default:
        throw VelkoraException(ErrorCode_NotImplemented);
      }
    }

    void ConvertToGrayscale16(ImageAccessor& target, const ImageAccessor& source)
    {
      switch (source.GetFormat())
      {
      case PixelFormat_Grayscale8:
        ConvertGrayscale<uint16_t, uint8_t>(target, source, [](uint8_t v) { return uint16_t(v); });
        break;
      case PixelFormat_SignedGrayscale16:
        ConvertGrayscale<uint16_t, int16_t>(
            target, source, [](int16_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v); });
        break;
      case PixelFormat_RGB24:
        ForEachPixelPair<2, 3>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               { Store<uint16_t>(t, uint16_t(GetLuminance(s[0], s[1], s[2]))); });
        break;
      case PixelFormat_Float32:
        ConvertGrayscale<uint16_t, float>(target, source,
                                          [](float v) { return RoundFloat<uint16_t>(v, 65535); });
        break;
      default:
        throw VelkoraException(ErrorCode_NotImplemented);
      }
    }

    void ConvertToSignedGrayscale16(ImageAccessor& target, const ImageAccessor& source)
    {
      switch (source.GetFormat())
      {
      case PixelFormat_Grayscale8:
        ConvertGrayscale<int16_t, uint8_t>(target, source, [](uint8_t v) { return int16_t(v); });
        break;
      case PixelFormat_Grayscale16:
        ConvertGrayscale<int16_t, uint16_t>(
            target, source, [](uint16_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v); });
        break;
      case PixelFormat_RGB24:
        ForEachPixelPair<2, 3>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               { Store<int16_t>(t, int16_t(GetLuminance(s[0], s[1], s[2]))); });
        break;
      default:
        throw VelkoraException(ErrorCode_NotImplemented);
      }
    }

    void ConvertToFloat32(ImageAccessor& target, const ImageAccessor& source)
    {
      switch (source.GetFormat())
      {
      case PixelFormat_Grayscale8:
        ConvertGrayscale<float, uint8_t>(target, source, [](uint8_t v) { return float(v); });
        break;
      case PixelFormat_Grayscale16:
        ConvertGrayscale<float, uint16_t>(target, source, [](uint16_t v) { return float(v); });
        break;
      case PixelFormat_Grayscale32:
        ConvertGrayscale<float, uint32_t>(target, source, [](uint32_t v) { return float(v); });
        break;
      case PixelFormat_SignedGrayscale16:
        ConvertGrayscale<float, int16_t>(target, source, [](int16_t v) { return float(v); });
        break;
      default:
        throw VelkoraException(ErrorCode_NotImplemented);
      }
    }

    void ConvertToRGB24(ImageAccessor& target, const ImageAccessor& source)
    {
      switch (source.GetFormat())
      {
      case PixelFormat_RGBA32:
        ForEachPixelPair<3, 4>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               {
                                 t[0] = s[0];
                                 t[1] = s[1];
                                 t[2] = s[2];
                               });
        break;
      case PixelFormat_BGRA32:
        ForEachPixelPair<3, 4>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               {
                                 t[0] = s[2];
                                 t[1] = s[1];
                                 t[2] = s[0];
                               });
        break;
      case PixelFormat_Grayscale8:
        ForEachPixelPair<3, 1>(target, source,
                               [](uint8_t* t, const uint8_t* s) { t[0] = t[1] = t[2] = s[0]; });
        break;
      case PixelFormat_RGB48:
        // Samples are little-endian: the most significant byte is the second one.
        ForEachPixelPair<3, 6>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               {
                                 t[0] = s[1];
                                 t[1] = s[3];
                                 t[2] = s[5];
                               });
        break;
      case PixelFormat_Float32:
        ForEachPixelPair<3, 4>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               { t[0] = t[1] = t[2] = RoundFloat<uint8_t>(Load<float>(s), 255); });
        break;
      default:
        throw VelkoraException(ErrorCode_NotImplemented);
      }
    }

    void ConvertToRGBA32(ImageAccessor& target, const ImageAccessor& source)
    {
      switch (source.GetFormat())
      {
      case PixelFormat_RGB24:
        ForEachPixelPair<4, 3>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               {
                                 t[0] = s[0];
                                 t[1] = s[1];
                                 t[2] = s[2];
                                 t[3] = 255;
                               });
        break;
      case PixelFormat_Grayscale8:
        ForEachPixelPair<4, 1>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               {
                                 t[0] = t[1] = t[2] = s[0];
                                 t[3] = 255;
                               });
        break;
      case PixelFormat_BGRA32:
        ForEachPixelPair<4, 4>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               {
                                 t[0] = s[2];
                                 t[1] = s[1];
                                 t[2] = s[0];
                                 t[3] = s[3];
                               });
        break;
      default:
        throw VelkoraException(ErrorCode_NotImplemented);
      }
    }

    // The three colour bytes take one gray level; alpha is opaque.
    void StoreGrayBGRA(uint8_t* t, uint8_t v)
    {
      t[0] = t[1] = t[2] = v;
      t[3] = 255;
    }

    void ConvertToBGRA32(ImageAccessor& target, const ImageAccessor& source)
    {
      switch (source.GetFormat())
      {
      case PixelFormat_Grayscale8:
        ForEachPixelPair<4, 1>(target, source,
                               [](uint8_t* t, const uint8_t* s) { StoreGrayBGRA(t, s[0]); });
        break;
      case PixelFormat_Grayscale16:
        ForEachPixelPair<4, 2>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               {
                                 const uint16_t v = Load<uint16_t>(s);
                                 StoreGrayBGRA(t, static_cast<uint8_t>(v > 255 ? 255 : v));
                               });
        break;
      case PixelFormat_SignedGrayscale16:
        ForEachPixelPair<4, 2>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               { StoreGrayBGRA(t, ClampToByte(Load<int16_t>(s))); });
        break;
      case PixelFormat_RGB24:
        ForEachPixelPair<4, 3>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               {
                                 t[0] = s[2];
                                 t[1] = s[1];
                                 t[2] = s[0];
                                 t[3] = 255;
                               });
        break;
      case PixelFormat_RGBA32:
        ForEachPixelPair<4, 4>(target, source,
                               [](uint8_t* t, const uint8_t* s)
                               {
                                 t[0] = s[2];
                                 t[1] = s[1];
                                 t[2] = s[0];
                                 t[3] = s[3];
                               });
        break;
      default:
        throw VelkoraException(ErrorCode_NotImplemented);
      }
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
      const float low = static_cast<float>(std::numeric_limits<T>::min());
      const float high = static_cast<float>(std::numeric_limits<T>::max());
      ForEachPixel<sizeof(T)>(image,
                              [=](uint8_t* p)
                              {
                                float w = static_cast<float>(Load<T>(p)) * scaling + offset;
                                w = (w == w) ? w : 0.0f;
                                w = (w >= high) ? high : w;
                                w = (w <= low) ? low : w;
                                // Adding 1.5 x 2^23 rounds |w| < 2^22 to the nearest
                                // integer (ties to even), exactly, and leaves that integer in
                                // the low mantissa bits: no float-to-integer conversion,
                                // which WebAssembly guards with branches.
                                const float shifted = w + 12582912.0f;
                                int32_t bits;
                                memcpy(&bits, &shifted, sizeof(bits));
                                int32_t i = bits - 0x4b400000;
                                const float d = w - (shifted - 12582912.0f); // In [-0.5, 0.5]
                                if (Round)
                                {
                                  // Ties away from zero instead of to even.
                                  i += static_cast<int32_t>((d == 0.5f) & (w > 0.0f)) -
                                       static_cast<int32_t>((d == -0.5f) & (w < 0.0f));
                                }
                                else
                                {
                                  i -= static_cast<int32_t>(d < 0.0f);
                                }
                                Store<T>(p, static_cast<T>(i));
                              });
    }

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

    const size_t rowSize = static_cast<size_t>(source.GetWidth()) * source.GetBytesPerPixel();
    if (rowSize == 0)
    {
      return;
    }
    for (unsigned int y = 0; y < source.GetHeight(); y++)
    {
      memcpy(target.GetRow(y), source.GetConstRow(y), rowSize);
    }
  }

  void ConvertImage(ImageAccessor& target, const ImageAccessor& source)
  {
    CheckSameSize(target, source);
    if (target.GetFormat() == source.GetFormat())
    {
      CopyImage(target, source);
      return;
    }

    switch (target.GetFormat())
    {
    case PixelFormat_Grayscale8:
      ConvertToGrayscale8(target, source);
      break;
    case PixelFormat_Grayscale16:
      ConvertToGrayscale16(target, source);
      break;
    case PixelFormat_SignedGrayscale16:
      ConvertToSignedGrayscale16(target, source);
      break;
    case PixelFormat_Float32:
      ConvertToFloat32(target, source);
      break;
    case PixelFormat_RGB24:
      ConvertToRGB24(target, source);
      break;
    case PixelFormat_RGBA32:
      ConvertToRGBA32(target, source);
      break;
    case PixelFormat_BGRA32:
      ConvertToBGRA32(target, source);
      break;
    default:
      throw VelkoraException(ErrorCode_NotImplemented);
    }
  }

  void SetImageValue(ImageAccessor& image, int64_t value)
  {
    const PixelFormat format = image.GetFormat();
    const bool integerGrayscale =
        (format == PixelFormat_Grayscale8 || format == PixelFormat_Grayscale16 ||
         format == PixelFormat_SignedGrayscale16 || format == PixelFormat_Grayscale32 ||
         format == PixelFormat_Grayscale64);

    if (integerGrayscale && value == 0)
    {
      const size_t rowSize = static_cast<size_t>(image.GetWidth()) * image.GetBytesPerPixel();
      for (unsigned int y = 0; y < image.GetHeight() && rowSize != 0; y++)
      {
        memset(image.GetRow(y), 0, rowSize);
      }
      return;
    }

    switch (format)
    {
    case PixelFormat_Grayscale8:
      FillGrayscale<uint8_t>(image, static_cast<uint8_t>(value));
      break;
    case PixelFormat_Grayscale16:
      FillGrayscale<uint16_t>(image, static_cast<uint16_t>(value));
      break;
    case PixelFormat_SignedGrayscale16:
      FillGrayscale<int16_t>(image, static_cast<int16_t>(static_cast<uint16_t>(value)));
      break;
    case PixelFormat_Grayscale32:
      FillGrayscale<uint32_t>(image, static_cast<uint32_t>(value));
      break;
    case PixelFormat_Grayscale64:
      FillGrayscale<uint64_t>(image, static_cast<uint64_t>(value));
      break;
    case PixelFormat_Float32:
      FillGrayscale<float>(image, static_cast<float>(value));
      break;
    case PixelFormat_RGB24:
    case PixelFormat_RGBA32:
    case PixelFormat_BGRA32:
    {
      const uint8_t v = static_cast<uint8_t>(value);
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
      ForEachPixel<3>(image,
                      [=](uint8_t* p)
                      {
                        p[0] = red;
                        p[1] = green;
                        p[2] = blue;
                      });
      break;
    case PixelFormat_RGBA32:
      ForEachPixel<4>(image,
                      [=](uint8_t* p)
                      {
                        p[0] = red;
                        p[1] = green;
                        p[2] = blue;
                        p[3] = alpha;
                      });
      break;
    case PixelFormat_BGRA32:
      ForEachPixel<4>(image,
                      [=](uint8_t* p)
                      {
                        p[0] = blue;
                        p[1] = green;
                        p[2] = red;
                        p[3] = alpha;
                      });
      break;
    default:
      SetImageValue(image, GetLuminance(red, green, blue));
      break;
    }
  }

  void ScaleShiftImage(ImageAccessor& image, float offset, float scaling, bool useRound)
  {
    const float epsilon = 1.1920928955078125e-06f;
    if (std::abs(scaling - 1.0f) <= epsilon && std::abs(offset) <= epsilon)
    {
      return;
    }

    switch (image.GetFormat())
    {
    case PixelFormat_Grayscale8:
      ScaleShiftIntegers<uint8_t>(image, offset, scaling, useRound);
      break;
    case PixelFormat_Grayscale16:
      ScaleShiftIntegers<uint16_t>(image, offset, scaling, useRound);
      break;
    case PixelFormat_SignedGrayscale16:
      ScaleShiftIntegers<int16_t>(image, offset, scaling, useRound);
      break;
    case PixelFormat_Float32:
      ForEachPixel<4>(image,
                      [=](uint8_t* p) { Store<float>(p, Load<float>(p) * scaling + offset); });
      break;
    default:
      throw VelkoraException(ErrorCode_NotImplemented);
    }
  }

  void ShiftScaleImage(ImageAccessor& image, float offset, float scaling, bool useRound)
  {
    ScaleShiftImage(image, offset * scaling, scaling, useRound);
  }

  void GetMinMaxFloatValue(float& minValue, float& maxValue, const ImageAccessor& image)
  {
    minValue = 0;
    maxValue = 0;
    if (image.GetFormat() != PixelFormat_Float32)
    {
      throw VelkoraException(ErrorCode_NotImplemented);
    }

    bool found = false;
    for (unsigned int y = 0; y < image.GetHeight(); y++)
    {
      const uint8_t* row = static_cast<const uint8_t*>(image.GetConstRow(y));
      for (unsigned int x = 0; x < image.GetWidth(); x++)
      {
        const float v = Load<float>(row + 4 * static_cast<size_t>(x));
        if (std::isnan(v))
        {
          continue;
        }
        if (!found)
        {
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
