// Decoder of PNG images through libpng.
#include "Images/PngReader.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <limits>
#include <new>

namespace Velkora
{
  namespace
  {
    const size_t SIGNATURE_SIZE = 8;

    // Deflate cannot expand its input more than 1032 times (one bit per 258-byte match), so
    // a header announcing more decoded bytes than that is lying, however valid it looks; it is
    // refused before its pixels are allocated.
    const uint64_t MAX_DEFLATE_EXPANSION = 1032;

    struct MemoryInput
    {
      const uint8_t* data;
      size_t size;
      size_t position;
    };

    // Everything libpng needs while it decodes: plain data only, since libpng reports errors by
    // longjmp, which skips destructors.
    struct DecodingState
    {
      MemoryInput input;
      png_structp png;
      png_infop info;
      char error[256];
    };

    void ReadCallback(png_structp png, png_bytep target, png_size_t size)
    {
      MemoryInput* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
      if (size > input->size - input->position)
      {
        png_error(png, "Truncated PNG file");
      }
      memcpy(target, input->data + input->position, size);
      input->position += size;
    }

    void ErrorCallback(png_structp png, png_const_charp message)
    {
      DecodingState* state = static_cast<DecodingState*>(png_get_error_ptr(png));
      strncpy(state->error, message, sizeof(state->error) - 1);
      state->error[sizeof(state->error) - 1] = '\0';
      png_longjmp(png, 1);
    }

    // Nothing may propagate out of a callback into libpng's C frames.
    void WarningCallback(png_structp png, png_const_charp message)
    {
      try
      {
        LOG(TRACE) << "PngReader: libpng warning: " << message;
      }
      catch (...)
      {
      }
    }

    struct Layout
    {
      PixelFormat format;
      unsigned int bytesPerPixel;
      bool swapBytes;
    };

    bool GetLayout(Layout& layout, int colorType, int bitDepth)
    {
      if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth == 8)
      {
        layout = {PixelFormat_Grayscale8, 1, false};
      }
      else if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth == 16)
      {
        layout = {PixelFormat_Grayscale16, 2, true};
      }
      else if (colorType == PNG_COLOR_TYPE_RGB && bitDepth == 8)
      {
        layout = {PixelFormat_RGB24, 3, false};
      }
      else if (colorType == PNG_COLOR_TYPE_RGBA && bitDepth == 8)
      {
        layout = {PixelFormat_RGBA32, 4, false};
      }
      else if (colorType == PNG_COLOR_TYPE_RGBA && bitDepth == 16)
      {
        layout = {PixelFormat_RGBA64, 8, true};
      }
      else
      {
        return false;
      }
      return true;
    }

    // Whether `target` now holds `size` bytes. Out of line, never inlined into Decode: the
    // WebAssembly build's compiler refuses a function that both calls setjmp and handles an
    // exception (with WebAssembly's own exception handling), so the handler lives here.
    __attribute__((noinline)) bool Resize(std::vector<uint8_t>& target, size_t size)
    {
      try
      {
        target.resize(size);
        return true;
      }
      catch (const std::bad_alloc&)
      {
        return false;
      }
    }

    enum Outcome
    {
      Outcome_Success,
      Outcome_LibpngError,
      Outcome_NotImplemented,
      Outcome_TooLarge,
      Outcome_NotEnoughMemory
    };

    // The rows are decoded straight into `target`. No object with a destructor may live in
    // this frame (longjmp); the row pointers are allocated with malloc and released on every
    // path through `rows`.
    Outcome Decode(DecodingState& state, std::vector<uint8_t>& target, Layout& layout,
                   png_uint_32& width, png_uint_32& height, png_bytep* volatile& rows)
    {
      if (setjmp(png_jmpbuf(state.png)))
      {
        return Outcome_LibpngError;
      }

      png_set_read_fn(state.png, &state.input, ReadCallback);
      png_read_info(state.png, state.info);

      int bitDepth, colorType, interlaceType;
      png_get_IHDR(state.png, state.info, &width, &height, &bitDepth, &colorType, &interlaceType,
                   nullptr, nullptr);
      if (!GetLayout(layout, colorType, bitDepth))
      {
        return Outcome_NotImplemented;
      }

      const uint64_t pitch = static_cast<uint64_t>(width) * layout.bytesPerPixel;
      const uint64_t size = pitch * height; // libpng caps both sizes at 2^31 - 1
      if (size > MAX_DEFLATE_EXPANSION * state.input.size + pitch)
      {
        return Outcome_TooLarge;
      }
      if (pitch > std::numeric_limits<unsigned int>::max() ||
          size > std::numeric_limits<size_t>::max() || size > target.max_size() ||
          static_cast<uint64_t>(height) > std::numeric_limits<size_t>::max() / sizeof(png_bytep))
      {
        return Outcome_NotEnoughMemory;
      }

      if (layout.swapBytes)
      {
        png_set_swap(state.png);
      }
      if (interlaceType != PNG_INTERLACE_NONE)
      {
        png_set_interlace_handling(state.png);
      }
      png_read_update_info(state.png, state.info);
      if (png_get_rowbytes(state.png, state.info) != pitch)
      {
        return Outcome_LibpngError;
      }

      if (!Resize(target, static_cast<size_t>(size)))
      {
        return Outcome_NotEnoughMemory;
      }

      rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * (height == 0 ? 1 : height)));
      if (rows == nullptr)
      {
        return Outcome_NotEnoughMemory;
      }
      for (png_uint_32 y = 0; y < height; y++)
      {
        rows[y] = target.data() + static_cast<size_t>(y) * pitch;
      }

      png_read_image(state.png, rows);
      png_read_end(state.png, nullptr);
      return Outcome_Success;
    }
  } // namespace

  void PngReader::ReadFromMemory(const std::string& content)
  {
    // The pixel vector keeps its size from one read to the next: frames of a series share
    // their size, and resizing to the same size costs nothing where clearing and refilling it
    // would write every byte once more.
    AssignEmpty(PixelFormat_Grayscale8);

    if (content.size() < SIGNATURE_SIZE ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(content.data()), 0, SIGNATURE_SIZE) != 0)
    {
      throw VelkoraException(ErrorCode_BadFileFormat);
    }

    DecodingState state;
    state.input.data = reinterpret_cast<const uint8_t*>(content.data());
    state.input.size = content.size();
    state.input.position = 0;
    state.error[0] = '\0';
    state.info = nullptr;
    state.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, ErrorCallback, WarningCallback);
    if (state.png == nullptr)
    {
      throw VelkoraException(ErrorCode_NotEnoughMemory);
    }
    state.info = png_create_info_struct(state.png);
    if (state.info == nullptr)
    {
      png_destroy_read_struct(&state.png, nullptr, nullptr);
      throw VelkoraException(ErrorCode_NotEnoughMemory);
    }

    Layout layout = {PixelFormat_Grayscale8, 1, false};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    png_bytep* volatile rows = nullptr;
    const Outcome outcome = Decode(state, data_, layout, width, height, rows);
    free(rows);
    png_destroy_read_struct(&state.png, &state.info, nullptr);

    switch (outcome)
    {
    case Outcome_Success:
      break;
    case Outcome_NotImplemented:
      data_.clear();
      throw VelkoraException(ErrorCode_NotImplemented);
    case Outcome_NotEnoughMemory:
      std::vector<uint8_t>().swap(data_);
      throw VelkoraException(ErrorCode_NotEnoughMemory);
    case Outcome_TooLarge:
    case Outcome_LibpngError:
    default:
      if (state.error[0] != '\0')
      {
        LOG(TRACE) << "PngReader: " << state.error;
      }
      data_.clear();
      throw VelkoraException(ErrorCode_BadFileFormat);
    }

    AssignWritable(layout.format, width, height, width * layout.bytesPerPixel,
                   data_.empty() ? nullptr : data_.data());
  }
} // namespace Velkora
