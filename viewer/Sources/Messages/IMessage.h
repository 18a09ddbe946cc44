// Base of every message the viewer's objects exchange.
#pragma once

#include "Messages/MessageTypeKey.h"

namespace VelkoraKrale
{
  class IMessage
  {
  public:
    virtual ~IMessage() {}

    virtual const MessageTypeKey& GetTypeKey() const = 0;
  };
} // namespace VelkoraKrale

// Gives a message class its type identifier, built once from the place of the declaration.
#define KRALE_MESSAGE(FILE, LINE)                                                                  \
public:                                                                                            \
  static const ::VelkoraKrale::MessageTypeKey& GetStaticTypeKey()                                  \
  {                                                                                                \
    static const ::VelkoraKrale::MessageTypeKey key(FILE, LINE);                                   \
    return key;                                                                                    \
  }                                                                                                \
  virtual const ::VelkoraKrale::MessageTypeKey& GetTypeKey() const override                        \
  {                                                                                                \
    return GetStaticTypeKey();                                                                     \
  }
