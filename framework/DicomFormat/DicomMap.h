// The DICOM attributes of one instance, keyed by tag, as read from the server's JSON documents.
#pragma once

#include "DicomFormat/DicomTag.h"
#include "DicomFormat/DicomValue.h"

#include <json/value.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace Velkora
{
  // Not locked: read it from several threads at will, but never modify it concurrently.
  class DicomMap
  {
  private:
    typedef std::map<DicomTag, std::unique_ptr<DicomValue>> Content;

    Content content_;

    // Takes ownership of `value`, replacing (and deleting) any value of the tag.
    void SetValueInternal(const DicomTag& tag, DicomValue* value);

  public:
    DicomMap() = default;

    DicomMap(const DicomMap&) = delete;
    DicomMap& operator=(const DicomMap&) = delete;

    DicomMap(DicomMap&&) = default;
    DicomMap& operator=(DicomMap&&) = default;

    // A text value, or bytes when `isBinary` is set; replaces any value of the tag.
    void SetValue(const DicomTag& tag, const std::string& content, bool isBinary);

    void SetNullValue(const DicomTag& tag);

    // The items of a sequence (a JSON array, else ErrorCode_BadParameterType).
    void SetSequenceValue(const DicomTag& tag, const Json::Value& items);

    bool HasTag(const DicomTag& tag) const;

    // ErrorCode_InexistentTag if the tag is absent.
    const DicomValue& GetValue(const DicomTag& tag) const;

    // Null if the tag is absent.
    const DicomValue* TestAndGetValue(const DicomTag& tag) const;

    void Remove(const DicomTag& tag);

    size_t GetSize() const { return content_.size(); }

    void GetTags(std::set<DicomTag>& target) const;

    // True and the content for a text value, or for bytes when `allowBinary` is set; false for
    // an absent tag, a null or sequence value, or bytes when not allowed.
    bool LookupString(std::string& target, const DicomTag& tag, bool allowBinary) const;

    // The numeric readers of DicomValue on the tag's value; false if the tag is absent.
    bool ParseInteger32(int32_t& target, const DicomTag& tag) const;

    bool ParseUnsignedInteger32(uint32_t& target, const DicomTag& tag) const;

    bool ParseFirstUnsignedInteger32(uint32_t& target, const DicomTag& tag) const;

    bool ParseDouble(double& target, const DicomTag& tag) const;

    void Clear() { content_.clear(); }

    // A deep copy, owned by the caller.
    DicomMap* Clone() const;

    // Reads the server's full tag JSON: {"gggg,eeee": {"Name": ..., "Type": ..., "Value": ...}}.
    // Texts ("String") enter the map; sequences ("Sequence") only with `keepSequences`, as their
    // JSON items; "Null", "TooLong" and "Binary" values are left out. Without `append` the map
    // is cleared first. ErrorCode_BadFileFormat if `source` is not an object,
    // ErrorCode_CorruptedFile for a member name that is not a tag or a malformed member; the
    // map then holds the members read before it.
    void ReadFromTagsJson(const Json::Value& source, bool append, bool keepSequences);

    // Replaces the content by the attributes of a DICOMweb JSON document
    // ({"ggggeeee": {"vr": ..., "Value": [...]} or {"vr": ..., "InlineBinary": ...}}): the
    // values of an attribute are joined with backslashes into one text, person names written
    // "Alphabetic=Ideographic=Phonetic"; an attribute whose values cannot be written so is left
    // out. ErrorCode_BadFileFormat for a document that is not an object or a member that is not
    // an object with a "vr" text under a tag name.
    void ReadFromDicomWebJson(const Json::Value& source);
  };
} // namespace Velkora
