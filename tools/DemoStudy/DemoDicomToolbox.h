// Helpers shared by the writers of the demo study: text values, common modules, saving.
#pragma once

#include <string>
#include <vector>

class DcmItem;
class DcmFileFormat;
class DcmTagKey;

namespace KraleDemo
{
  class DemoDicomToolbox
  {
  public:
    // Sets a string attribute, creating it; throws std::runtime_error when DCMTK refuses.
    static void PutString(DcmItem& item, const DcmTagKey& tag, const std::string& value);

    static void PutUint16(DcmItem& item, const DcmTagKey& tag, unsigned value);

    // Appends a new item to the sequence "tag" of "parent" and returns it.
    static DcmItem& AppendItem(DcmItem& parent, const DcmTagKey& sequence);

    // A decimal string (DS) of at most "decimals" fractional digits, without trailing zeros, and
    // "0" rather than "-0", so that equal values always give equal text.
    static std::string FormatDecimal(double value, unsigned decimals);

    // Values joined by backslashes, each as FormatDecimal.
    static std::string FormatDecimals(const std::vector<double>& values, unsigned decimals);

    // The Patient, General Study, General Equipment and SOP Common attributes that every object
    // of the demo study shares, plus its own series identity.
    static void PutCommonAttributes(DcmItem& dataset, const std::string& sopClassUid,
                                    const std::string& sopInstanceUid, const std::string& modality,
                                    const std::string& seriesInstanceUid, unsigned seriesNumber,
                                    const std::string& seriesDescription);

    // Writes a Part 10 file in explicit VR little endian with a freshly built meta header.
    static void Save(DcmFileFormat& file, const std::string& path);
  };
} // namespace KraleDemo
