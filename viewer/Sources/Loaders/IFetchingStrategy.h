// Decides which item (slice) to download next, and at which quality.
#pragma once

namespace VelkoraKrale
{
  class IFetchingStrategy
  {
  public:
    virtual ~IFetchingStrategy() = default;

    virtual unsigned int GetItemsCount() const = 0;

    virtual unsigned int GetMaxQuality() const = 0;

    // False once every planned (item, quality) pair was taken.
    virtual bool TakeNext(unsigned int& item, unsigned int& quality) = 0;

    // Plans again, starting from `item` (the slice the user now looks at).
    virtual void Recenter(unsigned int item) = 0;

    // Gives back an item whose download failed; no strategy of this viewer supports it.
    virtual void RecycleFurthest(unsigned int& item) = 0;
  };
} // namespace VelkoraKrale
