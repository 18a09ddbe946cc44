// Small DICOM data sets built in memory for the development server's tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DcmFileFormat;

namespace KraleDevServer
{
  class TestDicomFactory
  {
  public:
    struct ImageSpec
    {
      std::string modality = "CT";
      std::string patientId = "PATIENT-1";
      std::string studyUid = "1.2.826.0.1.3680043.8.498.1";
      std::string seriesUid = "1.2.826.0.1.3680043.8.498.1.1";
      std::string sopInstanceUid = "1.2.826.0.1.3680043.8.498.1.1.1";
      std::string sopClassUid = "1.2.840.10008.5.1.4.1.1.2"; // CT Image Storage
      unsigned int rows = 2;
      unsigned int columns = 2;
      unsigned int frames = 1;
      unsigned int samples = 1;
      unsigned int bitsAllocated = 16;
      unsigned int bitsStored = 0; // 0: as allocated
      bool isSigned = false;
      std::string photometric = "MONOCHROME2";
      std::vector<int64_t> values; // frames x rows x columns x samples, in storage order
      int instanceNumber = 1;
    };

    // An image instance in Explicit VR Little Endian.
    static std::unique_ptr<DcmFileFormat> CreateImage(const ImageSpec& spec);

    // An RT structure set of the study/series of `spec` with one contour of `points` points
    // referencing `referencedSop`.
    static std::unique_ptr<DcmFileFormat> CreateStructureSet(const ImageSpec& spec,
                                                             const std::string& referencedSop,
                                                             unsigned int points);

    // A Part 10 header in explicit VR little endian naming `syntax` (none when empty), then
    // `dataset` as it stands.
    static std::string WithMetaHeader(const std::string& syntax, const std::string& dataset);

    enum AttackEncoding
    {
      AttackEncoding_Explicit,        // explicit VR little endian, named in the meta header
      AttackEncoding_Deflated,        // deflated explicit VR little endian (...1.2.1.99)
      AttackEncoding_JpipDeflated,    // the JPIP referenced deflate syntax (...1.2.4.95)
      AttackEncoding_ImplicitUnnamed, // implicit VR, a meta header that names no syntax
    };

    // An instance whose Referenced Series Sequence nests `levels` times (sequences and items of
    // undefined length, some 20 bytes a level): the shape of an attack on a recursive parser.
    static std::string CreateNestingAttack(unsigned int levels,
                                           AttackEncoding encoding = AttackEncoding_Explicit);

    // Raw deflate (no zlib header), as deflated transfer syntaxes hold their data sets.
    static std::string RawDeflate(const std::string& data);

    // The file's bytes, as a Part 10 file.
    static std::string ToBytes(DcmFileFormat& file);

    static void Save(DcmFileFormat& file, const std::string& path);
  };
} // namespace KraleDevServer
