// Deterministic DICOM UIDs for the demo study: "2.25." followed by a name-based UUID.
#include "DemoUidGenerator.h"

#include <algorithm>
#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid.hpp>

namespace KraleDemo
{
  namespace
  {
    // The namespace of every name of the demo study; changing it changes every UID.
    const char* const DEMO_NAMESPACE = "7a3f5c1e-92d4-5b86-a0e1-4c6d8f2b9e17";
  } // namespace

  std::string DemoUidGenerator::FormatUnsigned128(const unsigned char bytes[16])
  {
    unsigned __int128 value = 0;
    for (int i = 0; i < 16; i++)
    {
      value = (value << 8) | bytes[i];
    }

    std::string digits;
    do
    {
      digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
      value /= 10;
    } while (value != 0);

    std::reverse(digits.begin(), digits.end());
    return digits;
  }

  std::string DemoUidGenerator::MakeUid(const std::string& name)
  {
    const boost::uuids::uuid ns = boost::uuids::string_generator()(DEMO_NAMESPACE);
    const boost::uuids::uuid uuid = boost::uuids::name_generator_sha1(ns)(name);
    return "2.25." + FormatUnsigned128(uuid.data);
  }
} // namespace KraleDemo
