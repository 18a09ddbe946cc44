// The stretch table and its vectorised fixed-point form.
#include "StretchTable.h"

#include "Images/ImageProcessing.h"
#include "VelkoraException.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace VelkoraKrale
{
  namespace
  {
    template <typename T>
    void ApplyTable(Velkora::ImageAccessor& target, const Velkora::ImageAccessor& source,
                    const Velkora::ImageAccessor& table, unsigned int firstColumn)
    {
      T values[256];
      memcpy(values, table.GetConstBuffer(), sizeof(values));
      for (unsigned int y = 0; y < source.GetHeight(); y++)
      {
        const uint8_t* in = static_cast<const uint8_t*>(source.GetConstRow(y));
        T* out = static_cast<T*>(target.GetRow(y));
        for (size_t x = firstColumn; x < source.GetWidth(); x++)
        {
          out[x] = values[in[x]];
        }
      }
    }

    void ApplyTableAnySize(Velkora::ImageAccessor& target, const Velkora::ImageAccessor& source,
                           const Velkora::ImageAccessor& table)
    {
      const unsigned int size = table.GetBytesPerPixel();
      const uint8_t* values = static_cast<const uint8_t*>(table.GetConstBuffer());
      for (unsigned int y = 0; y < source.GetHeight(); y++)
      {
        const uint8_t* in = static_cast<const uint8_t*>(source.GetConstRow(y));
        uint8_t* out = static_cast<uint8_t*>(target.GetRow(y));
        for (unsigned int x = 0; x < source.GetWidth(); x++)
        {
          memcpy(out + static_cast<size_t>(x) * size, values + in[x] * size, size);
        }
      }
    }

#if defined(__SSE2__)
    // 16 values of a row: (v x a + b) >> 16 modulo 2^16, with a = ahi x 2^16 + alo and b = bhi x
    // 2^16 + blo, so that every product fits 16 bits: v x a + b = (v x ahi + bhi) x 2^16 + v x
    // alo + blo, whose high half is v x ahi + bhi + high(v x alo) + the carry of low(v x alo) +
    // blo. Then clamped to the target: 0 below for unsigned results of signed arithmetic, 32767
    // above for signed results of unsigned arithmetic.
    struct FixedPointKernel
    {
      __m128i ahi, alo, bhi, blo, bloFlipped, flip, zero, limit;
      bool signedResults, signedTarget;

      FixedPointKernel(int64_t a, int64_t b, bool signedResults, bool signedTarget)
          : ahi(_mm_set1_epi16(static_cast<int16_t>(a >> 16))),
            alo(_mm_set1_epi16(static_cast<int16_t>(a & 0xffff))),
            bhi(_mm_set1_epi16(static_cast<int16_t>(b >> 16))),
            blo(_mm_set1_epi16(static_cast<int16_t>(b & 0xffff))),
            bloFlipped(_mm_set1_epi16(static_cast<int16_t>((b & 0xffff) ^ 0x8000))),
            flip(_mm_set1_epi16(static_cast<int16_t>(0x8000))), zero(_mm_setzero_si128()),
            limit(_mm_set1_epi16(32767)), signedResults(signedResults), signedTarget(signedTarget)
      {
      }

      __m128i Eight(__m128i v) const
      {
        const __m128i low = _mm_add_epi16(_mm_mullo_epi16(v, alo), blo);
        // Unsigned low < blo, through signed comparison of both with their top bit flipped.
        const __m128i carry = _mm_cmplt_epi16(_mm_xor_si128(low, flip), bloFlipped);
        __m128i r = _mm_add_epi16(_mm_mullo_epi16(v, ahi), bhi);
        r = _mm_add_epi16(r, _mm_mulhi_epu16(v, alo));
        r = _mm_sub_epi16(r, carry); // carry is -1 where there is one
        if (signedResults && !signedTarget)
        {
          r = _mm_max_epi16(r, zero);
        }
        else if (!signedResults && signedTarget)
        {
          r = _mm_sub_epi16(r, _mm_subs_epu16(r, limit)); // min(r, 32767), unsigned
        }
        return r;
      }

      void Sixteen(uint8_t* out, const uint8_t* in) const
      {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Eight(_mm_unpacklo_epi8(bytes, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         Eight(_mm_unpackhi_epi8(bytes, zero)));
      }
    };
#endif
  } // namespace

  StretchTable::StretchTable(Velkora::PixelFormat format, int32_t low, int32_t high)
      : table_(format, 256, 1), hasFixedPoint_(false), a_(0), b_(0), signedResults_(low < 0)
  {
    Velkora::Image ramp(Velkora::PixelFormat_Grayscale8, 256, 1);
    for (unsigned int i = 0; i < 256; i++)
    {
      static_cast<uint8_t*>(ramp.GetBuffer())[i] = static_cast<uint8_t>(i);
    }
    Velkora::ConvertImage(table_, ramp);
    const float scaling = static_cast<float>(high - low) / 255.0f;
    if (std::abs(scaling) > 1.19209e-06f)
    {
      const float offset = static_cast<float>(low) / scaling;
      Velkora::ShiftScaleImage(table_, offset, scaling, true);
      hasFixedPoint_ = FindFixedPoint(offset, scaling, low);
    }
  }

  bool StretchTable::FindFixedPoint(float offset, float scaling, int32_t low)
  {
#if defined(__SSE2__)
    const Velkora::PixelFormat format = table_.GetFormat();
    if ((format != Velkora::PixelFormat_Grayscale16 &&
         format != Velkora::PixelFormat_SignedGrayscale16) ||
        scaling < 0 || scaling > 257.0f)
    {
      return false;
    }

    Velkora::Image ramp(Velkora::PixelFormat_Grayscale8, 256, 1);
    for (unsigned int i = 0; i < 256; i++)
    {
      static_cast<uint8_t*>(ramp.GetBuffer())[i] = static_cast<uint8_t>(i);
    }
    Velkora::Image candidate(format, 256, 1);

    // The nearest fixed-point form nearly always fits; values within about 2^-16 of a half may
    // need a nudge of one unit (found by trying every range that a 16-bit CT may have).
    const double a0 = std::round(static_cast<double>(scaling) * 65536.0);
    const double b0 = std::round((static_cast<double>(offset) * scaling + 0.5) * 65536.0);
    const int nudges[] = {0, -1, 1, -2, 2, -3, 3};
    for (int da : nudges)
    {
      for (int db : nudges)
      {
        a_ = static_cast<int64_t>(a0) + da;
        b_ = static_cast<int64_t>(b0) + db;
        unsigned int done = 0;
        ApplyFixedPoint(candidate, ramp, done);
        if (done == 256 && memcmp(candidate.GetConstBuffer(), table_.GetConstBuffer(), 512) == 0)
        {
          return true;
        }
      }
    }
#else
    (void)offset;
    (void)scaling;
    (void)low;
#endif
    return false;
  }

  void StretchTable::ApplyFixedPoint(Velkora::ImageAccessor& target,
                                     const Velkora::ImageAccessor& gray8, unsigned int& done) const
  {
    done = 0;
#if defined(__SSE2__)
    const FixedPointKernel kernel(a_, b_, signedResults_,
                                  table_.GetFormat() == Velkora::PixelFormat_SignedGrayscale16);
    const unsigned int width = gray8.GetWidth();
    done = width - width % 16;
    for (unsigned int y = 0; y < gray8.GetHeight(); y++)
    {
      const uint8_t* in = static_cast<const uint8_t*>(gray8.GetConstRow(y));
      uint8_t* out = static_cast<uint8_t*>(target.GetRow(y));
      for (unsigned int x = 0; x < done; x += 16)
      {
        kernel.Sixteen(out + 2 * x, in + x);
      }
    }
#else
    (void)target;
    (void)gray8;
#endif
  }

  void StretchTable::Apply(Velkora::ImageAccessor& target,
                           const Velkora::ImageAccessor& gray8) const
  {
    if (gray8.GetFormat() != Velkora::PixelFormat_Grayscale8 ||
        target.GetFormat() != table_.GetFormat())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat);
    }
    if (target.GetWidth() != gray8.GetWidth() || target.GetHeight() != gray8.GetHeight())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageSize);
    }

    // The fixed-point form gives the table's very results: the columns it leaves (the last
    // ones, fewer than 16) are looked up.
    unsigned int done = 0;
    if (hasFixedPoint_)
    {
      ApplyFixedPoint(target, gray8, done);
    }

    switch (table_.GetBytesPerPixel())
    {
    case 1:
      ApplyTable<uint8_t>(target, gray8, table_, done);
      break;
    case 2:
      ApplyTable<uint16_t>(target, gray8, table_, done);
      break;
    case 4:
      ApplyTable<uint32_t>(target, gray8, table_, done);
      break;
    default:
      ApplyTableAnySize(target, gray8, table_);
      break;
    }
  }
} // namespace VelkoraKrale
