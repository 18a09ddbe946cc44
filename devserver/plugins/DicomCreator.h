// Builds a new DICOM file from a JSON description (the plug-ins' "create DICOM" service).
#pragma once

#include <string>

namespace KraleDevServer
{
  class DicomCreator
  {
  public:
    // `json` is an object whose members name attributes ("PatientName", "0010,0010" or
    // "0010-0010") and hold a text, or an array of such objects for a sequence. With
    // `decodeDataUri`, texts of the form "data:...;base64,..." are decoded first. With
    // `generateIdentifiers`, missing Study, Series and SOP Instance UIDs are made up. The SOP class
    // defaults to Secondary Capture. Returns the file in Explicit VR Little Endian, or throws
    // HttpError 400 for a bad description.
    static std::string Create(const std::string& json, bool decodeDataUri,
                              bool generateIdentifiers);
  };
} // namespace KraleDevServer
