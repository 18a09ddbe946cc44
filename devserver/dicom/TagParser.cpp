// Reads the DICOM tags that requests name: "0010,0010", "0010-0010", "00100010" or a keyword.
#include "dicom/TagParser.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdicent.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dctag.h>

#include <cstdio>

namespace KraleDevServer
{
  namespace
  {
    // Turns the text of a tag into a DICOM tag key and back. Parse tries the nine-character form
    // with a separator, then eight plain hexadecimal digits, each half read by ParseHex4, and last
    // looks the text up as a keyword in DCMTK's global dictionary. Format writes a form that Parse
    // reads back.
    bool ParseHex4(unsigned int& target, const std::string& text)
    {
      if (text.size() != 4)
        return false;
      target = 0;
      for (char c : text)
      {
        int digit;
        if (c >= '0' && c <= '9')
          digit = c - '0';
        else if (c >= 'a' && c <= 'f')
          digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
          digit = c - 'A' + 10;
        else
          return false;
        target = target * 16 + static_cast<unsigned int>(digit);
      }
      return true;
    }
  } // namespace

  bool TagParser::Parse(DcmTagKey& target, const std::string& text)
  {
    unsigned int group = 0, element = 0;
    if (text.size() == 9 && (text[4] == ',' || text[4] == '-'))
    {
      if (!ParseHex4(group, text.substr(0, 4)) || !ParseHex4(element, text.substr(5, 4)))
        return false;
      target.set(static_cast<Uint16>(group), static_cast<Uint16>(element));
      return true;
    }
    // A failure here is not final: "Modality" also has eight characters but is not hexadecimal, so
    // it goes on to the keyword lookup.
    if (text.size() == 8 && ParseHex4(group, text.substr(0, 4)) &&
        ParseHex4(element, text.substr(4, 4)))
    {
      target.set(static_cast<Uint16>(group), static_cast<Uint16>(element));
      return true;
    }

    if (text.empty())
      return false;
    for (char c : text)
    {
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
        return false;
    }
    // The entry belongs to the dictionary, so its key is copied while the read lock is held. No
    // return may come between rdlock and rdunlock, or the lock would stay taken.
    const DcmDataDictionary& dictionary = dcmDataDict.rdlock();
    const DcmDictEntry* entry = dictionary.findEntry(text.c_str());
    const bool found = (entry != nullptr);
    if (found)
      target = entry->getKey();
    dcmDataDict.rdunlock();
    return found;
  }

  std::string TagParser::Format(const DcmTagKey& tag)
  {
    char text[16];
    std::snprintf(text, sizeof(text), "%04x,%04x", tag.getGroup(), tag.getElement());
    return text;
  }
} // namespace KraleDevServer
