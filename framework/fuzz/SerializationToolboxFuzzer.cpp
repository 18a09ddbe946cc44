// libFuzzer target: the exact text parsers on arbitrary bytes must agree with the printed form of
// what they accept, and the strict JSON readers on an arbitrary document must either read or
// raise ErrorCode_BadFileFormat, leaving their output untouched when they raise.
#include "Core/VelkoraException.h"
#include "Serialization/SerializationToolbox.h"
#include "Toolbox/Toolbox.h"

#include <json/value.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

using namespace Velkora;

namespace
{
  // Each input is used twice: as raw text for the number and boolean parsers, then, when it reads
  // as JSON, as the document for the field readers. A broken expectation ends in abort(), which
  // libFuzzer reports as a crash. Nothing here catches an exception of another type than
  // VelkoraException, so such a one ends the run as well.
  void Check(bool condition)
  {
    if (!condition)
    {
      abort();
    }
  }

  // Values are compared, not texts, so a parser may accept several spellings of one number. The
  // plain decimal form that std::to_string prints must be accepted and give the same value back.
  template <typename T>
  void CheckIntegerRoundTrip(bool (*parse)(T&, const std::string&), const std::string& text)
  {
    T value = 0;
    if (parse(value, text))
    {
      T again = 0;
      Check(parse(again, std::to_string(value)) && again == value);
    }
  }

  void CheckParsers(const std::string& text)
  {
    using namespace SerializationToolbox;
    CheckIntegerRoundTrip<int32_t>(ParseInteger32, text);
    CheckIntegerRoundTrip<int64_t>(ParseInteger64, text);
    CheckIntegerRoundTrip<uint32_t>(ParseUnsignedInteger32, text);
    CheckIntegerRoundTrip<uint64_t>(ParseUnsignedInteger64, text);
    CheckIntegerRoundTrip<int32_t>(ParseFirstInteger32, text);

    double d = 0;
    if (ParseDouble(d, text))
    {
      float f = 0;
      // The bound lies just under the largest float, about 3.4028e38. A finite 1e39 may be refused
      // as a float, but 1e10 may not, and an accepted infinity or NaN gets no exemption.
      Check(ParseFloat(f, text) || (std::isfinite(d) && std::fabs(d) > 3.4e38));
    }
    // The results of these two parsers are ignored: only a crash, a sanitizer report or an
    // escaping exception counts.
    ParseFirstDouble(d, text);
    bool b = false;
    ParseBoolean(b, text);
  }

  // A reader either succeeds or raises ErrorCode_BadFileFormat, and then leaves `target` alone.
  template <typename Container>
  void CheckReader(const std::function<void(Container&)>& read, const Container& sentinel)
  {
    // The start value is not empty, so a reader that clears or partly fills its output before
    // raising is caught by the comparison below.
    Container target = sentinel;
    try
    {
      read(target);
    }
    catch (const VelkoraException& e)
    {
      Check(e.GetErrorCode() == ErrorCode_BadFileFormat && target == sentinel);
    }
  }

  void CheckReaders(const Json::Value& doc)
  {
    using namespace SerializationToolbox;
    const std::vector<std::string> fields = {"a", "b", ""};
    for (const std::string& field : fields)
    {
      // Each lambda runs in its own try block, so one that raises does not keep the next from
      // running.
      for (const std::function<void()>& read :
           std::vector<std::function<void()>>{
               [&] { ReadString(doc, field); }, [&] { ReadString(doc, field, "d"); },
               [&] { ReadInteger(doc, field); }, [&] { ReadUnsignedInteger(doc, field, 1); },
               [&] { ReadBoolean(doc, field); }})
      {
        try
        {
          read();
        }
        catch (const VelkoraException& e)
        {
          Check(e.GetErrorCode() == ErrorCode_BadFileFormat);
        }
      }

      CheckReader<std::vector<std::string>>(
          [&](std::vector<std::string>& t) { ReadArrayOfStrings(t, doc, field); }, {"sentinel"});
      CheckReader<std::set<std::string>>(
          [&](std::set<std::string>& t) { ReadSetOfStrings(t, doc, field); }, {"sentinel"});
      CheckReader<std::set<DicomTag>>([&](std::set<DicomTag>& t) { ReadSetOfTags(t, doc, field); },
                                      {DicomTag(1, 2)});
      CheckReader<std::map<std::string, std::string>>([&](std::map<std::string, std::string>& t)
                                                      { ReadMapOfStrings(t, doc, field); },
                                                      {{"s", "s"}});
      CheckReader<std::map<DicomTag, std::string>>([&](std::map<DicomTag, std::string>& t)
                                                   { ReadMapOfTags(t, doc, field); },
                                                   {{DicomTag(1, 2), "s"}});
    }
    // This overload takes no field name: the document itself is read as the array.
    CheckReader<std::vector<std::string>>(
        [&](std::vector<std::string>& t) { ReadArrayOfStrings(t, doc); }, {"sentinel"});
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckParsers(text);

  Json::Value doc;
  if (Toolbox::ReadJson(doc, text))
  {
    CheckReaders(doc);
  }
  return 0;
}
