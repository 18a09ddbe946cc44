// A message that also names the object it is about.
#pragma once

#include "IMessage.h"

namespace VelkoraKrale
{
  template <typename TOrigin>
  class OriginMessage : public IMessage
  {
  private:
    const TOrigin& origin_;

  public:
    explicit OriginMessage(const TOrigin& origin) : origin_(origin) {}

    const TOrigin& GetSource() const { return origin_; }
  };
} // namespace VelkoraKrale
