// Stateless helpers the whole framework leans on: bytes as text, URIs, wildcards, variables and
// JSON (ToolboxJson.cpp), text encodings (ToolboxEncodings.cpp), digests (ToolboxDigests.cpp),
// Base64 and data URIs (ToolboxBase64.cpp), UUIDs and UIDs (ToolboxUuids.cpp).
#pragma once

#include "Core/Enumerations.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Velkora
{
  // JSON documents (ToolboxJson.cpp), with the other JSON helpers of the toolbox below.
  // False if `json` is not an object or lacks `key`; true if the member has exactly
  // `expectedType`. A member of any other type raises ErrorCode_BadParameterType, so that a
  // caller never silently falls back to its default on a malformed document.
  bool HasField(const Json::Value& json, const std::string& key, Json::ValueType expectedType);

  namespace Toolbox
  {
    // Case mapping and character classes are those of the "C" locale whatever the process
    // locale is: only the ASCII letters change, every other byte is kept.
    void ToUpperCase(std::string& s);

    void ToLowerCase(std::string& s);

    void ToUpperCase(std::string& result, const std::string& source);

    void ToLowerCase(std::string& result, const std::string& source);

    // Without leading and trailing white space (space, \t, \n, \v, \f, \r).
    std::string StripSpaces(const std::string& source);

    bool StartsWith(const std::string& str, const std::string& prefix);

    // An optional minus sign and ASCII digits, possibly surrounded by white space. No range check.
    bool IsInteger(const std::string& str);

    // The whole of [begin, end) is an optional "+" or "-" followed by decimal digits, with a
    // value that fits 64 signed bits; no space is allowed. False, `target` unchanged, otherwise.
    bool ParseInteger64(int64_t& target, const char* begin, const char* end);

    bool ParseInteger64(int64_t& target, const std::string& text);

    // The value of one hexadecimal digit (either case), 0 to 15, or -1 for any other character.
    int HexadecimalDigitValue(char c);

    // The whole of [begin, end) is a decimal number: an optional sign, digits with an optional
    // fraction ("5", "5.", ".5", "5.25") and an optional exponent ("1e-3"), read the same
    // whatever the process locale is. No space, infinity, NaN or hexadecimal form, and no value
    // beyond the range of a double, so that a caller never builds a geometry from them. False,
    // `target` unchanged, otherwise.
    bool ParseDouble(double& target, const char* begin, const char* end);

    bool ParseDouble(double& target, const std::string& text);

    // Splits at every `separator`, keeping empty tokens: "" gives {""}, "a," gives {"a", ""}.
    void TokenizeString(std::vector<std::string>& result, const std::string& source,
                        char separator);

    // As TokenizeString, but an empty last token is dropped: "" gives {}, "a," gives {"a"}.
    void SplitString(std::vector<std::string>& result, const std::string& source, char separator);

    void SplitString(std::set<std::string>& result, const std::string& source, char separator);

    void JoinStrings(std::string& result, const std::set<std::string>& source,
                     const char* separator);

    void JoinStrings(std::string& result, const std::vector<std::string>& source,
                     const char* separator);

    // "\"abc\"" becomes "abc" and "\"" becomes ""; anything else is left alone.
    void RemoveSurroundingQuotes(std::string& value);

    Endianness DetectEndianness();

    // A shell pattern ("*", "?") as a regular expression meant for a full match; no anchors.
    std::string WildcardToRegularExpression(const std::string& source);

    // Replaces "${NAME}", "${NAME:-default}", "${NAME:-\"default\"}" and "${NAME:-'default'}"
    // by the value of NAME in `dictionary`, else by the default (a reference without default
    // vanishes). Inserted values are not scanned again. An empty name ("${}", "${:-x}") raises
    // ErrorCode_InternalError.
    std::string SubstituteVariables(const std::string& source,
                                    const std::map<std::string, std::string>& dictionary);

    // "/a/b" and "/a/b/" give {"a", "b"}; "/" gives {}. ErrorCode_UriSyntax for an empty URI,
    // one without leading slash or one with an empty component ("/a//b"). `components` is
    // cleared first and may hold a part of the result when the call raises.
    void SplitUriComponents(std::vector<std::string>& components, const std::string& uri);

    // The components from index `level` (0-based) on; empty if there are not that many.
    void TruncateUri(std::vector<std::string>& target, const std::vector<std::string>& source,
                     size_t level);

    // Whether `testedUri` equals `baseUri` or lies below it.
    bool IsChildUri(const std::vector<std::string>& baseUri,
                    const std::vector<std::string>& testedUri);

    // "/" followed by the components from index `level` on, joined by "/"; "/" if none.
    std::string FlattenUri(const std::vector<std::string>& components, size_t level = 0);

    // Exactly one slash between two non-empty parts.
    std::string JoinUri(const std::string& base, const std::string& uri);

    // Keeps ASCII letters, digits and "-./_~"; every other byte becomes "%XX" (upper case).
    void UriEncode(std::string& target, const std::string& source);

    // "%XX" (two hexadecimal digits, either case) becomes one byte and "+" a space; any other
    // "%" is kept as it stands, with what follows it: a malformed escape such as "%Ie" must not
    // turn into a byte ("." or "/") that the caller has already checked the text for. Never fails.
    void UrlDecode(std::string& s);

    // JSON documents (ToolboxJson.cpp).

    // Fall back to `defaultValue` when the member is missing; a member of another type raises
    // ErrorCode_BadParameterType (see HasField).
    std::string GetJsonStringField(const Json::Value& json, const std::string& key,
                                   const std::string& defaultValue);

    bool GetJsonBooleanField(const Json::Value& json, const std::string& key, bool defaultValue);

    // A value that does not fit an int raises ErrorCode_ParameterOutOfRange.
    int GetJsonIntegerField(const Json::Value& json, const std::string& key, int defaultValue);

    // A negative value raises ErrorCode_ParameterOutOfRange.
    unsigned int GetJsonUnsignedIntegerField(const Json::Value& json, const std::string& key,
                                             unsigned int defaultValue);

    // False on any malformed document, `target` then being null; never raises. Comments are kept
    // on the values they precede or follow.
    bool ReadJson(Json::Value& target, const std::string& source);

    bool ReadJson(Json::Value& target, const void* buffer, size_t size);

    bool ReadJsonWithoutComments(Json::Value& target, const std::string& source);

    bool ReadJsonWithoutComments(Json::Value& target, const void* buffer, size_t size);

    // One line.
    void WriteFastJson(std::string& target, const Json::Value& source);

    // Indented for humans.
    void WriteStyledJson(std::string& target, const Json::Value& source);

    // A deep copy that leaves behind the comments attached to `source`.
    void CopyJsonWithoutComments(Json::Value& target, const Json::Value& source);

    // Flattens the server's full tag JSON ({"gggg,eeee": {"Name", "Type", "Value"}}), keyed by
    // tag (DicomToJsonFormat_Short) or by tag name (DicomToJsonFormat_Simplify).
    // ErrorCode_BadFileFormat for a source that is not shaped like that document,
    // ErrorCode_ParameterOutOfRange for another format.
    void SimplifyDicomAsJson(Json::Value& target, const Json::Value& source,
                             DicomToJsonFormat format);

    // The framework carries no TLS library: these only say so.
    void InitializeOpenSsl();

    void FinalizeOpenSsl();

    // Text encodings, digests and identifiers (ToolboxEncodings.cpp, ToolboxDigests.cpp,
    // ToolboxBase64.cpp, ToolboxUuids.cpp). Bytes, not characters: none of these looks at the
    // process locale.

    // Every byte in 1..127 and either a line feed or not a control character: tab, carriage
    // return and DEL make a text non-ASCII. An empty input is ASCII.
    bool IsAsciiString(const void* data, size_t size);

    bool IsAsciiString(const std::string& s);

    // The source without the bytes that IsAsciiString rejects.
    std::string ConvertToAscii(const std::string& source);

    // Decodes the UTF-8 character that starts at `position` (0-based byte index); `length` is
    // its size in bytes, so a caller walks a text by adding it to the position. Overlong forms and
    // surrogates are not rejected. ErrorCode_ParameterOutOfRange if `position` is not inside the
    // text, ErrorCode_BadFileFormat ("Invalid UTF-8 string") for a malformed or truncated
    // character.
    void Utf8ToUnicodeCharacter(uint32_t& unicode, size_t& length, const std::string& utf8,
                                size_t position);

    // Removes the shift bytes, single shifts and ISO/IEC 2022 designations (ESC, intermediate
    // bytes 0x20-0x2F, final byte 0x30-0x7F). An escape that does not form a whole sequence is
    // kept as it is.
    void RemoveIso2022EscapeSequences(std::string& target, const std::string& source);

    // Text in `sourceEncoding` as UTF-8. Input that cannot be converted is skipped: for Ascii
    // the bytes that IsAsciiString rejects, for Utf8 every malformed, overlong, surrogate or
    // truncated sequence. With `hasCodeExtensions`, ISO/IEC 2022 escapes are removed from the
    // result (all encodings but Ascii). If the character set cannot be converted at all, the
    // result is ConvertToAscii of the source and an INFO entry says why. An encoding outside
    // the enumeration raises ErrorCode_NotImplemented.
    std::string ConvertToUtf8(const std::string& source, Encoding sourceEncoding,
                              bool hasCodeExtensions);

    // The name handed to the character-set converter ("ISO-8859-1" for Latin1...);
    // ErrorCode_NotImplemented outside the enumeration.
    const char* GetCharsetName(Encoding encoding);

    // RFC 1321, as 32 lower-case hexadecimal digits.
    void ComputeMD5(std::string& result, const void* data, size_t size);

    void ComputeMD5(std::string& result, const std::string& data);

    // The digest of the strings concatenated in set order, without separator.
    void ComputeMD5(std::string& result, const std::set<std::string>& data);

    // FIPS 180-1, as its five 32-bit words in lower-case hexadecimal separated by dashes
    // ("a9993e36-4706816a-ba3e2571-7850c26c-9cd0d89d", 44 characters).
    void ComputeSHA1(std::string& result, const void* data, size_t size);

    void ComputeSHA1(std::string& result, const std::string& data);

    // Whether the bytes, once leading and trailing NUL and white space are ignored, have the
    // shape of ComputeSHA1's text (any ASCII letter or digit between the dashes).
    bool IsSHA1(const void* data, size_t size);

    bool IsSHA1(const std::string& s);

    // RFC 4648 with the standard alphabet and "=" padding, without line breaks.
    void EncodeBase64(std::string& result, const std::string& data);

    // Any character outside the ASCII letters, digits, "+", "/" and "=" raises
    // ErrorCode_BadFileFormat and leaves `result` untouched. Decoding stops at the first "=";
    // trailing bits that do not complete a byte are dropped.
    void DecodeBase64(std::string& result, const std::string& data);

    // "data:<mime>;base64,<Base64 of content>".
    void EncodeDataUriScheme(std::string& result, const std::string& mime,
                             const std::string& content);

    // True if the whole source is "data:" + a MIME type without ";" + ";base64," + Base64
    // characters; both outputs are left untouched otherwise.
    bool DecodeDataUriScheme(std::string& mime, std::string& content, const std::string& source);

    // A random (version 4) UUID, lower case, 8-4-4-4-12.
    std::string GenerateUuid();

    // 36 characters, dashes at indexes 8, 13, 18 and 23 and ASCII letters or digits elsewhere
    // (any letter, not only hexadecimal ones).
    bool IsUuid(const std::string& str);

    // A UUID, alone or followed by a white-space character and anything.
    bool StartsWithUuid(const std::string& str);

    // Base 16 to base 10 at any length, without leading zeros; "" and "0" give "0".
    // ErrorCode_ParameterOutOfRange ("Not an hexadecimal number") for any other character.
    std::string LargeHexadecimalToDecimal(const std::string& hex);

    // "2.25." followed by the decimal value of a fresh random UUID (at most 44 characters).
    std::string GenerateDicomPrivateUniqueIdentifier();
  } // namespace Toolbox
} // namespace Velkora
