// What a user is told about a request that failed: the cause in words, not the class that saw it.
#pragma once

#include "Core/VelkoraException.h"

#include <string>

namespace VelkoraKrale
{
  class RequestFailure
  {
  public:
    // "server unreachable" for a request that got no answer, "not on the server" for 404,
    // "cannot be decoded" for 415 or for an answer that did not decode, else the HTTP status.
    static std::string Describe(const Velkora::VelkoraException& error);
  };
} // namespace VelkoraKrale
