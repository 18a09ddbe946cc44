// The value of one DICOM attribute as the viewer receives it: nothing, a text, bytes, or the
// items of a sequence (kept as the JSON array the server sent).
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

namespace Velkora
{
  // Immutable once built.
  class DicomValue
  {
  public:
    enum Type
    {
      Type_Null = 0,
      Type_String = 1,
      Type_Binary = 2,
      Type_SequenceAsJson = 3
    };

  private:
    Type type_;
    std::string content_;
    Json::Value sequenceJson_;

    DicomValue(const DicomValue& other) = default;

  public:
    // A null value.
    DicomValue();

    DicomValue(const std::string& content, bool isBinary);

    DicomValue(const void* content, size_t size, bool isBinary);

    // A sequence value; anything but a JSON array raises ErrorCode_BadParameterType.
    explicit DicomValue(const Json::Value& sequence);

    DicomValue& operator=(const DicomValue&) = delete;

    Type GetType() const { return type_; }

    bool IsNull() const { return type_ == Type_Null; }

    bool IsString() const { return type_ == Type_String; }

    bool IsBinary() const { return type_ == Type_Binary; }

    bool IsSequence() const { return type_ == Type_SequenceAsJson; }

    // The text or bytes; ErrorCode_BadParameterType for a null or sequence value.
    const std::string& GetContent() const;

    // The items; ErrorCode_BadParameterType for any other kind of value.
    const Json::Value& GetSequenceContent() const;

    // A deep copy, owned by the caller.
    DicomValue* Clone() const;

    // The numeric readers return false, `target` unchanged, unless the value is a string that
    // reads as asked. Surrounding spaces are always ignored.

    // A decimal integer with an optional sign within 32 signed bits.
    bool ParseInteger32(int32_t& target) const;

    // A decimal integer with an optional "+" (never "-") below 2^32, the whole text.
    bool ParseUnsignedInteger32(uint32_t& target) const;

    // As ParseUnsignedInteger32 on the first of the backslash-separated values ("512\256"
    // gives 512).
    bool ParseFirstUnsignedInteger32(uint32_t& target) const;

    // The whole text as a finite decimal number (Toolbox::ParseDouble), whatever the locale.
    bool ParseDouble(double& target) const;
  };
} // namespace Velkora
