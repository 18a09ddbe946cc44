// The items nearest the current one first, alternating above and below, then the far side.
#pragma once

#include "Loaders/IFetchingItemsSorter.h"

namespace VelkoraKrale
{
  class BasicFetchingItemsSorter : public IFetchingItemsSorter
  {
  private:
    unsigned int itemsCount_;

  public:
    class Factory : public IFactory
    {
    public:
      std::unique_ptr<IFetchingItemsSorter> CreateSorter(unsigned int itemsCount) const override;
    };

    explicit BasicFetchingItemsSorter(unsigned int itemsCount);

    unsigned int GetItemsCount() const override { return itemsCount_; }

    // `current` must be below the items count (else ErrorCode_ParameterOutOfRange). The order
    // is current, current + 1, current - 1, current + 2, ... while both sides have items, then
    // the remaining items of the longer side, moving away from `current`.
    void OrderAround(std::vector<unsigned int>& target, unsigned int current) const override;
  };
} // namespace VelkoraKrale
