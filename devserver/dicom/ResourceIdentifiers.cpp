// Identifiers of patients, studies, series and instances: stable across restarts, derived from the
// UIDs.
#include "dicom/ResourceIdentifiers.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace KraleDevServer
{
  std::string ResourceIdentifiers::HashToIdentifier(const std::string& text)
  {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The size is checked too because the loop below relies on it: 20 bytes give 40 digits and 4
    // dashes, the 44 characters IsWellFormed expects.
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha1(), nullptr) != 1 || size != 20)
      throw std::runtime_error("SHA-1 digest failed");

    static const char hex[] = "0123456789abcdef";
    std::string result;
    result.reserve(44);
    for (unsigned int i = 0; i < size; i++)
    {
      // Puts a dash before bytes 4, 8, 12 and 16, and none at the start.
      if (i > 0 && i % 4 == 0)
        result.push_back('-');
      // High half first, so the byte 0xa7 is written as "a7".
      result.push_back(hex[digest[i] >> 4]);
      result.push_back(hex[digest[i] & 0x0f]);
    }
    return result;
  }

  std::string ResourceIdentifiers::Patient(const std::string& patientId)
  {
    return HashToIdentifier(patientId);
  }

  std::string ResourceIdentifiers::Study(const std::string& patientId, const std::string& studyUid)
  {
    // Without the separator, "1" with "23" and "12" with "3" would hash the same text.
    return HashToIdentifier(patientId + "|" + studyUid);
  }

  std::string ResourceIdentifiers::Series(const std::string& patientId, const std::string& studyUid,
                                          const std::string& seriesUid)
  {
    return HashToIdentifier(patientId + "|" + studyUid + "|" + seriesUid);
  }

  std::string ResourceIdentifiers::Instance(const std::string& patientId,
                                            const std::string& studyUid,
                                            const std::string& seriesUid,
                                            const std::string& sopInstanceUid)
  {
    return HashToIdentifier(patientId + "|" + studyUid + "|" + seriesUid + "|" + sopInstanceUid);
  }

  // Checks the form only, not that a resource with this identifier exists.
  bool ResourceIdentifiers::IsWellFormed(const std::string& text)
  {
    if (text.size() != 44)
      return false;
    for (size_t i = 0; i < text.size(); i++)
    {
      const char c = text[i];
      // Each group takes nine characters with its dash, so dashes fall at 8, 17, 26 and 35; the
      // last index, 43, is a digit.
      const bool dash = (i % 9 == 8);
      // Upper-case digits are refused, as HashToIdentifier writes only lower-case ones.
      if (dash ? (c != '-') : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
        return false;
    }
    return true;
  }
} // namespace KraleDevServer
