// Reads DICOM files and buffers with DCMTK, with text values turned into UTF-8 for JSON answers.
#pragma once

#include <memory>
#include <string>

class DcmFileFormat;

namespace KraleDevServer
{
  class DicomFileLoader
  {
  public:
    // Registers DCMTK's decompression codecs (JPEG, JPEG-LS, RLE) and silences DCMTK's own log,
    // once per process: its messages name no file, and the server logs each file it cannot read
    // with its path and reason.
    static void RegisterCodecs();

    // With `verbose` (--verbose), DCMTK's own errors reach the console again.
    static void ShowDcmtkErrors(bool verbose);

    // Loads a whole file, or only the attributes before the pixel data (indexing). Null on failure,
    // with the reason in `error`; also, without parsing it, for a file whose sequences nest too
    // deeply for DCMTK's recursive parser (see SequenceDepthScanner).
    static std::unique_ptr<DcmFileFormat> LoadFile(std::string& error, const std::string& path,
                                                   bool stopBeforePixelData);

    // Parses a DICOM file held in memory (an upload). Null on failure, with the reason in `error`,
    // as for LoadFile.
    static std::unique_ptr<DcmFileFormat> LoadBuffer(std::string& error, const std::string& bytes);

    // Whether the bytes start like a DICOM file: 128 bytes of preamble, then "DICM".
    static bool HasDicomPreamble(const std::string& bytes);

    // Converts the text values of the data set to UTF-8 following its Specific Character Set.
    // Best effort: a data set that cannot be converted keeps its bytes (the JSON writer then
    // repairs what is not UTF-8).
    static void ConvertToUtf8(DcmFileFormat& file);

    // The reason given for a file refused because its sequences nest too deeply.
    static std::string DescribeTooDeep();
  };
} // namespace KraleDevServer
