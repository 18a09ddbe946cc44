// Small DICOM data sets built in memory for the development server's tests.
#include "TestDicomFactory.h"

#include "dicom/DicomMemoryWriter.h"

#include <zlib.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <fstream>
#include <stdexcept>

namespace KraleDevServer
{
  namespace
  {
    // Writes the identifying attributes that images and structure sets share, so two files made
    // from the same spec belong to the same patient, study and series. The fixed texts count as
    // well: the tests of TagJsonWriter expect "Test^Patient" and would fail if it changed.
    void PutCommon(DcmDataset& dataset, const TestDicomFactory::ImageSpec& spec)
    {
      dataset.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
      dataset.putAndInsertString(DCM_SOPClassUID, spec.sopClassUid.c_str());
      dataset.putAndInsertString(DCM_SOPInstanceUID, spec.sopInstanceUid.c_str());
      dataset.putAndInsertString(DCM_PatientID, spec.patientId.c_str());
      dataset.putAndInsertString(DCM_PatientName, "Test^Patient");
      dataset.putAndInsertString(DCM_StudyInstanceUID, spec.studyUid.c_str());
      dataset.putAndInsertString(DCM_StudyDate, "20240131");
      dataset.putAndInsertString(DCM_StudyDescription, "Phantom");
      dataset.putAndInsertString(DCM_SeriesInstanceUID, spec.seriesUid.c_str());
      dataset.putAndInsertString(DCM_Modality, spec.modality.c_str());
      // A CT series and one of another modality in the same study get different numbers.
      dataset.putAndInsertString(DCM_SeriesNumber, spec.modality == "CT" ? "1" : "2");
      dataset.putAndInsertString(DCM_InstanceNumber, std::to_string(spec.instanceNumber).c_str());
      dataset.putAndInsertString(DCM_FrameOfReferenceUID, "1.2.826.0.1.3680043.8.498.9");
    }
  } // namespace

  // Builds an uncompressed image from the spec: one entry of values per sample, ordered by frame,
  // row, column and sample. Throws if their number does not match the layout, so a test cannot go
  // on with pixel data of the wrong size.
  std::unique_ptr<DcmFileFormat> TestDicomFactory::CreateImage(const ImageSpec& spec)
  {
    std::unique_ptr<DcmFileFormat> file(new DcmFileFormat);
    DcmDataset& dataset = *file->getDataset();
    PutCommon(dataset, spec);

    // Zero stands for "all allocated bits". With 12 stored bits of 16 the high bit is 11, since it
    // counts from zero.
    const unsigned int stored = spec.bitsStored == 0 ? spec.bitsAllocated : spec.bitsStored;
    dataset.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(spec.rows));
    dataset.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(spec.columns));
    dataset.putAndInsertUint16(DCM_SamplesPerPixel, static_cast<Uint16>(spec.samples));
    dataset.putAndInsertUint16(DCM_BitsAllocated, static_cast<Uint16>(spec.bitsAllocated));
    dataset.putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(stored));
    dataset.putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(stored - 1));
    dataset.putAndInsertUint16(DCM_PixelRepresentation, spec.isSigned ? 1 : 0);
    dataset.putAndInsertString(DCM_PhotometricInterpretation, spec.photometric.c_str());
    dataset.putAndInsertString(DCM_ImagePositionPatient, "0\\0\\0");
    dataset.putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
    dataset.putAndInsertString(DCM_PixelSpacing, "1\\1");
    // The attribute only has a meaning with several samples. 0 says that the samples of a pixel
    // lie next to each other, which is the order expected in values.
    if (spec.samples > 1)
      dataset.putAndInsertUint16(DCM_PlanarConfiguration, 0);
    // A single frame is left undeclared, so readers also meet images without this attribute.
    if (spec.frames > 1)
      dataset.putAndInsertString(DCM_NumberOfFrames, std::to_string(spec.frames).c_str());

    // The cast comes first so that the whole product is computed in size_t.
    const size_t count = static_cast<size_t>(spec.rows) * spec.columns * spec.samples * spec.frames;
    if (spec.values.size() != count)
      throw std::runtime_error("TestDicomFactory: wrong number of values");
    const unsigned int bytes = spec.bitsAllocated / 8;
    std::vector<Uint8> data(count * bytes);
    for (size_t i = 0; i < count; i++)
    {
      // Keeps the stored bits only, which turns negative values into two's complement of that
      // width: -1 with 12 stored bits becomes 0x0fff. 64 bits need their own case because shifting
      // by the full width is undefined.
      const uint64_t raw = static_cast<uint64_t>(spec.values[i]) &
                           (stored == 64 ? ~uint64_t(0) : ((uint64_t(1) << stored) - 1));
      // Low byte first: 0x0102 in 16 bits is laid down as 0x02, 0x01.
      for (unsigned int k = 0; k < bytes; k++)
        data[i * bytes + k] = static_cast<Uint8>(raw >> (8 * k));
    }
    // Eight-bit pixels go in as bytes and wider ones as 16-bit words, whose count is half the
    // number of bytes. A 32-bit pixel thus takes two words, the low one first.
    if (spec.bitsAllocated == 8)
      dataset.putAndInsertUint8Array(DCM_PixelData, data.data(),
                                     static_cast<unsigned long>(data.size()));
    else
      dataset.putAndInsertUint16Array(DCM_PixelData, reinterpret_cast<const Uint16*>(data.data()),
                                      static_cast<unsigned long>(data.size() / 2));
    return file;
  }

  // Builds a structure set with one ROI and one closed contour that refers to the image
  // referencedSop. Its deepest chain is three sequences: ROI contours, contours and contour
  // images. The tests of the depth scanner rely on that number. The item pointers belong to the
  // data set.
  std::unique_ptr<DcmFileFormat>
  TestDicomFactory::CreateStructureSet(const ImageSpec& spec, const std::string& referencedSop,
                                       unsigned int points)
  {
    std::unique_ptr<DcmFileFormat> file(new DcmFileFormat);
    DcmDataset& dataset = *file->getDataset();
    PutCommon(dataset, spec);
    dataset.putAndInsertString(DCM_StructureSetLabel, "Test");

    DcmItem* roi = nullptr;
    dataset.findOrCreateSequenceItem(DCM_StructureSetROISequence, roi, 0);
    roi->putAndInsertString(DCM_ROINumber, "1");
    roi->putAndInsertString(DCM_ROIName, "Sphere");

    DcmItem* contourRoi = nullptr;
    dataset.findOrCreateSequenceItem(DCM_ROIContourSequence, contourRoi, 0);
    // Has to equal the ROI number above: it is the only link between the contours and the name
    // "Sphere".
    contourRoi->putAndInsertString(DCM_ReferencedROINumber, "1");
    contourRoi->putAndInsertString(DCM_ROIDisplayColor, "255\\255\\0");
    DcmItem* contour = nullptr;
    contourRoi->findOrCreateSequenceItem(DCM_ContourSequence, contour, 0);
    DcmItem* image = nullptr;
    contour->findOrCreateSequenceItem(DCM_ContourImageSequence, image, 0);
    image->putAndInsertString(DCM_ReferencedSOPClassUID, UID_CTImageStorage);
    image->putAndInsertString(DCM_ReferencedSOPInstanceUID, referencedSop.c_str());
    contour->putAndInsertString(DCM_ContourGeometricType, "CLOSED_PLANAR");
    contour->putAndInsertString(DCM_NumberOfContourPoints, std::to_string(points).c_str());
    std::string data;
    // Each point adds x, y and z, so the list holds three numbers per point. Two points give
    // "0.5\0\0\1.5\1\0".
    for (unsigned int i = 0; i < points; i++)
      data += (i == 0 ? "" : "\\") + std::to_string(i) + ".5\\" + std::to_string(i) + "\\0";
    contour->putAndInsertString(DCM_ContourData, data.c_str());
    return file;
  }

  std::string TestDicomFactory::WithMetaHeader(const std::string& syntax,
                                               const std::string& dataset)
  {
    std::string element;
    if (!syntax.empty())
    {
      std::string value = syntax;
      if (value.size() % 2 != 0)
        value.push_back('\0');
      element.assign("\x02\x00\x10\x00UI", 6);
      element.push_back(static_cast<char>(value.size()));
      element.push_back('\0');
      element += value;
    }
    // The media storage SOP class, so that the header is not empty without a syntax.
    const std::string sopClass =
        std::string("\x02\x00\x02\x00UI\x1a\x00", 8) + UID_SecondaryCaptureImageStorage;
    element = sopClass + std::string(sopClass.size() % 2, '\0') + element;
    std::string group("\x02\x00\x00\x00UL\x04\x00", 8);
    const uint32_t length = static_cast<uint32_t>(element.size());
    group.append(reinterpret_cast<const char*>(&length), 4);
    return std::string(128, '\0') + "DICM" + group + element + dataset;
  }

  std::string TestDicomFactory::RawDeflate(const std::string& data)
  {
    z_stream stream = {};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string result(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&result[0]);
    stream.avail_out = static_cast<uInt>(result.size());
    deflate(&stream, Z_FINISH);
    result.resize(stream.total_out);
    deflateEnd(&stream);
    return result;
  }

  std::string TestDicomFactory::CreateNestingAttack(unsigned int levels, AttackEncoding encoding)
  {
    const bool explicitVr = (encoding != AttackEncoding_ImplicitUnnamed);
    // Tag, then "UI" and a 16-bit length (explicit VR) or a 32-bit length (implicit), then the
    // even value.
    auto text = [explicitVr](uint16_t group, uint16_t element, const std::string& value)
    {
      std::string padded = value + (value.size() % 2 != 0 ? std::string(1, '\0') : "");
      std::string bytes(8, '\0');
      bytes[0] = static_cast<char>(group & 0xff);
      bytes[1] = static_cast<char>(group >> 8);
      bytes[2] = static_cast<char>(element & 0xff);
      bytes[3] = static_cast<char>(element >> 8);
      if (explicitVr)
      {
        bytes[4] = 'U';
        bytes[5] = 'I';
        bytes[6] = static_cast<char>(padded.size());
      }
      else
        bytes[4] = static_cast<char>(padded.size());
      return bytes + padded;
    };
    const std::string open = explicitVr ? std::string("\x08\x00\x15\x11SQ\x00\x00\xff\xff\xff\xff"
                                                      "\xfe\xff\x00\xe0\xff\xff\xff\xff",
                                                      20)
                                        : std::string("\x08\x00\x15\x11\xff\xff\xff\xff"
                                                      "\xfe\xff\x00\xe0\xff\xff\xff\xff",
                                                      16);
    const std::string close("\xfe\xff\x0d\xe0\x00\x00\x00\x00"
                            "\xfe\xff\xdd\xe0\x00\x00\x00\x00",
                            16);
    std::string dataset = text(0x0008, 0x0016, UID_SecondaryCaptureImageStorage) +
                          text(0x0008, 0x0018, "1.2.826.0.1.3680043.8.498.99.1");
    for (unsigned int i = 0; i < levels; i++)
      dataset += open;
    for (unsigned int i = 0; i < levels; i++)
      dataset += close;
    dataset += text(0x0020, 0x000d, "1.2.826.0.1.3680043.8.498.99") +
               text(0x0020, 0x000e, "1.2.826.0.1.3680043.8.498.99.2");
    switch (encoding)
    {
    case AttackEncoding_Deflated:
      return WithMetaHeader(UID_DeflatedExplicitVRLittleEndianTransferSyntax, RawDeflate(dataset));
    case AttackEncoding_JpipDeflated:
      return WithMetaHeader(UID_JPIPReferencedDeflateTransferSyntax, RawDeflate(dataset));
    case AttackEncoding_ImplicitUnnamed:
      return WithMetaHeader("", dataset);
    default:
      return WithMetaHeader(UID_LittleEndianExplicitTransferSyntax, dataset);
    }
  }

  std::string TestDicomFactory::ToBytes(DcmFileFormat& file)
  {
    return DicomMemoryWriter::WriteFile(file, EXS_LittleEndianExplicit);
  }

  void TestDicomFactory::Save(DcmFileFormat& file, const std::string& path)
  {
    // A failed save throws, so a test stops here instead of working on a missing file.
    const OFCondition status = file.saveFile(path.c_str(), EXS_LittleEndianExplicit);
    if (status.bad())
      throw std::runtime_error(std::string("TestDicomFactory: cannot save ") + path);
  }
} // namespace KraleDevServer
