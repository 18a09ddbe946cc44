// A request that a loader hands to the oracle, with the payload by which it recognises the answer.
#pragma once

#include "Core/IDynamicObject.h"

#include <cstdint>
#include <map>
#include <string>

namespace VelkoraKrale
{
  class IOracleCommand : public Velkora::IDynamicObject
  {
  public:
    // The numbers are part of the log texts and of the oracle's refusals: never renumber. A
    // fixed underlying type, so that a kind from a newer command is still a valid value.
    enum Type : int32_t
    {
      Type_GetVelkoraImage = 0,
      Type_GetVelkoraWebViewerJpeg = 1,
      Type_Http = 2,
      Type_VelkoraRestApi = 3,
      Type_ReadFile = 4,
      Type_ParseDicomFile = 5,
      Type_Custom = 6,
      Type_Sleep = 7
    };

    // HTTP header names and values, sent and received unchanged (letter case included).
    typedef std::map<std::string, std::string> HttpHeaders;

    virtual ~IOracleCommand() {}

    virtual Type GetKind() const = 0;

    // Who issued the command and at which step, for the logs; empty by default.
    virtual const std::string& GetCallerText() const = 0;

    // A new, independent copy of the command without its payload.
    virtual IOracleCommand* Duplicate() const = 0;

    virtual bool HasPayload() const = 0;

    virtual Velkora::IDynamicObject& GetPayload() const = 0;
  };
} // namespace VelkoraKrale
