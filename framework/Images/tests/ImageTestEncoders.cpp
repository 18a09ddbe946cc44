// Encoders of small PAM, PNG and JPEG files for tests, benchmarks and fuzzing seeds.
#include "Images/tests/ImageTestEncoders.h"

#include "Core/VelkoraException.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace Velkora
{
  namespace ImageTestEncoders
  {
    namespace
    {
      // Turns pixel views into complete PAM, PNG and JPEG files held in a std::string. EncodePam,
      // EncodePng and EncodeJpeg choose the colour settings from the pixel format and raise
      // ErrorCode_NotImplemented for formats they do not cover. PAM is put together by hand, while
      // the other two collect a pointer to each row and pass them to WritePng or WriteJpeg, which
      // make the library calls in the order the libraries require. EncodeRawPng and EncodeCmykJpeg
      // use the same writers on constant pixels of their own. An error inside a library ends the
      // process instead of raising an exception.
      void AppendToString(png_structp png, png_bytep data, png_size_t size)
      {
        std::string* target = static_cast<std::string*>(png_get_io_ptr(png));
        target->append(reinterpret_cast<const char*>(data), size);
      }

      // Nothing is buffered, so there is nothing to flush. The function still has to exist: given
      // a null pointer, libpng would install its default, which treats the I/O pointer as a FILE.
      void Flush(png_structp) {}

      // Tests only: a failure of libpng on pixels that the test made itself is a broken test.
      void Abort(png_structp, png_const_charp message)
      {
        fprintf(stderr, "libpng failed while encoding a test image: %s\n", message);
        // libpng requires that its error handler does not return. Ending the process meets that
        // without a setjmp in the writer.
        abort();
      }

      // Writes one PNG from row pointers. The rows must already have the layout given by colorType
      // and bitDepth, and swap asks libpng to exchange the bytes of 16-bit samples.
      std::string WritePng(unsigned int width, unsigned int height, int colorType, int bitDepth,
                           bool interlaced, bool swap, const std::vector<const uint8_t*>& rows)
      {
        std::string result;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Abort, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &result, AppendToString, Flush);
        png_set_IHDR(png, info, width, height, bitDepth, colorType,
                     interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (colorType == PNG_COLOR_TYPE_PALETTE)
        {
          // A palette image must carry its palette before the pixel data, so it is set before
          // png_write_info. Only the indices 0 and 1 exist.
          png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
          png_set_PLTE(png, info, palette, 2);
        }
        png_write_info(png, info);
        if (swap)
        {
          // PNG stores 16-bit samples high byte first, while the views hold them in host order:
          // 1000 is e8 03 in little-endian memory and 03 e8 in the file. Write transformations
          // such as this one are set after png_write_info.
          png_set_swap(png);
        }
        std::vector<png_bytep> writable;
        for (const uint8_t* row : rows)
        {
          writable.push_back(const_cast<png_bytep>(row)); // libpng only reads them
        }
        // Takes the whole image at once, so libpng can go over the rows several times for the
        // Adam7 passes.
        png_write_image(png, writable.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return result;
      }
    } // namespace

    std::string EncodePam(const ImageAccessor& image)
    {
      const char* tupleType = nullptr;
      unsigned int depth = 0;
      unsigned int maxValue = 0;
      switch (image.GetFormat())
      {
      case PixelFormat_Grayscale8:
        tupleType = "GRAYSCALE", depth = 1, maxValue = 255;
        break;
      case PixelFormat_Grayscale16:
        tupleType = "GRAYSCALE", depth = 1, maxValue = 65535;
        break;
      case PixelFormat_RGB24:
        tupleType = "RGB", depth = 3, maxValue = 255;
        break;
      case PixelFormat_RGB48:
        tupleType = "RGB", depth = 3, maxValue = 65535;
        break;
      default:
        throw VelkoraException(ErrorCode_NotImplemented);
      }

      std::string result = "P7\nWIDTH " + std::to_string(image.GetWidth()) + "\nHEIGHT " +
                           std::to_string(image.GetHeight()) + "\nDEPTH " + std::to_string(depth) +
                           "\nMAXVAL " + std::to_string(maxValue) + "\nTUPLTYPE " + tupleType +
                           "\nENDHDR\n";
      // Counts pixel bytes only, which keeps row padding out of the file. The cast makes the
      // product a size_t instead of a 32-bit value.
      const size_t rowSize = static_cast<size_t>(image.GetWidth()) * image.GetBytesPerPixel();
      for (unsigned int y = 0; y < image.GetHeight(); y++)
      {
        const char* row = static_cast<const char*>(image.GetConstRow(y));
        const size_t start = result.size();
        result.append(row, rowSize);
        if (maxValue == 65535)
        {
          // PAM wants the high byte first as well. The swap starts at the row just appended, so
          // the header and the earlier rows are not touched again.
          for (size_t i = start; i + 1 < result.size(); i += 2)
          {
            std::swap(result[i], result[i + 1]);
          }
        }
      }
      return result;
    }

    std::string EncodePng(const ImageAccessor& image, bool interlaced)
    {
      int colorType = 0;
      // Stays 8 unless a 16-bit format changes it, and also decides below whether the bytes are
      // swapped.
      int bitDepth = 8;
      switch (image.GetFormat())
      {
      case PixelFormat_Grayscale8:
        colorType = PNG_COLOR_TYPE_GRAY;
        break;
      case PixelFormat_Grayscale16:
        colorType = PNG_COLOR_TYPE_GRAY, bitDepth = 16;
        break;
      case PixelFormat_RGB24:
        colorType = PNG_COLOR_TYPE_RGB;
        break;
      case PixelFormat_RGBA32:
        colorType = PNG_COLOR_TYPE_RGBA;
        break;
      case PixelFormat_RGBA64:
        colorType = PNG_COLOR_TYPE_RGBA, bitDepth = 16;
        break;
      default:
        throw VelkoraException(ErrorCode_NotImplemented);
      }

      std::vector<const uint8_t*> rows(image.GetHeight());
      for (unsigned int y = 0; y < image.GetHeight(); y++)
      {
        // Points into the image itself, so the pitch is respected and no pixel is copied.
        rows[y] = static_cast<const uint8_t*>(image.GetConstRow(y));
      }
      return WritePng(image.GetWidth(), image.GetHeight(), colorType, bitDepth, interlaced,
                      bitDepth == 16, rows);
    }

    // Takes the PNG colour type and bit depth directly, which reaches layouts that EncodePng does
    // not offer, such as palettes or fewer than 8 bits per sample.
    std::string EncodeRawPng(unsigned int width, unsigned int height, int colorType, int bitDepth)
    {
      // Generously sized for any layout: 8 bytes per pixel.
      std::vector<uint8_t> pixels(static_cast<size_t>(width) * 8 * height + 1, 1);
      std::vector<const uint8_t*> rows(height);
      for (unsigned int y = 0; y < height; y++)
      {
        // Rows are 8 bytes per pixel apart, the size of 16-bit RGBA. Smaller layouts just read the
        // beginning of each row.
        rows[y] = pixels.data() + static_cast<size_t>(y) * width * 8;
      }
      return WritePng(width, height, colorType, bitDepth, false, false, rows);
    }

    namespace
    {
      struct JpegDestination
      {
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
      };

      void AbortJpeg(j_common_ptr cinfo)
      {
        char message[JMSG_LENGTH_MAX];
        (*cinfo->err->format_message)(cinfo, message);
        fprintf(stderr, "libjpeg failed while encoding a test image: %s\n", message);
        // libjpeg expects error_exit not to return, and this replaces its default, which would
        // exit the process.
        abort();
      }

      std::string WriteJpeg(unsigned int width, unsigned int height, int components,
                            J_COLOR_SPACE space, int quality, bool progressive,
                            const std::vector<const uint8_t*>& rows)
      {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr errors;
        // The error handler is set before jpeg_create_compress because that call may already
        // report errors through it.
        cinfo.err = jpeg_std_error(&errors);
        errors.error_exit = AbortJpeg;
        jpeg_create_compress(&cinfo);

        // Starting from null and 0 makes jpeg_mem_dest allocate and grow the buffer itself. The
        // final address and size are stored in these two variables when compression finishes.
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = width;
        cinfo.image_height = height;
        cinfo.input_components = components;
        cinfo.in_color_space = space;
        // The defaults depend on in_color_space, so the input fields come first. Quality and
        // progression adjust those defaults, so they come after, and all of it must precede
        // jpeg_start_compress.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        if (progressive)
        {
          jpeg_simple_progression(&cinfo);
        }
        jpeg_start_compress(&cinfo, TRUE);
        for (unsigned int y = 0; y < height; y++)
        {
          JSAMPROW row = const_cast<JSAMPROW>(rows[y]);
          jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);

        // The size is valid only after jpeg_finish_compress. Destroying the compressor does not
        // release the output buffer, so it is copied and then freed here.
        std::string result(reinterpret_cast<const char*>(buffer), size);
        free(buffer);
        return result;
      }
    } // namespace

    std::string EncodeJpeg(const ImageAccessor& image, int quality, bool progressive)
    {
      int components = 0;
      J_COLOR_SPACE space = JCS_UNKNOWN;
      switch (image.GetFormat())
      {
      case PixelFormat_Grayscale8:
        components = 1, space = JCS_GRAYSCALE;
        break;
      case PixelFormat_RGB24:
        components = 3, space = JCS_RGB;
        break;
      default:
        throw VelkoraException(ErrorCode_NotImplemented);
      }

      std::vector<const uint8_t*> rows(image.GetHeight());
      for (unsigned int y = 0; y < image.GetHeight(); y++)
      {
        rows[y] = static_cast<const uint8_t*>(image.GetConstRow(y));
      }
      return WriteJpeg(image.GetWidth(), image.GetHeight(), components, space, quality, progressive,
                       rows);
    }

    std::string EncodeCmykJpeg(unsigned int width, unsigned int height)
    {
      // Four bytes per pixel, one for each of the CMYK channels, all with the value 100.
      std::vector<uint8_t> pixels(static_cast<size_t>(width) * 4 * height, 100);
      std::vector<const uint8_t*> rows(height);
      for (unsigned int y = 0; y < height; y++)
      {
        rows[y] = pixels.data() + static_cast<size_t>(y) * width * 4;
      }
      // With JCS_CMYK as input the libjpeg defaults keep four components in the file, a kind that
      // EncodeJpeg cannot produce.
      return WriteJpeg(width, height, 4, JCS_CMYK, 90, false, rows);
    }
  } // namespace ImageTestEncoders
} // namespace Velkora
