// Decoder of JPEG images through libjpeg.
#include "Images/JpegReader.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <limits>
#include <new>

#include <jpeglib.h>
// After jpeglib.h, whose configuration decides which messages exist.
#include <jerror.h>

namespace Velkora
{
  namespace
  {
    // libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
    // to Decode() below, the only frame between libjpeg and C++ code that owns resources.
    struct ErrorManager
    {
      jpeg_error_mgr pub; // First, so that a j_common_ptr's err can be cast back
      jmp_buf jump;
      char message[JMSG_LENGTH_MAX];
    };

    void ErrorExit(j_common_ptr cinfo)
    {
      ErrorManager* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
      (*cinfo->err->format_message)(cinfo, manager->message);
      longjmp(manager->jump, 1);
    }

    // Warnings that mean that pixels were lost or invented (libjpeg fills what it could not
    // decode with gray and carries on): a clinical viewer refuses such an image rather than
    // showing it as if it were complete.
    bool IsDataLossWarning(int code)
    {
      switch (code)
      {
      case JWRN_ARITH_BAD_CODE:
      case JWRN_BOGUS_PROGRESSION:
      case JWRN_HIT_MARKER:
      case JWRN_HUFF_BAD_CODE:
      case JWRN_JPEG_EOF:
      case JWRN_MUST_RESYNC:
      case JWRN_NOT_SEQUENTIAL:
        return true;
      default:
        return false;
      }
    }

    void EmitMessage(j_common_ptr cinfo, int level)
    {
      if (level < 0)
      {
        if (IsDataLossWarning(cinfo->err->msg_code))
        {
          ErrorExit(cinfo);
        }
        // Harmless oddities (unknown JFIF revision, stray bytes before a marker...) go to the
        // trace log; nothing may propagate into libjpeg's C frames.
        try
        {
          if (Logging::IsMessageEnabled(Logging::LogLevel_TRACE, Logging::LogCategory_GENERIC))
          {
            char message[JMSG_LENGTH_MAX];
            (*cinfo->err->format_message)(cinfo, message);
            LOG(TRACE) << "JpegReader: libjpeg warning: " << message;
          }
        }
        catch (...)
        {
        }
      }
    }

    enum Outcome
    {
      Outcome_Success,
      Outcome_LibjpegError,
      Outcome_NotImplemented,
      Outcome_NotEnoughMemory,
      Outcome_TooShort
    };

    // Whether `size` bytes can hold the image that the header announces. Every 8 x 8 block of a
    // full-resolution component costs at least one bit of Huffman-coded data (its DC
    // difference, in sequential and in progressive images alike); arithmetic coding can spend
    // less, so it only gets a loose bound.
    __attribute__((noinline)) bool IsPlausibleSize(const jpeg_decompress_struct& cinfo, size_t size)
    {
      const uint64_t blocks = ((static_cast<uint64_t>(cinfo.image_width) + 7) / 8) *
                              ((static_cast<uint64_t>(cinfo.image_height) + 7) / 8);
      const uint64_t blocksPerByte = cinfo.arith_code ? 1024 : 8;
      return blocks <= blocksPerByte * static_cast<uint64_t>(size);
    }

    // A progressive or multi-scan image is buffered whole by libjpeg before its first row comes
    // out, and libjpeg clears that buffer: a 200-byte file announcing 24000 x 16000 pixels took
    // more than 1 GB. Its whole-image buffers may use 64 MiB, or more for a file large enough to
    // plausibly fill them (4 KiB per byte of file, beyond what any real image compresses to);
    // above that libjpeg fails cleanly ("Backing store not supported"). Single-scan images
    // decode row by row and are not affected.
    void LimitWorkingMemory(jpeg_decompress_struct& cinfo, size_t fileSize)
    {
      const uint64_t minimum = 64 * 1024 * 1024;
      uint64_t limit = 4096 * static_cast<uint64_t>(fileSize);
      if (limit < minimum)
      {
        limit = minimum;
      }
      if (limit > static_cast<uint64_t>(std::numeric_limits<long>::max()))
      {
        limit = static_cast<uint64_t>(std::numeric_limits<long>::max());
      }
      cinfo.mem->max_memory_to_use = static_cast<long>(limit);
    }

    // Grows `pixels` so that it holds `needed` bytes, at least doubling it, never beyond `total`.
    // Never inlined into Decode: the WebAssembly build's compiler refuses a function that both
    // calls setjmp and handles an exception (with WebAssembly's own exception handling).
    __attribute__((noinline)) bool Reserve(std::string& pixels, size_t needed, size_t total)
    {
      if (needed <= pixels.size())
      {
        return true;
      }
      size_t next = pixels.size() > total / 2 ? total : 2 * pixels.size();
      if (next < needed)
      {
        next = needed;
      }
      try
      {
        pixels.resize(next);
        return true;
      }
      catch (const std::bad_alloc&)
      {
        return false;
      }
      catch (const std::length_error&)
      {
        return false;
      }
    }

    // The one frame that libjpeg jumps back to: no object with a destructor may live in it, and
    // everything it fills lives in the caller's frame. `cinfo` must be zeroed with its error
    // manager set; the caller destroys it whatever the outcome (also when its creation failed).
    Outcome Decode(jpeg_decompress_struct& cinfo, ErrorManager& errors, std::string& pixels,
                   PixelFormat& format, unsigned int& pitch, const std::string& content)
    {
      if (setjmp(errors.jump))
      {
        return Outcome_LibjpegError;
      }

      // Fails (out of memory) through error_exit too.
      jpeg_create_decompress(&cinfo);

      // libjpeg refuses an empty buffer by itself, with its own message.
      jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(content.data()),
                   static_cast<unsigned long>(content.size()));
      jpeg_read_header(&cinfo, TRUE);
      if (!IsPlausibleSize(cinfo, content.size()))
      {
        return Outcome_TooShort; // before libjpeg or this reader allocate for that size
      }
      LimitWorkingMemory(cinfo, content.size());
      jpeg_start_decompress(&cinfo);

      if (cinfo.output_components == 1 && cinfo.out_color_space == JCS_GRAYSCALE)
      {
        format = PixelFormat_Grayscale8;
      }
      else if (cinfo.output_components == 3 && cinfo.out_color_space == JCS_RGB)
      {
        format = PixelFormat_RGB24;
      }
      else
      {
        return Outcome_NotImplemented;
      }

      // In 64 bits: 65500 x 65500 x 3 does not fit 32 bits, nor WebAssembly's address space.
      const uint64_t rowSize = static_cast<uint64_t>(cinfo.output_width) * cinfo.output_components;
      const uint64_t total = rowSize * cinfo.output_height;
      if (rowSize > std::numeric_limits<unsigned int>::max() ||
          total > std::numeric_limits<size_t>::max() || total > pixels.max_size())
      {
        return Outcome_NotEnoughMemory;
      }
      pitch = static_cast<unsigned int>(rowSize);

      // The header alone can announce gigabytes: the pixels grow with the rows that the data
      // actually yields, starting from what the compressed data can plausibly hold, so that a
      // tiny file cannot make this allocate (and clear) the whole announced size at once.
      const uint64_t plausible = 1024 * static_cast<uint64_t>(content.size()) + 16 * rowSize;
      if (!Reserve(pixels, static_cast<size_t>(total < plausible ? total : plausible),
                   static_cast<size_t>(total)))
      {
        return Outcome_NotEnoughMemory;
      }

      while (cinfo.output_scanline < cinfo.output_height)
      {
        const size_t offset = static_cast<size_t>(cinfo.output_scanline) * pitch;
        if (!Reserve(pixels, offset + pitch, static_cast<size_t>(total)))
        {
          return Outcome_NotEnoughMemory;
        }
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&pixels[offset]);
        jpeg_read_scanlines(&cinfo, &row, 1);
      }

      jpeg_finish_decompress(&cinfo);
      return Outcome_Success;
    }
  } // namespace

  void JpegReader::ReadFromMemory(const std::string& content)
  {
    AssignEmpty(PixelFormat_Grayscale8);
    pixels_.clear();

    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    memset(&cinfo, 0, sizeof(cinfo));
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ErrorExit;
    errors.pub.emit_message = EmitMessage;
    errors.message[0] = '\0';

    PixelFormat format = PixelFormat_Grayscale8;
    unsigned int pitch = 0;
    const Outcome outcome = Decode(cinfo, errors, pixels_, format, pitch, content);
    const unsigned int width = cinfo.output_width;
    const unsigned int announcedWidth = cinfo.image_width;
    const unsigned int announcedHeight = cinfo.image_height;
    const unsigned int height = cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);

    switch (outcome)
    {
    case Outcome_Success:
      break;
    case Outcome_NotImplemented:
      pixels_.clear();
      throw VelkoraException(ErrorCode_NotImplemented);
    case Outcome_NotEnoughMemory:
      std::string().swap(pixels_);
      throw VelkoraException(ErrorCode_NotEnoughMemory);
    case Outcome_TooShort:
      throw VelkoraException(ErrorCode_InternalError,
                             "Error during JPEG decoding: " + std::to_string(content.size()) +
                                 " bytes cannot hold the " + std::to_string(announcedWidth) +
                                 " x " + std::to_string(announcedHeight) +
                                 " pixels that the header announces",
                             false);
    case Outcome_LibjpegError:
    default:
      std::string().swap(pixels_);
      throw VelkoraException(ErrorCode_InternalError,
                             std::string("Error during JPEG decoding: ") + errors.message, false);
    }

    // The string may have grown past the image while rows were arriving.
    pixels_.resize(static_cast<size_t>(pitch) * height);
    AssignWritable(format, width, height, pitch, pixels_.empty() ? nullptr : &pixels_[0]);
  }
} // namespace Velkora
