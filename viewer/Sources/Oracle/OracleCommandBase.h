// What every command shares: its payload and its caller text.
#pragma once

#include "Oracle/IOracleCommand.h"

#include <memory>

namespace VelkoraKrale
{
  class OracleCommandBase : public IOracleCommand
  {
  private:
    std::unique_ptr<Velkora::IDynamicObject> payload_;
    std::string callerText_;

  protected:
    // Duplicate() copies what the issuer set, but never the payload, which stays with the issuer.
    OracleCommandBase(const OracleCommandBase& other) : callerText_(other.callerText_) {}

  public:
    OracleCommandBase() = default;

    OracleCommandBase& operator=(const OracleCommandBase&) = delete;

    // Takes ownership, replacing an earlier payload; ErrorCode_NullPointer for null.
    void AttachPayload(Velkora::IDynamicObject* payload);

    bool HasPayload() const override { return payload_ != nullptr; }

    // ErrorCode_BadSequenceOfCalls, logged, without a payload.
    Velkora::IDynamicObject& GetPayload() const override;

    void SetCallerText(const std::string& text) { callerText_ = text; }

    const std::string& GetCallerText() const override { return callerText_; }
  };
} // namespace VelkoraKrale
