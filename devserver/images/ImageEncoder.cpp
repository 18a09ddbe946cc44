// Encodes rendered frames as PNG (libpng), PAM (Netpbm's P7) or JPEG (libjpeg-turbo).
#include "images/ImageEncoder.h"

#include "common/HttpError.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <stdexcept>

namespace KraleDevServer
{
  namespace
  {
    // libpng hands over its output in pieces; each is appended to the string that EncodePng
    // registered as the I/O pointer.
    void AppendPngData(png_structp png, png_bytep data, png_size_t length)
    {
      std::string* target = static_cast<std::string*>(png_get_io_ptr(png));
      target->append(reinterpret_cast<const char*>(data), length);
    }

    // Output goes straight to memory, so there is nothing to flush.
    void FlushPngData(png_structp) {}

    // Rows in the byte order of the file formats: 16-bit samples big-endian.
    std::vector<uint8_t> ToBigEndianRows(const RenderedImage& image)
    {
      // Works on a copy, so the caller's image keeps its byte order; 8-bit and RGB pixels pass
      // through unchanged.
      std::vector<uint8_t> bytes(image.pixels);
      if (image.format == RenderedFormat_Grayscale16)
      {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
          std::swap(bytes[i], bytes[i + 1]);
      }
      return bytes;
    }

    // libjpeg only knows the base part. It has to stay the first member, because OnJpegError casts
    // the base pointer back to the whole structure to reach the jump buffer.
    struct JpegErrorManager
    {
      jpeg_error_mgr base;
      std::jmp_buf jump;
    };

    // Replaces libjpeg's default handler, which would end the process. An error_exit handler must
    // not return to the library, hence the jump back into EncodeJpeg.
    void OnJpegError(j_common_ptr info)
    {
      std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
    }
  } // namespace

  // Collects the whole file in a string. The row pointers refer to the local big-endian copy, so
  // that copy has to live until png_write_image is done.
  std::string ImageEncoder::EncodePng(const RenderedImage& image)
  {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
      throw std::runtime_error("Cannot create a PNG encoder");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
      png_destroy_write_struct(&png, nullptr);
      throw std::runtime_error("Cannot create a PNG encoder");
    }

    std::string result;
    const std::vector<uint8_t> bytes = ToBigEndianRows(image);
    std::vector<png_bytep> rows(image.height);
    // Widened before multiplying, so that the row offsets are computed in size_t and not in 32
    // bits.
    const size_t pitch = static_cast<size_t>(image.width) * image.GetBytesPerPixel();
    for (unsigned int y = 0; y < image.height; y++)
      rows[y] = const_cast<png_bytep>(bytes.data() + y * pitch);

    // With no error callback given, libpng reports errors by jumping here. The jump point has to
    // be set before the write calls that can fail; the branch frees the libpng structures and
    // turns the error into an exception.
    if (setjmp(png_jmpbuf(png)))
    {
      png_destroy_write_struct(&png, &info);
      throw std::runtime_error("PNG encoding failed");
    }

    png_set_write_fn(png, &result, AppendPngData, FlushPngData);
    const int colorType =
        (image.format == RenderedFormat_Rgb24) ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
    const int depth = (image.format == RenderedFormat_Grayscale16) ? 16 : 8;
    png_set_IHDR(png, info, image.width, image.height, depth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Medical images compress little better at higher levels and cost much more time.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return result;
  }

  // A text header followed directly by the raw rows without padding. A 2 x 1 image of 16-bit
  // grayscale has DEPTH 1, MAXVAL 65535 and four bytes after ENDHDR.
  std::string ImageEncoder::EncodePam(const RenderedImage& image)
  {
    const bool rgb = (image.format == RenderedFormat_Rgb24);
    char header[256];
    std::snprintf(header, sizeof(header),
                  "P7\nWIDTH %u\nHEIGHT %u\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n",
                  image.width, image.height, rgb ? 3 : 1,
                  image.format == RenderedFormat_Grayscale16 ? 65535 : 255,
                  rgb ? "RGB" : "GRAYSCALE");
    const std::vector<uint8_t> bytes = ToBigEndianRows(image);
    std::string result(header);
    result.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return result;
  }

  std::string ImageEncoder::EncodeJpeg(const RenderedImage& image, int quality)
  {
    if (image.format == RenderedFormat_Grayscale16)
      throw HttpError::UnsupportedMediaType("JPEG cannot hold 16-bit pixels");
    if (quality < 1 || quality > 100)
      throw HttpError::BadRequest("JPEG quality must be between 1 and 100");

    jpeg_compress_struct info;
    JpegErrorManager error;
    // The error manager must be in place before jpeg_create_compress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnJpegError;

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump))
    {
      jpeg_destroy_compress(&info);
      free(buffer);
      throw std::runtime_error("JPEG encoding failed");
    }

    jpeg_create_compress(&info);
    // Given a null buffer, libjpeg allocates the memory itself and enlarges it as needed. It stays
    // the caller's to release with free, also after the compressor is destroyed.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = image.width;
    info.image_height = image.height;
    const bool rgb = (image.format == RenderedFormat_Rgb24);
    info.input_components = rgb ? 3 : 1;
    info.in_color_space = rgb ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    // Has to follow jpeg_set_defaults, which would otherwise reset the quantization tables. TRUE
    // limits their entries to the baseline range.
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);

    const size_t pitch = static_cast<size_t>(image.width) * image.GetBytesPerPixel();
    while (info.next_scanline < info.image_height)
    {
      // next_scanline is advanced by jpeg_write_scanlines, so it serves both as the loop counter
      // and as the row index.
      JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + info.next_scanline * pitch);
      jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out the remaining data and sets the final buffer and size, so neither may be used for
    // the result before this call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);

    std::string result(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return result;
  }
} // namespace KraleDevServer
