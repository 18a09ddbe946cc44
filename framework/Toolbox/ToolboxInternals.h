// Helpers that the toolbox's own sources share, not part of its interface: the character classes
// of the "C" locale, lower-case hexadecimal text and a source of random bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Velkora
{
  namespace ToolboxInternals
  {
    // The classes spelled out, so that a program that switches its locale (the viewer's
    // character-set conversion does) cannot change what counts as a space or a letter. A char
    // argument of 0x80 or more is in none of them.
    inline bool IsAsciiSpace(uint8_t c)
    {
      return c == ' ' || (c >= '\t' && c <= '\r');
    }

    inline bool IsAsciiDigit(uint8_t c)
    {
      return c >= '0' && c <= '9';
    }

    inline bool IsAsciiAlnum(uint8_t c)
    {
      return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    inline bool IsAsciiControl(uint8_t c)
    {
      return c < 0x20 || c == 0x7F;
    }

    // Two lower-case hexadecimal digits per byte.
    inline void AppendLowerHex(std::string& target, const uint8_t* bytes, size_t count)
    {
      static const char kDigits[] = "0123456789abcdef";
      for (size_t i = 0; i < count; i++)
      {
        target.push_back(kDigits[bytes[i] >> 4]);
        target.push_back(kDigits[bytes[i] & 0x0F]);
      }
    }

    // `count` (at most 16) random bytes from the system's source: Native/RandomBytesNative.cpp,
    // Wasm/RandomBytesWasm.cpp.
    void FillRandomBytes(uint8_t* bytes, size_t count);
  } // namespace ToolboxInternals
} // namespace Velkora
