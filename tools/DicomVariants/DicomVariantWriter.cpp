// Rewrites a study folder into a variant of it, file by file.
#include "DicomVariantWriter.h"

#include "CtVariantWriter.h"
#include "DemoDicomToolbox.h"
#include "DoseVariantWriter.h"
#include "StructureSetVariantWriter.h"

#include <algorithm>
#include <boost/filesystem.hpp>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpeg/djrplol.h>
#include <dcmtk/dcmjpls/djencode.h>
#include <dcmtk/dcmjpls/djrparam.h>
#include <memory>
#include <stdexcept>

namespace KraleVariants
{
  namespace
  {
    // Turns a folder of DICOM files into a changed copy. Write loads the whole folder into memory,
    // sends the CT slices to their writer first and passes the resulting set of kept slice UIDs on
    // to the structure set writer; the dose needs no such input. The dose and structure set
    // writers call back into the static helpers here to read and set attributes, and finish with
    // Save, which picks the encoding. A DCMTK failure that goes through Check becomes a
    // std::runtime_error and ends the run, with the files saved before it left in place.
    void Check(const OFCondition& condition, const std::string& what)
    {
      if (condition.bad())
      {
        throw std::runtime_error(what + ": " + condition.text());
      }
    }

    // The encoders are registered once for the whole run.
    struct Codecs
    {
      Codecs()
      {
        DJEncoderRegistration::registerCodecs();
        DJLSEncoderRegistration::registerCodecs();
        DcmRLEEncoderRegistration::registerCodecs();
      }
      ~Codecs()
      {
        DJEncoderRegistration::cleanup();
        DJLSEncoderRegistration::cleanup();
        DcmRLEEncoderRegistration::cleanup();
      }
    };
  } // namespace

  // A multi-valued attribute comes back as one string with backslashes between its values.
  std::string DicomVariantWriter::GetString(DcmItem& item, const DcmTagKey& tag)
  {
    OFString value;
    return item.findAndGetOFStringArray(tag, value).good() ? std::string(value.c_str()) : "";
  }

  // Reads values by index until DCMTK reports a failure, so the stored text 0\3\6 gives three
  // numbers and an absent attribute an empty vector.
  std::vector<double> DicomVariantWriter::GetNumbers(DcmItem& item, const DcmTagKey& tag)
  {
    std::vector<double> values;
    Float64 value = 0;
    for (unsigned long i = 0; item.findAndGetFloat64(tag, value, i).good(); i++)
    {
      values.push_back(value);
    }
    return values;
  }

  void DicomVariantWriter::PutString(DcmItem& item, const DcmTagKey& tag, const std::string& value)
  {
    KraleDemo::DemoDicomToolbox::PutString(item, tag, value);
  }

  void DicomVariantWriter::PutUint16(DcmItem& item, const DcmTagKey& tag, unsigned value)
  {
    KraleDemo::DemoDicomToolbox::PutUint16(item, tag, value);
  }

  void DicomVariantWriter::GetPixelWords(std::vector<uint16_t>& words, DcmItem& item)
  {
    words.clear();
    const Uint16* data = nullptr;
    unsigned long count = 0;
    Check(item.findAndGetUint16Array(DCM_PixelData, data, &count), "No 16-bit pixel data");
    // The pointer refers to memory of the dataset's own element, so the words are copied before a
    // caller replaces the pixel data.
    words.assign(data, data + count);
  }

  void DicomVariantWriter::PutPixelWords(DcmItem& item, const std::vector<uint16_t>& words)
  {
    // The count is in 16-bit words, not bytes; a 32-bit value takes two of them.
    Check(item.putAndInsertUint16Array(DCM_PixelData, words.data(),
                                       static_cast<unsigned long>(words.size())),
          "Cannot set the pixel data");
  }

  void DicomVariantWriter::Save(DcmFileFormat& file, const std::string& path,
                                const std::string& transferSyntax)
  {
    E_TransferSyntax xfer = EXS_LittleEndianExplicit;
    std::unique_ptr<DcmRepresentationParameter> parameters;
    if (transferSyntax == "implicit-little")
    {
      xfer = EXS_LittleEndianImplicit;
    }
    else if (transferSyntax == "explicit-big")
    {
      xfer = EXS_BigEndianExplicit;
    }
    else if (transferSyntax == "jpeg-lossless-sv1")
    {
      xfer = EXS_JPEGProcess14SV1;
      parameters.reset(new DJ_RPLossless(6, 0));
    }
    else if (transferSyntax == "jpeg-ls-lossless")
    {
      xfer = EXS_JPEGLSLossless;
      parameters.reset(new DJLSRepresentationParameter(0, OFTrue));
    }
    else if (transferSyntax == "rle")
    {
      xfer = EXS_RLELossless;
    }
    else if (transferSyntax != "explicit-little")
    {
      throw std::runtime_error("Unknown transfer syntax: " + transferSyntax);
    }

    DcmDataset& dataset = *file.getDataset();
    // Compressed pixel data has to exist before the file is written, and it comes from the
    // encoders that Write registers. The uncompressed syntaxes skip this step, because saveFile
    // itself handles their byte order and VR encoding.
    if (DcmXfer(xfer).isEncapsulated())
    {
      Check(dataset.chooseRepresentation(xfer, parameters.get()), "Cannot compress " + path);
      if (!dataset.canWriteXfer(xfer))
      {
        throw std::runtime_error("Cannot compress " + path + " as " + transferSyntax);
      }
    }
    // The meta header is built anew, so it names the transfer syntax written here and not that of
    // the input file.
    Check(file.saveFile(path.c_str(), xfer, EET_ExplicitLength, EGL_withoutGL, EPD_noChange, 0, 0,
                        EWM_createNewMeta),
          "Cannot write " + path);
  }

  void DicomVariantWriter::Write(const DicomVariantOptions& options)
  {
    static const Codecs codecs;
    OFLog::configure(OFLogger::WARN_LOG_LEVEL); // not the encoders' notes on each slice
    boost::filesystem::create_directories(options.output);

    std::vector<std::string> files;
    for (const auto& entry : boost::filesystem::directory_iterator(options.input))
    {
      if (boost::filesystem::is_regular_file(entry.path()))
      {
        files.push_back(entry.path().string());
      }
    }
    std::sort(files.begin(), files.end());

    // The CT first: the structure set needs to know which of its slices were kept.
    std::vector<std::unique_ptr<DcmFileFormat>> ct, others;
    for (const std::string& path : files)
    {
      std::unique_ptr<DcmFileFormat> file(new DcmFileFormat);
      Check(file->loadFile(path.c_str()), "Cannot read " + path);
      const std::string modality = GetString(*file->getDataset(), DCM_Modality);
      (modality == "CT" ? ct : others).push_back(std::move(file));
    }
    std::set<std::string> keptSlices;
    CtVariantWriter::Write(keptSlices, ct, options);

    for (const std::unique_ptr<DcmFileFormat>& file : others)
    {
      const std::string modality = GetString(*file->getDataset(), DCM_Modality);
      if (modality == "RTSTRUCT")
      {
        if (!options.noStructureSet)
        {
          StructureSetVariantWriter::Write(*file, keptSlices, options);
        }
      }
      else if (modality == "RTDOSE")
      {
        for (unsigned k = 1; k <= options.doses; k++)
        {
          DoseVariantWriter::Write(*file, options, k);
        }
      }
      else
      {
        throw std::runtime_error("Unexpected modality: " + modality);
      }
    }
  }
} // namespace KraleVariants
