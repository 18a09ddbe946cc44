// A CT slice packed into 16-bit texels and a dose slice coloured through its lookup table, each
// beside a memcpy of the bytes it writes; the thick-line vertices of a structure contour beside a
// memcpy of the same vertex data.
#include "RenderingBenchmarkCases.h"

#include "OpenGL/LookupTableColoring.h"
#include "OpenGL/PackedFloatTexture.h"
#include "OpenGL/ThickLinesGeometry.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace VelkoraKrale
{
  namespace
  {
    // Builds a float slice, a lookup table and an elliptical contour once, then returns three
    // cases that run the renderers' CPU steps on them. Each case is paired with a memcpy through
    // shared buffers, sized to the output of that step. The inputs are owned jointly by the
    // lambdas, so they last as long as any case does.
    const unsigned int SIZE = 512;
    const unsigned int CONTOUR_POINTS = 2000;

    void KeepAlive(const void* p)
    {
      asm volatile("" : : "r"(p) : "memory");
    }

    struct Inputs
    {
      std::unique_ptr<Velkora::Image> slice;
      std::unique_ptr<Velkora::Image> colored;
      std::string lut;
      PolylineSceneLayer contour;
      std::string copySource;
      std::string copyTarget;

      // The buffers hold 512 x 512 x 4 = 1048576 bytes, and bytes must not exceed that. The
      // references use 786432, 1048576 and 384000; a larger case needs larger buffers.
      void Copy(size_t bytes)
      {
        memcpy(&copyTarget[0], copySource.data(), bytes);
        KeepAlive(copyTarget.data());
      }
    };

    // Hounsfield-like values from -1000 to 2999.
    std::unique_ptr<Velkora::Image> MakeSlice()
    {
      std::unique_ptr<Velkora::Image> image(
          new Velkora::Image(Velkora::PixelFormat_Float32, SIZE, SIZE));
      for (unsigned int y = 0; y < SIZE; y++)
      {
        float* row = static_cast<float*>(image->GetRow(y));
        for (unsigned int x = 0; x < SIZE; x++)
        {
          // The remainder is taken on unsigned integers before the conversion to float. Pixel
          // (511, 511) gives 10220 % 4000 = 2220, hence 1220.
          row[x] = -1000.0f + static_cast<float>((x * 7 + y * 13) % 4000);
        }
      }
      return image;
    }
  } // namespace

  void GetRenderingBenchmarkCases(std::vector<Velkora::ImagesBenchmarkCase>& target)
  {
    target.clear();

    std::shared_ptr<Inputs> inputs = std::make_shared<Inputs>();
    inputs->slice = MakeSlice();
    inputs->colored.reset(new Velkora::Image(Velkora::PixelFormat_RGBA32, SIZE, SIZE));
    inputs->lut.assign(1024, '\x7f');
    PolylineSceneLayer::Points points;
    for (unsigned int i = 0; i < CONTOUR_POINTS; i++)
    {
      // Evaluated from the left in double, so i / CONTOUR_POINTS is never an integer division.
      // Point 500 is at a quarter turn, about (0, 80). The last point stops one step short of the
      // first instead of repeating it.
      const double angle = 2 * M_PI * i / CONTOUR_POINTS;
      points.emplace_back(100 * std::cos(angle), 80 * std::sin(angle));
    }
    inputs->contour.AppendChain(points, true, 255, 0, 0);
    inputs->copySource.assign(SIZE * SIZE * 4, 7);
    inputs->copyTarget.resize(SIZE * SIZE * 4);

    // 6 vertices of 8 floats (position and side, miter, colour) per segment.
    const size_t vertexBytes = CONTOUR_POINTS * 6 * 8 * sizeof(float);

    Inputs* in = inputs.get();
    // The packed texture is constructed and destroyed inside the body, so its cost is part of the
    // measurement.
    target.push_back({"Pack a 512x512 float slice into 16-bit texels", "memcpy 768 KiB",
                      [inputs, in]()
                      {
                        PackedFloatTexture packed(*in->slice);
                        KeepAlive(packed.GetTexture().GetConstBuffer());
                      },
                      [inputs, in]() { in->Copy(SIZE * SIZE * 3); }});
    // The target image is allocated beforehand and overwritten on each run, so unlike the packing
    // case this one excludes the allocation of its output.
    target.push_back({"Colour a 512x512 dose slice through its table", "memcpy 1 MiB",
                      [inputs, in]()
                      {
                        LookupTableColoring::Apply(*in->colored, *in->slice, -1000, 3000, in->lut,
                                                   false);
                        KeepAlive(in->colored->GetConstBuffer());
                      },
                      [inputs, in]() { in->Copy(SIZE * SIZE * 4); }});
    // The byte count assumes one segment per point, as in a closed ring: 2000 x 6 x 8 x 4 =
    // 384000. It is a constant expression read by value, so the lambda can use it without
    // capturing it.
    target.push_back({"Thick-line vertices of a 2000-point contour", "memcpy 375 KiB",
                      [inputs, in]()
                      {
                        ThickLinesGeometry geometry(in->contour);
                        KeepAlive(geometry.GetCoords().data());
                      },
                      [inputs, in]() { in->Copy(vertexBytes); }});
  }
} // namespace VelkoraKrale
