// The fuzz targets' DICOM input: the bytes, as a Part 10 file held in memory, parsed by DCMTK as
// the server parses uploads but without its depth check (the targets keep their inputs small, so
// DCMTK's recursion stays within the stack).
#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <memory>
#include <string>

namespace KraleDevServer
{
  namespace FuzzInput
  {
    // The bytes with the 128-byte preamble and "DICM" in front, unless they have them already.
    inline std::string AsPart10(const std::string& bytes)
    {
      if (bytes.size() >= 132 && bytes.compare(128, 4, "DICM") == 0)
        return bytes;
      return std::string(128, '\0') + "DICM" + bytes;
    }

    // DCMTK's own reading of the bytes, whatever it reached (also after an error).
    inline std::unique_ptr<DcmFileFormat> ReadWithDcmtk(const std::string& bytes)
    {
      DcmInputBufferStream stream;
      stream.setBuffer(bytes.data(), static_cast<offile_off_t>(bytes.size()));
      stream.setEos();
      std::unique_ptr<DcmFileFormat> file(new DcmFileFormat);
      file->transferInit();
      file->read(stream, EXS_Unknown, EGL_noChange, DCM_MaxReadLength);
      file->transferEnd();
      return file;
    }

    // How deeply the sequences of a parsed item nest.
    inline unsigned int MeasureDepth(DcmItem& item)
    {
      unsigned int depth = 0;
      for (unsigned long i = 0; i < item.card(); i++)
      {
        DcmElement* element = item.getElement(i);
        DcmSequenceOfItems* sequence = dynamic_cast<DcmSequenceOfItems*>(element);
        if (sequence == nullptr)
          continue;
        unsigned int inner = 0;
        for (unsigned long j = 0; j < sequence->card(); j++)
          inner = std::max(inner, MeasureDepth(*sequence->getItem(j)));
        depth = std::max(depth, 1 + inner);
      }
      return depth;
    }
  } // namespace FuzzInput
} // namespace KraleDevServer
