// The stretch table and its vectorised fixed-point form.
#include "Oracle/StretchTable.h"

#include "Core/VelkoraException.h"
#include "Images/ImageProcessing.h"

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
    // What the results need clamping to in the target: 0 below for unsigned results of signed
    // arithmetic, 32767 above for signed results of unsigned arithmetic.
    enum Clamp
    {
      Clamp_None,
      Clamp_AtZero,
      Clamp_At32767
    };

    // Forced inline, so that the constants stay in registers through a row: WebAssembly engines
    // would otherwise reload them from memory for every 8 values.
#define KRALE_KERNEL inline __attribute__((always_inline))

    // 16 values of a row: (v x a + b) >> 16 modulo 2^16, in 16-bit lanes. With a = ahi x 2^16 +
    // alo and b = bhi x 2^16 + blo, the result is v x ahi + bhi + high(v x alo + blo). With the
    // bytes alo = h x 256 + l and blo = c x 256 + d, v x alo + blo = (v x h + c) x 256 + v x l +
    // d, whose high half is (v x h + c + (v x l + d) / 256) / 256, where for v below 256 no sum
    // exceeds 16 bits. Only 16-bit products, additions and shifts: single SSE2 instructions, and
    // single WebAssembly SIMD instructions (which lack SSE2's high product) in the browser build,
    // which compiles these intrinsics to WebAssembly.
    struct FixedPointKernel
    {
      __m128i ahi, bhi, h, l, c, d, zero, limit;

      FixedPointKernel(int64_t a, int64_t b)
          : ahi(_mm_set1_epi16(static_cast<int16_t>(a >> 16))),
            bhi(_mm_set1_epi16(static_cast<int16_t>(b >> 16))),
            h(_mm_set1_epi16(static_cast<int16_t>((a >> 8) & 0xff))),
            l(_mm_set1_epi16(static_cast<int16_t>(a & 0xff))),
            c(_mm_set1_epi16(static_cast<int16_t>((b >> 8) & 0xff))),
            d(_mm_set1_epi16(static_cast<int16_t>(b & 0xff))), zero(_mm_setzero_si128()),
            limit(_mm_set1_epi16(32767))
      {
      }

      template <Clamp clamp>
      KRALE_KERNEL __m128i Eight(__m128i v) const
      {
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, l), d), 8);
        const __m128i high =
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(v, h), c), low), 8);
        __m128i r = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(v, ahi), bhi), high);
        if (clamp == Clamp_AtZero)
        {
          r = _mm_max_epi16(r, zero);
        }
        else if (clamp == Clamp_At32767)
        {
          r = _mm_sub_epi16(r, _mm_subs_epu16(r, limit)); // min(r, 32767), unsigned
        }
        return r;
      }

      template <Clamp clamp>
      KRALE_KERNEL void Sixteen(uint8_t* out, const uint8_t* in) const
      {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         Eight<clamp>(_mm_unpacklo_epi8(bytes, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         Eight<clamp>(_mm_unpackhi_epi8(bytes, zero)));
      }
    };
#undef KRALE_KERNEL

    // The first `count` values of a row (a multiple of 16), 32 at a time through moving
    // pointers: WebAssembly engines run this form about twice as fast as an indexed loop of 16.
    template <Clamp clamp>
    void ApplyFixedPointRow(uint8_t* out, const uint8_t* in, unsigned int count,
                            const FixedPointKernel& kernel)
    {
      const FixedPointKernel k = kernel;
      const uint8_t* const end = in + count;
      for (; end - in >= 32; in += 32, out += 64)
      {
        k.Sixteen<clamp>(out, in);
        k.Sixteen<clamp>(out + 32, in + 16);
      }
      if (in != end)
      {
        k.Sixteen<clamp>(out, in);
      }
    }

    template <Clamp clamp>
    void ApplyFixedPointRows(Velkora::ImageAccessor& target, const Velkora::ImageAccessor& gray8,
                             unsigned int count, const FixedPointKernel& kernel)
    {
      for (unsigned int y = 0; y < gray8.GetHeight(); y++)
      {
        ApplyFixedPointRow<clamp>(static_cast<uint8_t*>(target.GetRow(y)),
                                  static_cast<const uint8_t*>(gray8.GetConstRow(y)), count, kernel);
      }
    }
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
    const FixedPointKernel kernel(a_, b_);
    const bool signedTarget = table_.GetFormat() == Velkora::PixelFormat_SignedGrayscale16;
    const unsigned int width = gray8.GetWidth();
    done = width - width % 16;
    if (signedResults_ && !signedTarget)
    {
      ApplyFixedPointRows<Clamp_AtZero>(target, gray8, done, kernel);
    }
    else if (!signedResults_ && signedTarget)
    {
      ApplyFixedPointRows<Clamp_At32767>(target, gray8, done, kernel);
    }
    else
    {
      ApplyFixedPointRows<Clamp_None>(target, gray8, done, kernel);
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
