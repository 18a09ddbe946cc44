// Base of every object that receives messages; held by observables through weak pointers only.
#pragma once

namespace VelkoraKrale
{
  class IObserver
  {
  public:
    virtual ~IObserver() {}
  };
} // namespace VelkoraKrale
