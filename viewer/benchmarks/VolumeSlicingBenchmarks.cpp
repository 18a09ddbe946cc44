// Cutting a 512 x 512 x 300 signed 16-bit CT along each projection and turning the cut into the
// CT layer's float texture, as a view does on every slice change; each next to a memcpy of the
// slice's own bytes in the same run (x_memcpy).
#include "MemcpyReference.h"
#include "Scene2D/TextureBaseSceneLayer.h"
#include "Volumes/DicomInstanceParameters.h"
#include "Volumes/GrayscaleStyleConfigurator.h"
#include "Volumes/VoxelBuffer.h"

#include "DicomFormat/DicomTag.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace VelkoraKrale;

namespace
{
  // A synthetic volume and a matching set of DICOM parameters are built once and shared by all the
  // benchmarks. CutAndTexture() is the common body of the three cuts: it reads one slice along an
  // axis and makes a texture from it, while the callers choose the axis, the index and the byte
  // count. The last benchmark goes the other way and writes a slice into the volume. Each passes
  // its work as a lambda to RunAgainstMemcpy(), with the size of the copy to compare it with.
  const unsigned int Width = 512, Height = 512, Depth = 300;

  VoxelBuffer& Volume()
  {
    // The buffer is never deleted, so it stays valid for the whole process; its voxels take 512 *
    // 512 * 300 * 2 bytes, about 157 MB.
    static VoxelBuffer* volume = []
    {
      auto buffer =
          new VoxelBuffer(Velkora::PixelFormat_SignedGrayscale16, Width, Height, Depth, false);
      for (unsigned int z = 0; z < Depth; z++)
      {
        // The writer's scope is one slice, so each is closed before the next is opened.
        VoxelBuffer::SliceWriter writer(*buffer, z);
        for (unsigned int y = 0; y < Height; y++)
        {
          int16_t* row = static_cast<int16_t*>(writer.GetAccessor().GetRow(y));
          for (unsigned int x = 0; x < Width; x++)
          {
            // Values span -1000 to 1999. At x = 10, y = 20, z = 5 the sum is 345; subtracting 1000
            // wraps in unsigned arithmetic, and the cast to 16 bits brings it back to -655.
            row[x] = static_cast<int16_t>((x * 7 + y * 13 + z * 3) % 3000 - 1000);
          }
        }
      }
      return buffer;
    }();
    return *volume;
  }

  const DicomInstanceParameters& Parameters()
  {
    static const DicomInstanceParameters* parameters = []
    {
      Velkora::DicomMap tags;
      tags.SetValue(Velkora::DICOM_TAG_STUDY_INSTANCE_UID, "1", false);
      tags.SetValue(Velkora::DICOM_TAG_SERIES_INSTANCE_UID, "1.1", false);
      tags.SetValue(Velkora::DICOM_TAG_SOP_INSTANCE_UID, "1.1.1", false);
      tags.SetValue(Velkora::DICOM_TAG_COLUMNS, "512", false);
      tags.SetValue(Velkora::DICOM_TAG_ROWS, "512", false);
      // These four tags describe a signed 16-bit pixel and must stay in step with the format given
      // to the buffer in Volume().
      tags.SetValue(Velkora::DICOM_TAG_BITS_ALLOCATED, "16", false);
      tags.SetValue(Velkora::DICOM_TAG_BITS_STORED, "16", false);
      tags.SetValue(Velkora::DICOM_TAG_HIGH_BIT, "15", false);
      tags.SetValue(Velkora::DICOM_TAG_PIXEL_REPRESENTATION, "1", false);
      tags.SetValue(Velkora::DICOM_TAG_SAMPLES_PER_PIXEL, "1", false);
      tags.SetValue(Velkora::DICOM_TAG_PHOTOMETRIC_INTERPRETATION, "MONOCHROME2", false);
      // A stored 1000 becomes 1000 * 1 - 1024 = -24, inside the window of roughly -160 to 240 set
      // below.
      tags.SetValue(Velkora::DICOM_TAG_RESCALE_INTERCEPT, "-1024", false);
      tags.SetValue(Velkora::DICOM_TAG_RESCALE_SLOPE, "1", false);
      tags.SetValue(Velkora::DICOM_TAG_WINDOW_CENTER, "40", false);
      tags.SetValue(Velkora::DICOM_TAG_WINDOW_WIDTH, "400", false);
      return new DicomInstanceParameters(tags);
    }();
    return *parameters;
  }

  // The caller must pass sliceBytes for the chosen axis, since nothing here derives it from the
  // projection.
  void CutAndTexture(benchmark::State& state, ProjectionAxis projection, unsigned int index,
                     size_t sliceBytes)
  {
    const GrayscaleStyleConfigurator configurator;
    Volume(); // built once, before any timing
    Parameters();
    RunAgainstMemcpy(state, sliceBytes,
                     [&]
                     {
                       // Created inside the lambda so that extracting the slice is timed too; it
                       // also has to outlive the accessor handed to the configurator.
                       const VoxelBuffer::SliceReader reader(Volume(), projection, index);
                       std::unique_ptr<TextureBaseSceneLayer> texture =
                           configurator.CreateTextureFromDicom(reader.GetAccessor(), Parameters());
                       benchmark::DoNotOptimize(texture->GetTexture().GetConstBuffer());
                     });
  }

  void BM_CutAxialSliceToTexture(benchmark::State& state)
  {
    // The size_t cast comes first so that the whole product is computed in that type: 512 * 512 *
    // 2 = 524288 bytes.
    CutAndTexture(state, ProjectionAxis_Axial, Depth / 2, size_t(Width) * Height * 2);
  }

  void BM_CutCoronalSliceToTexture(benchmark::State& state)
  {
    // A coronal cut has one row per slice: 512 * 300 * 2 = 307200 bytes.
    CutAndTexture(state, ProjectionAxis_Coronal, Height / 2, size_t(Width) * Depth * 2);
  }

  void BM_CutSagittalSliceToTexture(benchmark::State& state)
  {
    CutAndTexture(state, ProjectionAxis_Sagittal, Width / 2, size_t(Height) * Depth * 2);
  }

  void BM_StoreAxialSlice(benchmark::State& state)
  {
    // What each arriving slice costs, the transposed copy for sagittal cuts included.
    Velkora::Image slice(Velkora::PixelFormat_SignedGrayscale16, Width, Height);
    Volume();
    RunAgainstMemcpy(state, size_t(Width) * Height * 2,
                     [&]
                     {
                       // Slice 100. The writer is destroyed at the end of each run of the lambda,
                       // so the work of its destructor is timed as well.
                       VoxelBuffer::SliceWriter writer(Volume(), Depth / 3);
                       // A single copy for the whole slice relies on both images having packed
                       // rows of 1024 bytes.
                       memcpy(writer.GetAccessor().GetBuffer(), slice.GetConstBuffer(),
                              size_t(Width) * Height * 2);
                     });
  }
} // namespace

// Benchmarks run in registration order by default, so the store, which overwrites slice 100 of the
// shared volume, comes after the cuts that read it.
BENCHMARK(BM_CutAxialSliceToTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CutCoronalSliceToTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CutSagittalSliceToTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreAxialSlice)->Unit(benchmark::kMicrosecond);
