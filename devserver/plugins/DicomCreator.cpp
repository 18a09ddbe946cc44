// Builds a new DICOM file from a JSON description (the plug-ins' "create DICOM" service).
#include "plugins/DicomCreator.h"

#include "common/HttpError.h"
#include "dicom/DicomMemoryWriter.h"
#include "dicom/TagParser.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/ofstd/ofstd.h>

#include <json/json.h>

#include <memory>
#include <stdexcept>

namespace KraleDevServer
{
  namespace
  {
    // Turns a JSON object into a data set and returns it as the bytes of a DICOM file. Create
    // parses the text, then FillItem walks the members, calling itself for the items of sequences
    // and DecodeValue for each text. Defaults come last: the SOP class and, on request, the UIDs
    // are filled in only where the description left them absent or empty. Problems in the
    // description surface as HttpError 400, a failed write as 500.
    std::string DecodeValue(const std::string& value, bool decodeDataUri)
    {
      if (!decodeDataUri || value.compare(0, 5, "data:") != 0)
        return value;
      const size_t marker = value.find(";base64,");
      if (marker == std::string::npos)
        throw HttpError::BadRequest("Bad data URI");
      unsigned char* decoded = nullptr;
      // The marker is 8 characters long, so the payload starts right after its comma:
      // "data:application/octet-stream;base64,AAEC" decodes to the three bytes 0, 1, 2. The
      // decoder allocates the result with new[], hence the copy and the delete[] below.
      const size_t length = OFStandard::decodeBase64(value.substr(marker + 8).c_str(), decoded);
      std::string result(reinterpret_cast<const char*>(decoded), length);
      delete[] decoded;
      return result;
    }

    // Applies one JSON object to a data set or sequence item. A null member is skipped and leaves
    // its attribute as it was, while numbers, booleans and nested objects are refused.
    void FillItem(DcmItem& item, const Json::Value& json, bool decodeDataUri)
    {
      if (!json.isObject())
        throw HttpError::BadRequest("A DICOM description must be a JSON object");
      for (const std::string& name : json.getMemberNames())
      {
        DcmTagKey key;
        if (!TagParser::Parse(key, name))
          throw HttpError(400, 27, "Unknown DICOM tag: " + name);
        const Json::Value& value = json[name];
        DcmTag tag(key);
        if (value.isArray())
        {
          for (const Json::Value& child : value)
          {
            DcmItem* nested = new DcmItem;
            FillItem(*nested, child, decodeDataUri);
            // On success the parent takes ownership of the item, so it is deleted here only when
            // the insertion fails.
            if (item.insertSequenceItem(key, nested).bad())
            {
              delete nested;
              throw HttpError::BadRequest("Cannot build the sequence " + name);
            }
          }
        }
        else if (value.isString())
        {
          const std::string text = DecodeValue(value.asString(), decodeDataUri);
          const DcmEVR vr = tag.getEVR();
          // Binary values go in as a byte array with their length, since they may contain zero
          // bytes. The other representations are set from text, in which a backslash separates
          // multiple values.
          const OFCondition status =
              (vr == EVR_OB || vr == EVR_UN)
                  ? item.putAndInsertUint8Array(key, reinterpret_cast<const Uint8*>(text.data()),
                                                static_cast<unsigned long>(text.size()))
                  : item.putAndInsertOFStringArray(key, OFString(text.c_str(), text.size()));
          if (status.bad())
            throw HttpError::BadRequest("Cannot set " + name + ": " + status.text());
        }
        else if (!value.isNull())
        {
          throw HttpError::BadRequest("The value of " + name + " must be a text or an array");
        }
      }
    }

    void EnsureUid(DcmDataset& dataset, const DcmTagKey& tag, const char* root, bool generate)
    {
      OFString value;
      if (dataset.findAndGetOFString(tag, value).good() && !value.empty())
        return;
      if (!generate)
        return;
      char uid[100];
      dcmGenerateUniqueIdentifier(uid, root);
      dataset.putAndInsertString(tag, uid);
    }
  } // namespace

  std::string DicomCreator::Create(const std::string& json, bool decodeDataUri,
                                   bool generateIdentifiers)
  {
    Json::Value description;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // This checks the syntax only. A well-formed document that is not an object, such as [1],
    // passes here and is refused by FillItem.
    if (!reader->parse(json.data(), json.data() + json.size(), &description, &errors))
      throw HttpError(400, 28, "Bad JSON description: " + errors);

    DcmFileFormat file;
    DcmDataset& dataset = *file.getDataset();
    // JSON text is UTF-8, which DICOM calls ISO_IR 192. It is set before FillItem so that a
    // character set given in the description replaces it.
    dataset.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
    FillItem(dataset, description, decodeDataUri);

    // Unlike the UIDs below, the SOP class is defaulted whatever generateIdentifiers says.
    OFString sopClass;
    if (dataset.findAndGetOFString(DCM_SOPClassUID, sopClass).bad() || sopClass.empty())
      dataset.putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    EnsureUid(dataset, DCM_StudyInstanceUID, SITE_STUDY_UID_ROOT, generateIdentifiers);
    EnsureUid(dataset, DCM_SeriesInstanceUID, SITE_SERIES_UID_ROOT, generateIdentifiers);
    EnsureUid(dataset, DCM_SOPInstanceUID, SITE_INSTANCE_UID_ROOT, generateIdentifiers);

    try
    {
      return DicomMemoryWriter::WriteFile(file, EXS_LittleEndianExplicit, EET_ExplicitLength,
                                          EGL_recalcGL, EPD_withoutPadding);
    }
    catch (const std::runtime_error& failure)
    {
      throw HttpError(500, -1, std::string("Cannot write the new DICOM file: ") + failure.what());
    }
  }
} // namespace KraleDevServer
