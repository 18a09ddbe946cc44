// Payload and caller text of the commands.
#include "Oracle/OracleCommandBase.h"

#include "Core/VelkoraAssert.h"
#include "Core/VelkoraException.h"

namespace VelkoraKrale
{
  // Keeps the payload that the issuer attaches and lends it back by reference, so the command
  // remains its owner; asking for one that was never attached raises.
  void OracleCommandBase::AttachPayload(Velkora::IDynamicObject* payload)
  {
    if (payload == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
    payload_.reset(payload);
  }

  Velkora::IDynamicObject& OracleCommandBase::GetPayload() const
  {
    VELKORA_THROW_IF("OracleCommandBase", !HasPayload(), Velkora::ErrorCode_BadSequenceOfCalls);
    return *payload_;
  }
} // namespace VelkoraKrale
