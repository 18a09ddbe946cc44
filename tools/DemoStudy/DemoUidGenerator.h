// Deterministic DICOM UIDs for the demo study: "2.25." followed by a name-based UUID.
#pragma once

#include <string>

namespace KraleDemo
{
  // The demo study must come out byte-identical on every run and machine, so its UIDs cannot be
  // random. A name-based (SHA-1, version 5) UUID written as a "2.25" UID is unique without a
  // registered root and is the same for the same name every time.
  class DemoUidGenerator
  {
  public:
    // name: any text naming the object within the demo study, e.g. "ct-instance/17".
    // Returns a UID of at most 44 characters, digits and dots only.
    static std::string MakeUid(const std::string& name);

    // The decimal form of a 128-bit unsigned value given as 16 big-endian bytes.
    static std::string FormatUnsigned128(const unsigned char bytes[16]);
  };
} // namespace KraleDemo
