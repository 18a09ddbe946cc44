// Toolbox functions for UUIDs and the DICOM UIDs derived from them.
#include "Toolbox/Toolbox.h"

#include "Core/VelkoraException.h"
#include "Toolbox/ToolboxInternals.h"

#include <vector>

namespace Velkora
{
  namespace
  {
    using ToolboxInternals::AppendLowerHex;
    using ToolboxInternals::FillRandomBytes;
    using ToolboxInternals::IsAsciiAlnum;
    using ToolboxInternals::IsAsciiSpace;
  } // namespace

  namespace Toolbox
  {
    std::string GenerateUuid()
    {
      uint8_t bytes[16];
      FillRandomBytes(bytes, sizeof(bytes));

      // RFC 4122: version 4 (random) in the high nibble of byte 6, variant 10 in byte 8.
      bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
      bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);

      std::string result;
      result.reserve(36);
      AppendLowerHex(result, bytes, 4);
      result.push_back('-');
      AppendLowerHex(result, bytes + 4, 2);
      result.push_back('-');
      AppendLowerHex(result, bytes + 6, 2);
      result.push_back('-');
      AppendLowerHex(result, bytes + 8, 2);
      result.push_back('-');
      AppendLowerHex(result, bytes + 10, 6);
      return result;
    }

    bool IsUuid(const std::string& str)
    {
      if (str.size() != 36)
      {
        return false;
      }

      for (size_t i = 0; i < 36; i++)
      {
        const uint8_t c = static_cast<uint8_t>(str[i]);
        const bool dash = (i == 8 || i == 13 || i == 18 || i == 23);
        if (dash ? (c != '-') : !IsAsciiAlnum(c))
        {
          return false;
        }
      }
      return true;
    }

    bool StartsWithUuid(const std::string& str)
    {
      if (str.size() < 36)
      {
        return false;
      }
      else if (str.size() == 36)
      {
        return IsUuid(str);
      }
      else
      {
        return IsAsciiSpace(static_cast<uint8_t>(str[36])) && IsUuid(str.substr(0, 36));
      }
    }

    std::string LargeHexadecimalToDecimal(const std::string& hex)
    {
      std::vector<uint8_t> digits(1, 0); // Decimal digits, least significant first

      for (char c : hex)
      {
        const int digitValue = HexadecimalDigitValue(c);
        if (digitValue < 0)
        {
          throw VelkoraException(ErrorCode_ParameterOutOfRange, "Not an hexadecimal number", false);
        }
        uint32_t carry = static_cast<uint32_t>(digitValue);

        for (uint8_t& digit : digits)
        {
          const uint32_t value = digit * 16u + carry;
          digit = static_cast<uint8_t>(value % 10);
          carry = value / 10;
        }

        while (carry != 0)
        {
          digits.push_back(static_cast<uint8_t>(carry % 10));
          carry /= 10;
        }
      }

      std::string result;
      result.reserve(digits.size());
      for (auto it = digits.rbegin(); it != digits.rend(); ++it)
      {
        result.push_back(static_cast<char>('0' + *it));
      }
      return result;
    }

    std::string GenerateDicomPrivateUniqueIdentifier()
    {
      const std::string uuid = GenerateUuid();

      std::string hex;
      hex.reserve(32);
      for (char c : uuid)
      {
        if (c != '-')
        {
          hex.push_back(c);
        }
      }

      return "2.25." + LargeHexadecimalToDecimal(hex);
    }
  } // namespace Toolbox
} // namespace Velkora
