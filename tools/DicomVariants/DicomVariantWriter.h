// Rewrites a study folder into a variant of it (see DicomVariantOptions), file by file.
#pragma once

#include "DicomVariantOptions.h"

#include <set>
#include <string>
#include <vector>

class DcmItem;
class DcmFileFormat;
class DcmTagKey;

namespace KraleVariants
{
  class DicomVariantWriter
  {
  public:
    // Reads every file of options.input and writes its variant into options.output. Throws
    // std::runtime_error on a file it cannot read, change or write.
    static void Write(const DicomVariantOptions& options);

    // Helpers of the modality writers.
    static std::string GetString(DcmItem& item, const DcmTagKey& tag); // "" when absent
    static std::vector<double> GetNumbers(DcmItem& item, const DcmTagKey& tag);
    static void PutString(DcmItem& item, const DcmTagKey& tag, const std::string& value);
    static void PutUint16(DcmItem& item, const DcmTagKey& tag, unsigned value);
    static void GetPixelWords(std::vector<uint16_t>& words, DcmItem& item);
    static void PutPixelWords(DcmItem& item, const std::vector<uint16_t>& words);
    // transferSyntax: a name accepted by --ct-transfer-syntax.
    static void Save(DcmFileFormat& file, const std::string& path,
                     const std::string& transferSyntax);
  };
} // namespace KraleVariants
