// Reads DICOM files and buffers with DCMTK, with text values turned into UTF-8 for JSON answers.
#include "dicom/DicomFileLoader.h"

#include "dicom/SequenceDepthScanner.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>
#include <dcmtk/oflog/oflog.h>

#include <cstdlib>
#include <mutex>

namespace KraleDevServer
{
  std::string DicomFileLoader::DescribeTooDeep()
  {
    return "its sequences nest deeper than " + std::to_string(SequenceDepthScanner::MAX_DEPTH) +
           " levels";
  }

  void DicomFileLoader::ShowDcmtkErrors(bool verbose)
  {
    OFLog::configure(verbose ? OFLogger::ERROR_LOG_LEVEL : OFLogger::OFF_LOG_LEVEL);
  }

  void DicomFileLoader::RegisterCodecs()
  {
    static std::once_flag once;
    std::call_once(once,
                   []()
                   {
                     // DCMTK's messages (such as each file read only up to its pixel data while
                     // indexing, or a parser's complaint) name no file and would drown the
                     // server's own log, which names the file and the reason.
                     OFLog::configure(OFLogger::OFF_LOG_LEVEL);
                     DJDecoderRegistration::registerCodecs();
                     DJLSDecoderRegistration::registerCodecs();
                     DcmRLEDecoderRegistration::registerCodecs();
                     // Given back at exit, when no server thread decodes any more, so that leak
                     // checkers see nothing left behind.
                     std::atexit(
                         []()
                         {
                           DcmRLEDecoderRegistration::cleanup();
                           DJLSDecoderRegistration::cleanup();
                           DJDecoderRegistration::cleanup();
                         });
                   });
  }

  std::unique_ptr<DcmFileFormat>
  DicomFileLoader::LoadFile(std::string& error, const std::string& path, bool stopBeforePixelData)
  {
    error.clear();
    unsigned int depth = 0;
    if (SequenceDepthScanner::MeasureFile(depth, path) && depth > SequenceDepthScanner::MAX_DEPTH)
    {
      error = DescribeTooDeep();
      return nullptr;
    }

    std::unique_ptr<DcmFileFormat> file(new DcmFileFormat);
    const OFCondition status =
        stopBeforePixelData
            ? file->loadFileUntilTag(path.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength,
                                     ERM_autoDetect, DCM_PixelData)
            : file->loadFile(path.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength,
                             ERM_autoDetect);
    if (status.bad())
    {
      error = status.text();
      return nullptr;
    }
    return file;
  }

  bool DicomFileLoader::HasDicomPreamble(const std::string& bytes)
  {
    return bytes.size() >= 132 && bytes.compare(128, 4, "DICM") == 0;
  }

  std::unique_ptr<DcmFileFormat> DicomFileLoader::LoadBuffer(std::string& error,
                                                             const std::string& bytes)
  {
    error.clear();
    if (!HasDicomPreamble(bytes))
    {
      error = "not a DICOM file (no \"DICM\" after the 128-byte preamble)";
      return nullptr;
    }
    if (SequenceDepthScanner::Measure(bytes) > SequenceDepthScanner::MAX_DEPTH)
    {
      error = DescribeTooDeep();
      return nullptr;
    }

    DcmInputBufferStream stream;
    stream.setBuffer(bytes.data(), static_cast<offile_off_t>(bytes.size()));
    stream.setEos();

    std::unique_ptr<DcmFileFormat> file(new DcmFileFormat);
    file->transferInit();
    const OFCondition status = file->read(stream, EXS_Unknown, EGL_noChange, DCM_MaxReadLength);
    file->transferEnd();
    if (status.bad())
    {
      error = status.text();
      return nullptr;
    }
    return file;
  }

  void DicomFileLoader::ConvertToUtf8(DcmFileFormat& file)
  {
    OFString charset;
    if (file.getDataset()->findAndGetOFStringArray(DCM_SpecificCharacterSet, charset).bad() ||
        charset.empty() || charset == "ISO_IR 192")
      return;
    // Failure leaves the values as they were; the JSON writer repairs invalid UTF-8.
    file.convertToUTF8();
  }
} // namespace KraleDevServer
