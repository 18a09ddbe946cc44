// The error codes of the plug-in interface that the host services answer with.
#pragma once

#include <cstdint>

namespace KraleDevServer
{
  namespace HostErrorCodes
  {
    constexpr int32_t CODE_INTERNAL = -1;
    constexpr int32_t CODE_NOT_IMPLEMENTED = 2;
    constexpr int32_t CODE_PARAMETER_OUT_OF_RANGE = 3;
    constexpr int32_t CODE_NOT_ENOUGH_MEMORY = 4;
    constexpr int32_t CODE_BAD_SEQUENCE = 6;
    constexpr int32_t CODE_NETWORK = 9;
    constexpr int32_t CODE_URI_SYNTAX = 12;
    constexpr int32_t CODE_INEXISTENT_FILE = 13;
    constexpr int32_t CODE_BAD_FILE_FORMAT = 15;
    constexpr int32_t CODE_UNKNOWN_RESOURCE = 17;
    constexpr int32_t CODE_UNKNOWN_SERVICE = 26;
    constexpr int32_t CODE_NULL_POINTER = 35;
  } // namespace HostErrorCodes
} // namespace KraleDevServer
