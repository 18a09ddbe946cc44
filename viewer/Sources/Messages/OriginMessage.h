// A message that also names the object it is about.
#pragma once

#include "Messages/IMessage.h"

namespace VelkoraKrale
{
  template <typename TOrigin>
  class OriginMessage : public IMessage
  {
  private:
    const TOrigin* origin_;

  public:
    explicit OriginMessage(const TOrigin& origin) : origin_(&origin) {}

    const TOrigin& GetSource() const { return *origin_; }

    // The same message about `origin` instead: how the scheduler hands an answer about the copy
    // of a command that the oracle ran back to the issuer, as an answer about its own command.
    void Readdress(const TOrigin& origin) { origin_ = &origin; }
  };
} // namespace VelkoraKrale

// Declares a message without content that only names its origin.
#define KRALE_DECLARE_ORIGIN_MESSAGE(FILE, LINE, NAME, ORIGIN)                                     \
  class NAME : public ::VelkoraKrale::OriginMessage<ORIGIN>                                        \
  {                                                                                                \
    KRALE_MESSAGE(FILE, LINE);                                                                     \
                                                                                                   \
  public:                                                                                          \
    explicit NAME(const ORIGIN& origin) : OriginMessage(origin) {}                                 \
  };
