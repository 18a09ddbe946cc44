// Reads the DICOM tags that requests name: "0010,0010", "0010-0010", "00100010" or a keyword.
#pragma once

#include <string>

class DcmTagKey;

namespace KraleDevServer
{
  class TagParser
  {
  public:
    // Hexadecimal forms are case-insensitive; a keyword must be in DCMTK's dictionary
    // ("PatientName"). Returns false for anything else.
    static bool Parse(DcmTagKey& target, const std::string& text);

    // "gggg,eeee" in lower-case hexadecimal.
    static std::string Format(const DcmTagKey& tag);
  };
} // namespace KraleDevServer
