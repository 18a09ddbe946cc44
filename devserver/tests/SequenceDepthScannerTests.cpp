// Tests of SequenceDepthScanner: the nesting depth of real encodings, and hostile files measured
// without recursion.
#include "dicom/SequenceDepthScanner.h"

#include "TestDicomFactory.h"
#include "dicom/DicomMemoryWriter.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

using namespace KraleDevServer;

namespace
{
  // Builds an image holding a chain of sequences with one item each: every pass adds a sequence to
  // the innermost item and steps into the new one. Depth 0 leaves the plain image. The returned
  // file owns all the items; the pointers here only borrow them.
  std::unique_ptr<DcmFileFormat> CreateNested(unsigned int depth)
  {
    TestDicomFactory::ImageSpec spec;
    spec.values = {1, 2, 3, 4};
    std::unique_ptr<DcmFileFormat> file = TestDicomFactory::CreateImage(spec);
    DcmItem* item = file->getDataset();
    for (unsigned int level = 0; level < depth; level++)
    {
      DcmItem* child = nullptr;
      if (item->findOrCreateSequenceItem(DCM_ReferencedImageSequence, child, 0).bad())
        throw std::runtime_error("cannot nest");
      // This tag sorts after the sequence's own, so it is written behind the nested sequence. The
      // scanner must therefore find its way back to the outer item once the inner sequence ends.
      child->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3");
      item = child;
    }
    return file;
  }

  std::string Encode(DcmFileFormat& file, E_TransferSyntax syntax, E_EncodingType encoding)
  {
    return DicomMemoryWriter::WriteFile(file, syntax, encoding);
  }

  // The data set alone, without preamble nor meta header.
  std::string EncodeDataset(DcmDataset& dataset, E_TransferSyntax syntax, E_EncodingType encoding)
  {
    return DicomMemoryWriter::WriteDataset(dataset, syntax, encoding, EGL_withoutGL);
  }

  std::string RawDeflate(const std::string& data)
  {
    z_stream stream = {};
    // Negative window bits make zlib write a bare deflate stream, without its own header and
    // checksum, as the deflated transfer syntax wants it.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings above, so it is asked for after the initialisation. With
    // that much room a single call with Z_FINISH completes the stream.
    std::string result(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&result[0]);
    stream.avail_out = static_cast<uInt>(result.size());
    deflate(&stream, Z_FINISH);
    // Cuts off the unused part of the bound, whose zero bytes would otherwise follow the stream.
    result.resize(stream.total_out);
    deflateEnd(&stream);
    return result;
  }
} // namespace

TEST(SequenceDepthScanner, DepthOfRealEncodings)
{
  struct Case
  {
    E_TransferSyntax syntax;
    E_EncodingType encoding;
    const char* name;
  };
  // With defined lengths a sequence ends after a number of bytes, with undefined ones at a
  // delimiter. Implicit encodings carry no VR that marks a sequence, and big endian swaps the
  // bytes of tags and lengths.
  const Case cases[] = {
      {EXS_LittleEndianExplicit, EET_ExplicitLength, "explicit little endian, defined lengths"},
      {EXS_LittleEndianExplicit, EET_UndefinedLength, "explicit little endian, undefined lengths"},
      {EXS_LittleEndianImplicit, EET_ExplicitLength, "implicit little endian, defined lengths"},
      {EXS_LittleEndianImplicit, EET_UndefinedLength, "implicit little endian, undefined lengths"},
      {EXS_BigEndianExplicit, EET_ExplicitLength, "explicit big endian, defined lengths"},
      {EXS_BigEndianExplicit, EET_UndefinedLength, "explicit big endian, undefined lengths"},
  };
  for (const Case& c : cases)
  {
    // Depth 0 makes sure that the image's own attributes and pixels are not counted as a level.
    for (unsigned int depth : {0u, 1u, 3u, 7u})
    {
      SCOPED_TRACE(std::string(c.name) + ", depth " + std::to_string(depth));
      std::unique_ptr<DcmFileFormat> file = CreateNested(depth);
      EXPECT_EQ(depth, SequenceDepthScanner::Measure(Encode(*file, c.syntax, c.encoding)));
    }
  }

  // Three sequences deep: ROI contours, their contours, and the images those reference.
  TestDicomFactory::ImageSpec spec;
  std::unique_ptr<DcmFileFormat> structures =
      TestDicomFactory::CreateStructureSet(spec, "1.2.3", 50);
  EXPECT_EQ(3u, SequenceDepthScanner::Measure(TestDicomFactory::ToBytes(*structures)));
}

TEST(SequenceDepthScanner, DeflatedDataSetsAreInflatedWithinALimit)
{
  std::unique_ptr<DcmFileFormat> file = CreateNested(5);
  // Only the data set is deflated. The meta header stays readable in front of it, since its
  // transfer syntax tells the scanner to inflate what follows.
  const std::string deflated = TestDicomFactory::WithMetaHeader(
      "1.2.840.10008.1.2.1.99",
      RawDeflate(
          EncodeDataset(*file->getDataset(), EXS_LittleEndianExplicit, EET_UndefinedLength)));
  EXPECT_EQ(5u, SequenceDepthScanner::Measure(deflated));

  // One that inflates beyond the limit counts as too deep.
  EXPECT_GT(SequenceDepthScanner::Measure(deflated, SequenceDepthScanner::MAX_DEPTH, 100),
            SequenceDepthScanner::MAX_DEPTH);
}

TEST(SequenceDepthScanner, HostileFilesAreMeasuredWithoutRecursion)
{
  // Deep enough to exhaust the stack of a server thread inside DCMTK's parser.
  const std::string attack = TestDicomFactory::CreateNestingAttack(200000);
  // The result stops one past the limit, so anything above MAX_DEPTH means "too deep" and not the
  // real depth. The next call raises the limit above the real depth and gets the exact count.
  EXPECT_EQ(SequenceDepthScanner::MAX_DEPTH + 1, SequenceDepthScanner::Measure(attack));
  EXPECT_EQ(200000u, SequenceDepthScanner::Measure(attack, 1000000));
  EXPECT_EQ(10u, SequenceDepthScanner::Measure(TestDicomFactory::CreateNestingAttack(10)));

  // Cut anywhere, the file is measured as far as it goes.
  const std::string shallow = TestDicomFactory::CreateNestingAttack(10);
  // Covers every prefix from the empty buffer to one byte short of the file. An exception would
  // fail the test as well, so a cut file has to give a depth.
  for (size_t length = 0; length < shallow.size(); length++)
    EXPECT_LE(SequenceDepthScanner::Measure(shallow.substr(0, length)), 10u) << length;

  // Items directly inside items, without sequences between them.
  std::string items;
  // The length is passed because the bytes contain zeros, at which the string would otherwise end.
  // Each header opens an item of undefined length that nothing closes.
  for (int i = 0; i < 1000; i++)
    items += std::string("\xfe\xff\x00\xe0\xff\xff\xff\xff", 8);
  EXPECT_GT(
      SequenceDepthScanner::Measure(TestDicomFactory::WithMetaHeader("1.2.840.10008.1.2.1", items)),
      SequenceDepthScanner::MAX_DEPTH);
}

TEST(SequenceDepthScanner, ValuesThatStartWithAnItemAreSequences)
{
  // A private attribute in implicit VR: without its creator the dictionary does not know that it
  // is a sequence, but its value starts with an item, which DCMTK may read as one.
  std::string nested;
  // Built from the inside out, because each length must be known before its content is prefixed.
  // The passes give elements of 16, 32 and 48 bytes: 8 for the element header, 8 for the item
  // header, and the result of the pass before.
  for (int level = 0; level < 3; level++)
  {
    std::string item("\xfe\xff\x00\xe0", 4);
    const uint32_t itemLength = static_cast<uint32_t>(nested.size());
    item.append(reinterpret_cast<const char*>(&itemLength), 4);
    item += nested;
    std::string element("\x09\x00\x10\x10", 4);
    const uint32_t length = static_cast<uint32_t>(item.size());
    element.append(reinterpret_cast<const char*>(&length), 4);
    nested = element + item;
  }
  EXPECT_EQ(3u, SequenceDepthScanner::Measure(
                    TestDicomFactory::WithMetaHeader("1.2.840.10008.1.2", nested)));

  // Fragments of encapsulated pixel data hold bytes only, whatever they look like.
  DcmPixelSequence* fragments = new DcmPixelSequence(DCM_PixelSequenceTag);
  // The first item of a pixel sequence is its offset table, so it must go in before the fragment.
  // The sequence takes ownership of both items.
  fragments->insert(new DcmPixelItem(DCM_PixelItemTag)); // the empty offset table
  DcmPixelItem* fragment = new DcmPixelItem(DCM_PixelItemTag);
  std::string bytes;
  // A scanner that looked into the fragment would see a hundred nested items here instead of none.
  for (int i = 0; i < 100; i++)
    bytes += std::string("\xfe\xff\x00\xe0\xff\xff\xff\xff", 8);
  fragment->putUint8Array(reinterpret_cast<const Uint8*>(bytes.data()),
                          static_cast<unsigned long>(bytes.size()));
  fragments->insert(fragment);
  TestDicomFactory::ImageSpec spec;
  spec.values = {1, 2, 3, 4};
  std::unique_ptr<DcmFileFormat> file = TestDicomFactory::CreateImage(spec);
  DcmPixelData* pixels = new DcmPixelData(DCM_PixelData);
  // The file is encoded below in this same syntax, so the fragments are written as they are and
  // need not be real JPEG data.
  pixels->putOriginalRepresentation(EXS_JPEGProcess14SV1, nullptr, fragments);
  // The flag replaces the uncompressed pixel data that CreateImage put in; without it the second
  // element with this tag would be refused.
  file->getDataset()->insert(pixels, true);
  const std::string encoded = Encode(*file, EXS_JPEGProcess14SV1, EET_ExplicitLength);
  EXPECT_EQ(0u, SequenceDepthScanner::Measure(encoded));
}

TEST(SequenceDepthScanner, FilesAreMeasuredLikeBuffers)
{
  // mkstemp writes the chosen name over the X characters, so this has to be a writable array.
  char path[] = "/tmp/krale-depth-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);

  std::unique_ptr<DcmFileFormat> file = CreateNested(4);
  const std::string bytes = Encode(*file, EXS_LittleEndianImplicit, EET_ExplicitLength);
  // The temporary stream is closed at the end of this statement, so all bytes are in the file
  // before it is measured.
  std::ofstream(path, std::ios::binary) << bytes;
  // A value other than the expected 4 shows that the call really sets the depth.
  unsigned int depth = 99;
  EXPECT_TRUE(SequenceDepthScanner::MeasureFile(depth, path));
  EXPECT_EQ(4u, depth);

  // Opening the stream again empties the file first, so nothing of the shallow one is left.
  std::ofstream(path, std::ios::binary) << TestDicomFactory::CreateNestingAttack(100000);
  EXPECT_TRUE(SequenceDepthScanner::MeasureFile(depth, path));
  EXPECT_GT(depth, SequenceDepthScanner::MAX_DEPTH);
  std::remove(path);

  // The return value tells a file that cannot be read from one without sequences.
  EXPECT_FALSE(SequenceDepthScanner::MeasureFile(depth, "/nonexistent/krale/file.dcm"));
}
