// A stretched web-viewer JPEG answer of 512 x 512, decoded whole and stretched alone.
#include "OracleBenchmarkCases.h"

#include "Images/Image.h"
#include "Images/JpegReader.h"
#include "Images/tests/ImageTestEncoders.h"
#include "Oracle/GetVelkoraWebViewerJpegCommand.h"
#include "Toolbox/Toolbox.h"

#include <cstring>
#include <memory>
#include <string>

namespace VelkoraKrale
{
  namespace
  {
    // Prepares one set of inputs and returns two cases that share it, each pairing a piece of work
    // with a cheaper reference. A synthetic preview is encoded to JPEG, then to base64, and
    // wrapped in a JSON answer; the first case decodes that answer and the second stretches the
    // unencoded preview directly. Preparation happens while the list is built, so the case bodies
    // only do the work being compared.
    const unsigned int SIZE = 512;

    // Tells the optimiser that the bytes behind `p` are used, so a copy is never dropped.
    void KeepAlive(const void* p)
    {
      // The empty assembly emits no instruction, but takes the pointer as input and declares
      // memory clobbered, so the compiler must finish earlier writes to what it points at.
      asm volatile("" : : "r"(p) : "memory");
    }

    struct Inputs
    {
      std::unique_ptr<Velkora::Image> preview;
      std::string jpeg;
      std::string answer;
      GetVelkoraWebViewerJpegCommand command;
      Velkora::JpegReader reader;
      std::string copySource;
      std::string copyTarget;
    };

    // A body with texture in a dark field, as the plug-in's previews of a CT slice look.
    std::unique_ptr<Velkora::Image> MakePreview()
    {
      std::unique_ptr<Velkora::Image> image(
          new Velkora::Image(Velkora::PixelFormat_Grayscale8, SIZE, SIZE));
      uint32_t seed = 1;
      for (unsigned int y = 0; y < SIZE; y++)
      {
        uint8_t* row = static_cast<uint8_t*>(image->GetRow(y));
        for (unsigned int x = 0; x < SIZE; x++)
        {
          // Unsigned overflow wraps, so this is a repeatable pseudo-random sequence with a fixed
          // start: each run encodes the same picture. The top three bits give noise from 0 to 7.
          seed = seed * 1664525u + 1013904223u;
          const int dx = static_cast<int>(x) - 256;
          const int dy = static_cast<int>(y) - 256;
          const unsigned int body = (dx * dx + dy * dy < 200 * 200) ? 120 : 0;
          // The largest possible sum is 120 + 59 + 7 = 186, so the cast to 8 bits never truncates.
          // Pixel (0, 0) lies outside the disc of radius 200 and gets 0 + 0 + 1 = 1.
          row[x] = static_cast<uint8_t>(body + (x * 3 + y * 5) % 60 + (seed >> 29));
        }
      }
      return image;
    }
  } // namespace

  void GetOracleBenchmarkCases(std::vector<Velkora::ImagesBenchmarkCase>& target)
  {
    target.clear();

    std::shared_ptr<Inputs> inputs = std::make_shared<Inputs>();
    inputs->preview = MakePreview();
    inputs->jpeg = Velkora::ImageTestEncoders::EncodeJpeg(*inputs->preview, 90);
    std::string base64;
    Velkora::Toolbox::EncodeBase64(base64, inputs->jpeg);
    inputs->answer = "{\"Velkora\":{\"PixelData\":\"" + base64 +
                     "\",\"Stretched\":true,\"IsSigned\":true,\"Compression\":\"Jpeg\","
                     "\"StretchLow\":-1000,\"StretchHigh\":3000}}";
    inputs->command.SetExpectedPixelFormat(Velkora::PixelFormat_SignedGrayscale16);
    inputs->copySource.assign(SIZE * SIZE * 2, 7);
    inputs->copyTarget.resize(SIZE * SIZE * 2);

    Inputs* in = inputs.get();
    // The lambdas work through the plain pointer, yet must also capture the shared one: it keeps
    // the inputs alive after this function returns, and without it the plain pointer would dangle.
    // The reference starts from the bare JPEG bytes, without the JSON and base64 around them.
    target.push_back({"Web-viewer JPEG answer 512x512 stretched to int16", "JpegReader, same JPEG",
                      [inputs, in]() { KeepAlive(in->command.DecodeAnswer(in->answer).get()); },
                      [inputs, in]() { in->reader.ReadFromMemory(in->jpeg); }});
    // The reference copies 512 x 512 x 2 = 524288 bytes, the size of the stretched 16-bit image.
    target.push_back({"Stretch 512x512 to int16 (StretchTable)", "memcpy 512 KiB",
                      [inputs, in]()
                      {
                        KeepAlive(
                            GetVelkoraWebViewerJpegCommand::Stretch(
                                *in->preview, Velkora::PixelFormat_SignedGrayscale16, -1000, 3000)
                                .get());
                      },
                      [inputs, in]()
                      {
                        memcpy(&in->copyTarget[0], in->copySource.data(), in->copySource.size());
                        KeepAlive(in->copyTarget.data());
                      }});
  }
} // namespace VelkoraKrale
