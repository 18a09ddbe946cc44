// Tests of PixelDataReader on crafted layouts: every size comes from the file, so none may wrap,
// and frames must be there before anything reads or allocates for them.
#include "images/PixelDataReader.h"

#include "TestDicomFactory.h"
#include "common/HttpError.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gtest/gtest.h>

using namespace KraleDevServer;

namespace
{
  struct Layout
  {
    const char* name;
    Uint16 rows;
    Uint16 columns;
    Uint16 bitsAllocated;
    Uint16 samples;
    const char* frames; // Number of Frames as written, nullptr for none
    size_t pixelBytes;
  };

  // A 2 x 2 image whose layout and pixel data are then overwritten, as a crafted file would be.
  std::unique_ptr<DcmFileFormat> Craft(const Layout& layout)
  {
    TestDicomFactory::ImageSpec spec;
    spec.values.assign(4, 0);
    std::unique_ptr<DcmFileFormat> file = TestDicomFactory::CreateImage(spec);
    DcmDataset& dataset = *file->getDataset();
    dataset.putAndInsertUint16(DCM_Rows, layout.rows);
    dataset.putAndInsertUint16(DCM_Columns, layout.columns);
    dataset.putAndInsertUint16(DCM_BitsAllocated, layout.bitsAllocated);
    dataset.putAndInsertUint16(DCM_BitsStored, layout.bitsAllocated);
    dataset.putAndInsertUint16(DCM_HighBit, layout.bitsAllocated - 1);
    dataset.putAndInsertUint16(DCM_SamplesPerPixel, layout.samples);
    if (layout.frames != nullptr)
      dataset.putAndInsertString(DCM_NumberOfFrames, layout.frames);
    const std::vector<Uint8> bytes(layout.pixelBytes, 7);
    dataset.putAndInsertUint8Array(DCM_PixelData, bytes.data(), bytes.size());
    return file;
  }
} // namespace

TEST(PixelDataReader, RefusesFramesWhoseDataIsNotThere)
{
  const Layout cases[] = {
      // rows x columns x 2 bytes x frames wraps to less than 1,024 bytes in 64 bits.
      {"wrapping product", 65362, 60104, 16, 1, "2347799568", 1024},
      {"largest frame", 65535, 65535, 32, 3, "1", 1024},
      {"billions of frames", 1, 1, 8, 1, "4000000000", 1024},
      {"one frame missing", 4, 4, 16, 1, "2", 32},
      {"one byte short", 4, 4, 16, 1, nullptr, 30},
  };
  for (const Layout& layout : cases)
  {
    SCOPED_TRACE(layout.name);
    std::unique_ptr<DcmFileFormat> file = Craft(layout);
    try
    {
      const PixelDataReader reader(*file->getDataset());
      ADD_FAILURE() << "accepted " << reader.GetFrameCount() << " frames of "
                    << reader.GetFrameSize() << " bytes";
    }
    catch (const HttpError& error)
    {
      EXPECT_EQ(415, error.GetStatus());
      EXPECT_NE(std::string::npos, error.GetDetails().find("pixel data")) << error.GetDetails();
    }
  }
}

TEST(PixelDataReader, RefusesNumbersOfFramesThatAreNotNumbers)
{
  const char* texts[] = {"0", "-1", "abc", "3x", "99999999999999999999"};
  for (const char* text : texts)
  {
    SCOPED_TRACE(text);
    std::unique_ptr<DcmFileFormat> file = Craft({"", 1, 1, 8, 1, text, 1024});
    EXPECT_THROW(PixelDataReader reader(*file->getDataset()), HttpError);
  }
}

TEST(PixelDataReader, AcceptsExactlyTheDeclaredFrames)
{
  // An odd length carries one padding byte, which is not a frame's.
  const Layout cases[] = {
      {"two frames", 4, 4, 16, 1, "2", 64},
      {"padded odd frame", 3, 1, 8, 1, nullptr, 4},
      {"colour", 2, 2, 8, 3, " 3 ", 36},
  };
  for (const Layout& layout : cases)
  {
    SCOPED_TRACE(layout.name);
    std::unique_ptr<DcmFileFormat> file = Craft(layout);
    const PixelDataReader reader(*file->getDataset());
    EXPECT_EQ(static_cast<size_t>(layout.rows) * layout.columns * layout.samples *
                  (layout.bitsAllocated / 8),
              reader.GetFrameSize());
    EXPECT_EQ(reader.GetFrameSize() * reader.GetFrameCount(), reader.GetAllFrames().size());
  }
}
