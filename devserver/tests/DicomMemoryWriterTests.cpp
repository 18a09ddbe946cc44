// Tests of DicomMemoryWriter: the bytes in memory are those of the file on disk, at any size.
#include "dicom/DicomMemoryWriter.h"

#include "TestDicomFactory.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

using namespace KraleDevServer;

namespace
{
  // What DCMTK itself writes to disk for the same file.
  std::string SaveAndRead(DcmFileFormat& file, E_TransferSyntax syntax, E_EncodingType encoding)
  {
    char path[] = "/tmp/krale-memory-writer-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
      throw std::runtime_error("no temporary file");
    close(fd);
    const OFCondition status = file.saveFile(path, syntax, encoding);
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    std::remove(path);
    if (status.bad())
      throw std::runtime_error(status.text());
    return bytes.str();
  }

  // `pixels` values of 16 bits: 2 bytes each.
  std::unique_ptr<DcmFileFormat> CreateImage(unsigned int rows, unsigned int columns)
  {
    TestDicomFactory::ImageSpec spec;
    spec.rows = rows;
    spec.columns = columns;
    spec.values.resize(static_cast<size_t>(rows) * columns);
    for (size_t i = 0; i < spec.values.size(); i++)
      spec.values[i] = static_cast<int64_t>((i * 7919) % 65536);
    return TestDicomFactory::CreateImage(spec);
  }
} // namespace

TEST(DicomMemoryWriter, FilesOfAnySizeAreWrittenAsOnDisk)
{
  const struct
  {
    unsigned int rows;
    unsigned int columns;
    E_TransferSyntax syntax;
    E_EncodingType encoding;
  } cases[] = {
      {2, 2, EXS_LittleEndianExplicit, EET_ExplicitLength},
      // Larger than the writer's buffer, several times over.
      {512, 512, EXS_LittleEndianExplicit, EET_ExplicitLength},
      {512, 300, EXS_LittleEndianImplicit, EET_ExplicitLength},
      {300, 512, EXS_BigEndianExplicit, EET_UndefinedLength},
  };
  for (const auto& c : cases)
  {
    std::unique_ptr<DcmFileFormat> file = CreateImage(c.rows, c.columns);
    const std::string written = DicomMemoryWriter::WriteFile(*file, c.syntax, c.encoding);
    const std::string saved = SaveAndRead(*file, c.syntax, c.encoding);
    EXPECT_EQ(saved.size(), written.size()) << c.rows << " x " << c.columns;
    EXPECT_TRUE(saved == written) << c.rows << " x " << c.columns;
    EXPECT_GT(written.size(), 2u * c.rows * c.columns);
  }
}

TEST(DicomMemoryWriter, ADatasetAloneHasNeitherPreambleNorMetaHeader)
{
  std::unique_ptr<DcmFileFormat> file = CreateImage(256, 256);
  const std::string whole = DicomMemoryWriter::WriteFile(*file, EXS_LittleEndianExplicit);
  const std::string dataset =
      DicomMemoryWriter::WriteDataset(*file->getDataset(), EXS_LittleEndianExplicit);

  ASSERT_LT(dataset.size(), whole.size());
  EXPECT_EQ("DICM", whole.substr(128, 4));
  EXPECT_EQ(whole.substr(whole.size() - dataset.size()), dataset);
  EXPECT_EQ(std::string("\x08\x00", 2), dataset.substr(0, 2)); // group 0008 comes first
}

TEST(DicomMemoryWriter, ASyntaxThePixelsCannotTakeIsAnError)
{
  // Uncompressed pixels without a JPEG representation cannot be written as JPEG.
  std::unique_ptr<DcmFileFormat> file = CreateImage(4, 4);
  EXPECT_THROW(DicomMemoryWriter::WriteFile(*file, EXS_JPEGProcess14SV1), std::runtime_error);
}
