// The image benchmarks: each framework call paired with the bare call it wraps.
#include "Images/benchmarks/ImagesBenchmarkCases.h"

#include "Images/Image.h"
#include "Images/ImageProcessing.h"
#include "Images/JpegReader.h"
#include "Images/PamReader.h"
#include "Images/PngReader.h"
#include "Images/tests/ImageTestEncoders.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Velkora
{
  namespace
  {
    // Pattern centres its disc on 256, half of this, and the case names spell out 512x512, so a
    // change here has to be carried there too.
    const unsigned int SIZE = 512;

    // Tells the optimiser that the bytes behind `p` are used, so a copy is never dropped.
    void KeepAlive(void* p)
    {
      // The empty statement emits no instruction, but its "memory" clobber makes the compiler
      // assume that the bytes are read and written here.
      asm volatile("" : : "r"(p) : "memory");
    }

    // Something like a CT slice: a smooth body with texture, so that compression is realistic.
    uint32_t Pattern(unsigned int x, unsigned int y, uint32_t& seed)
    {
      // A linear congruential step modulo 2^32. The seed carries over from pixel to pixel, so the
      // noise depends on the order of the calls, and a fixed starting seed gives the same image on
      // each run.
      seed = seed * 1664525u + 1013904223u;
      // Converted to int before subtracting, since an unsigned x below 256 would wrap around.
      const int dx = static_cast<int>(x) - 256;
      const int dy = static_cast<int>(y) - 256;
      const uint32_t body = (dx * dx + dy * dy < 200 * 200) ? 1000u : 0u;
      // The noise is the top four bits, 0 to 15. The largest sum is 1000 + 199 + 15 = 1214; at the
      // centre (256, 256) it is 1000 + 2048 % 200 = 1048 plus the noise.
      return body + ((x * 3 + y * 5) % 200) + (seed >> 28);
    }

    std::unique_ptr<Image> MakeGray8()
    {
      std::unique_ptr<Image> image(new Image(PixelFormat_Grayscale8, SIZE, SIZE));
      uint32_t seed = 1;
      for (unsigned int y = 0; y < SIZE; y++)
      {
        uint8_t* row = static_cast<uint8_t*>(image->GetRow(y));
        for (unsigned int x = 0; x < SIZE; x++)
        {
          // Dividing by 5 brings the maximum of 1214 down to 242, which fits a byte without
          // wrapping.
          row[x] = static_cast<uint8_t>(Pattern(x, y, seed) / 5);
        }
      }
      return image;
    }

    std::unique_ptr<Image> MakeGray16()
    {
      std::unique_ptr<Image> image(new Image(PixelFormat_Grayscale16, SIZE, SIZE));
      uint32_t seed = 1;
      for (unsigned int y = 0; y < SIZE; y++)
      {
        uint16_t* row = static_cast<uint16_t*>(image->GetRow(y));
        for (unsigned int x = 0; x < SIZE; x++)
        {
          row[x] = static_cast<uint16_t>(Pattern(x, y, seed));
        }
      }
      return image;
    }

    // Shared by the closures of all the cases. The readers live here rather than in the closures,
    // so each iteration decodes into a reader that has already been used, as with a series of
    // frames.
    struct Inputs
    {
      std::string jpeg;
      std::string png;
      std::string pam;
      std::unique_ptr<Image> gray8;
      // Target of the conversion case, and modified in place by the shift-scale case.
      std::unique_ptr<Image> signed16;
      std::vector<uint8_t> scratch;    // Output of the bare decoders
      std::vector<uint8_t> copySource; // memcpy of the bytes of a signed 16-bit image
      std::vector<uint8_t> copyTarget;
      JpegReader jpegReader;
      PngReader pngReader;
      // In the aligned mode the pixels are copied to a block of their own, which makes a memcpy of
      // the same size a meaningful baseline.
      PamReader pamReader{true};
    };

    // `target` must already be large enough for the whole image, as rows are written through raw
    // pointers without resizing it.
    void DecodeJpegBare(const std::string& jpeg, std::vector<uint8_t>& target)
    {
      jpeg_decompress_struct cinfo;
      jpeg_error_mgr errors;
      // The error manager has to be in place before jpeg_create_decompress, which may already
      // report through it.
      cinfo.err = jpeg_std_error(&errors);
      jpeg_create_decompress(&cinfo);
      jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()),
                   static_cast<unsigned long>(jpeg.size()));
      jpeg_read_header(&cinfo, TRUE);
      jpeg_start_decompress(&cinfo);
      // The output dimensions are set by jpeg_start_decompress, so the pitch cannot be computed
      // earlier.
      const size_t pitch = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
      while (cinfo.output_scanline < cinfo.output_height)
      {
        // jpeg_read_scanlines advances output_scanline, which both selects the next row and ends
        // the loop.
        JSAMPROW row = target.data() + cinfo.output_scanline * pitch;
        jpeg_read_scanlines(&cinfo, &row, 1);
      }
      jpeg_finish_decompress(&cinfo);
      jpeg_destroy_decompress(&cinfo);
    }

    struct PngInput
    {
      const std::string* data;
      size_t position;
    };

    // Serves libpng from memory, with the cursor kept in the PngInput given to png_set_read_fn.
    // The string must hold a complete PNG.
    void ReadPngBare(png_structp png, png_bytep target, png_size_t size)
    {
      PngInput* input = static_cast<PngInput*>(png_get_io_ptr(png));
      memcpy(target, input->data->data() + input->position, size);
      input->position += size;
    }

    void DecodePngBare(const std::string& data, std::vector<uint8_t>& target)
    {
      png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
      png_infop info = png_create_info_struct(png);
      PngInput input = {&data, 0};
      png_set_read_fn(png, &input, ReadPngBare);
      png_read_info(png, info);
      // PNG stores 16-bit samples in big-endian order. Swapping them matches what PngReader
      // delivers, and must be requested before png_read_update_info so that the row size read
      // below reflects it.
      png_set_swap(png);
      png_read_update_info(png, info);
      const size_t pitch = png_get_rowbytes(png, info);
      const png_uint_32 height = png_get_image_height(png, info);
      std::vector<png_bytep> rows(height);
      for (png_uint_32 y = 0; y < height; y++)
      {
        rows[y] = target.data() + y * pitch;
      }
      png_read_image(png, rows.data());
      png_read_end(png, nullptr);
      png_destroy_read_struct(&png, &info, nullptr);
    }

    // Compares the view as one block, pitch included. The bare decoders write rows without
    // padding, so the framework's view must have none either. The bare buffer may be larger: the
    // JPEG fills 262144 of the 524288 scratch bytes.
    void CheckSameBytes(const char* what, const ImageAccessor& image,
                        const std::vector<uint8_t>& bare)
    {
      const size_t size = static_cast<size_t>(image.GetPitch()) * image.GetHeight();
      if (size > bare.size() || memcmp(image.GetConstBuffer(), bare.data(), size) != 0)
      {
        fprintf(stderr, "%s: the framework and the bare decoder disagree\n", what);
        abort();
      }
    }

    // The viewer's path for a stretched JPEG answer with the range [-1000, 3000].
    void StretchToSigned16(const ImageAccessor& jpeg)
    {
      Image target(PixelFormat_SignedGrayscale16, jpeg.GetWidth(), jpeg.GetHeight());
      ConvertImage(target, jpeg);
      const float low = -1000;
      const float high = 3000;
      const float scaling = (high - low) / 255.0f;
      // The offset is in source units, applied before the scaling: 4000 / 255 is about 15.69 and
      // -1000 / 15.69 about -63.75, so 0 maps to -1000 and 255 to 191.25 * 15.69 = 3000.
      ShiftScaleImage(target, low / scaling, scaling, true);
    }
  } // namespace

  void GetImagesBenchmarkCases(std::vector<ImagesBenchmarkCase>& target)
  {
    target.clear();

    std::shared_ptr<Inputs> inputs = std::make_shared<Inputs>();
    inputs->gray8 = MakeGray8();
    std::unique_ptr<Image> gray16 = MakeGray16();
    inputs->jpeg = ImageTestEncoders::EncodeJpeg(*inputs->gray8, 90);
    inputs->png = ImageTestEncoders::EncodePng(*gray16);
    inputs->pam = ImageTestEncoders::EncodePam(*gray16);
    inputs->signed16.reset(new Image(PixelFormat_SignedGrayscale16, SIZE, SIZE));
    // Gives the shift-scale case real content even when the conversion case is not run before it.
    ConvertImage(*inputs->signed16, *inputs->gray8);
    inputs->scratch.resize(SIZE * SIZE * 2);
    inputs->copySource.assign(SIZE * SIZE * 2, 7);
    inputs->copyTarget.resize(SIZE * SIZE * 2);

    // The closures reach the inputs through this pointer, but also capture the shared_ptr: without
    // it the inputs would be destroyed when this function returns.
    Inputs* in = inputs.get();

    // Both sides of a pair must do the same work: their outputs are compared once.
    in->jpegReader.ReadFromMemory(in->jpeg);
    DecodeJpegBare(in->jpeg, in->scratch);
    // Has to come before the PNG decoding, which overwrites the same scratch buffer.
    CheckSameBytes("JPEG", in->jpegReader, in->scratch);
    in->pngReader.ReadFromMemory(in->png);
    DecodePngBare(in->png, in->scratch);
    CheckSameBytes("PNG", in->pngReader, in->scratch);
    // Baseline of several cases below: 512 * 512 * 2 bytes, the size of one 16-bit image. It is a
    // yardstick for the cost, not an equivalent computation.
    const std::function<void()> memcpy16 = [inputs, in]()
    {
      memcpy(in->copyTarget.data(), in->copySource.data(), in->copySource.size());
      KeepAlive(in->copyTarget.data());
    };

    target.push_back({"JpegReader 512x512 8-bit", "libjpeg-turbo decode",
                      [inputs, in]() { in->jpegReader.ReadFromMemory(in->jpeg); },
                      [inputs, in]() { DecodeJpegBare(in->jpeg, in->scratch); }});
    target.push_back({"PngReader 512x512 16-bit", "libpng decode",
                      [inputs, in]() { in->pngReader.ReadFromMemory(in->png); },
                      [inputs, in]() { DecodePngBare(in->png, in->scratch); }});
    target.push_back({"PamReader 512x512 16-bit (aligned)", "memcpy 512 KiB",
                      [inputs, in]() { in->pamReader.ReadFromMemory(in->pam); }, memcpy16});
    target.push_back({"ConvertImage 8-bit to int16", "memcpy 512 KiB",
                      [inputs, in]() { ConvertImage(*in->signed16, *in->gray8); }, memcpy16});
    target.push_back({"ShiftScaleImage int16 rounded", "memcpy 512 KiB",
                      [inputs, in]()
                      {
                        // Scaling of 1 with offset 0 would be skipped: a round trip instead.
                        ShiftScaleImage(*in->signed16, 0, 1.5f, true);
                        // Undoing the first scaling keeps the values in range over any number of
                        // iterations: 242 becomes 363, then 242 again.
                        ShiftScaleImage(*in->signed16, 0, 1.0f / 1.5f, true);
                      },
                      [inputs, in]()
                      {
                        // Two copies, there and back, to match the two passes over the image on
                        // the framework side.
                        memcpy(in->copyTarget.data(), in->copySource.data(), in->copySource.size());
                        memcpy(in->copySource.data(), in->copyTarget.data(), in->copySource.size());
                        KeepAlive(in->copySource.data());
                      }});
    // The 8-bit image is passed directly, so JPEG decoding is not part of this time.
    target.push_back({"Stretched JPEG path 512x512 (new image, convert, shift-scale)",
                      "memcpy 512 KiB", [inputs, in]() { StretchToSigned16(*in->gray8); },
                      memcpy16});
  }
} // namespace Velkora
