// Strict readers and writers between JSON documents and containers, and exact text parsers of
// numbers and Booleans.
#pragma once

#include "DicomFormat/DicomTag.h"

#include <json/value.h>

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Velkora
{
  namespace SerializationToolbox
  {
    // Field readers: `value` must be an object holding `field` with the expected type, else
    // ErrorCode_BadFileFormat whose details name the field. The overloads with a default return
    // it when the field is absent (a field of another type still fails). A failed read leaves
    // its output container unchanged; a successful one replaces its whole content.

    std::string ReadString(const Json::Value& value, const std::string& field);

    std::string ReadString(const Json::Value& value, const std::string& field,
                           const std::string& defaultValue);

    // A JSON integer that fits an int: 5.0 and "5" are refused.
    int ReadInteger(const Json::Value& value, const std::string& field);

    int ReadInteger(const Json::Value& value, const std::string& field, int defaultValue);

    // As ReadInteger, and not negative.
    unsigned int ReadUnsignedInteger(const Json::Value& value, const std::string& field);

    unsigned int ReadUnsignedInteger(const Json::Value& value, const std::string& field,
                                     unsigned int defaultValue);

    bool ReadBoolean(const Json::Value& value, const std::string& field);

    // `value` itself is an array of strings.
    void ReadArrayOfStrings(std::vector<std::string>& target, const Json::Value& value);

    void ReadArrayOfStrings(std::vector<std::string>& target, const Json::Value& value,
                            const std::string& field);

    void ReadListOfStrings(std::list<std::string>& target, const Json::Value& value,
                           const std::string& field);

    void ReadSetOfStrings(std::set<std::string>& target, const Json::Value& value,
                          const std::string& field);

    // `value` itself is an array of strings.
    void ReadSetOfStrings(std::set<std::string>& target, const Json::Value& value);

    // An array of "gggg,eeee" strings.
    void ReadSetOfTags(std::set<DicomTag>& target, const Json::Value& value,
                       const std::string& field);

    void ReadMapOfStrings(std::map<std::string, std::string>& target, const Json::Value& value,
                          const std::string& field);

    // An object keyed by "gggg,eeee" strings, whose values are strings.
    void ReadMapOfTags(std::map<DicomTag, std::string>& target, const Json::Value& value,
                       const std::string& field);

    // Writers: `target` must be an object without `field` yet, else ErrorCode_BadFileFormat.
    // Containers are written in their own order; tags as "gggg,eeee".

    void WriteArrayOfStrings(Json::Value& target, const std::vector<std::string>& values,
                             const std::string& field);

    void WriteListOfStrings(Json::Value& target, const std::list<std::string>& values,
                            const std::string& field);

    void WriteSetOfStrings(Json::Value& target, const std::set<std::string>& values,
                           const std::string& field);

    // `target` becomes the array itself.
    void WriteSetOfStrings(Json::Value& target, const std::set<std::string>& values);

    void WriteSetOfTags(Json::Value& target, const std::set<DicomTag>& tags,
                        const std::string& field);

    void WriteMapOfStrings(Json::Value& target, const std::map<std::string, std::string>& values,
                           const std::string& field);

    void WriteMapOfTags(Json::Value& target, const std::map<DicomTag, std::string>& values,
                        const std::string& field);

    // Text parsers: false, the output being unchanged, for any text that is not exactly the
    // expected form. The numbers may be surrounded by white space.

    // "1" or "true", "0" or "false", case-sensitive.
    bool ParseBoolean(bool& result, const std::string& text);

    // An optional "+" or "-" and decimal digits, without overflow of the type.
    bool ParseInteger32(int32_t& result, const std::string& text);

    bool ParseInteger64(int64_t& result, const std::string& text);

    // An optional "+" (never "-", not even "-0") and decimal digits.
    bool ParseUnsignedInteger32(uint32_t& result, const std::string& text);

    bool ParseUnsignedInteger64(uint64_t& result, const std::string& text);

    // A decimal number with an optional sign, fraction and exponent ("1e3", "-.5", "2."), or
    // nan, inf or infinity in any case with an optional sign (nan may carry a "(...)" suffix). A
    // finite text whose value does not fit the type (1e400) fails.
    bool ParseFloat(float& result, const std::string& text);

    bool ParseDouble(double& result, const std::string& text);

    // The first value of a multi-valued DICOM string: the text up to its first backslash
    // ("1.5\2.5" gives 1.5).
    bool ParseFirstInteger32(int32_t& result, const std::string& text);

    bool ParseFirstInteger64(int64_t& result, const std::string& text);

    bool ParseFirstUnsignedInteger32(uint32_t& result, const std::string& text);

    bool ParseFirstUnsignedInteger64(uint64_t& result, const std::string& text);

    bool ParseFirstFloat(float& result, const std::string& text);

    bool ParseFirstDouble(double& result, const std::string& text);
  } // namespace SerializationToolbox
} // namespace Velkora
