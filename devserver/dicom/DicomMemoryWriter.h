// Writes DICOM files and data sets into memory, byte for byte as they would be written to disk.
#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <string>

namespace KraleDevServer
{
  class DicomMemoryWriter
  {
  public:
    // The whole file: preamble, meta header (first made valid for `syntax`) and data set. Any
    // size: the result grows until the file fits. std::runtime_error with DCMTK's reason when the
    // data set cannot be written in `syntax` (pixel data without that representation, say).
    static std::string WriteFile(DcmFileFormat& file, E_TransferSyntax syntax,
                                 E_EncodingType encoding = EET_ExplicitLength,
                                 E_GrpLenEncoding groupLength = EGL_recalcGL,
                                 E_PaddingEncoding padding = EPD_noChange);

    // The data set alone, without preamble nor meta header; the same rules.
    static std::string WriteDataset(DcmDataset& dataset, E_TransferSyntax syntax,
                                    E_EncodingType encoding = EET_ExplicitLength,
                                    E_GrpLenEncoding groupLength = EGL_recalcGL,
                                    E_PaddingEncoding padding = EPD_noChange);
  };
} // namespace KraleDevServer
