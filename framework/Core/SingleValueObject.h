// A dynamic object carrying one value, for payloads that are a plain number or text.
#pragma once

#include "Core/IDynamicObject.h"

namespace Velkora
{
  template <typename T>
  class SingleValueObject : public IDynamicObject
  {
  private:
    T value_;

  public:
    explicit SingleValueObject(const T& value) : value_(value) {}

    const T& GetValue() const { return value_; }
  };
} // namespace Velkora
