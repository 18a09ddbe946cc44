#include "Loaders/BasicFetchingItemsSorter.h"

#include "Core/VelkoraException.h"

#include <algorithm>

namespace VelkoraKrale
{
  std::unique_ptr<IFetchingItemsSorter>
  BasicFetchingItemsSorter::Factory::CreateSorter(unsigned int itemsCount) const
  {
    return std::make_unique<BasicFetchingItemsSorter>(itemsCount);
  }

  BasicFetchingItemsSorter::BasicFetchingItemsSorter(unsigned int itemsCount)
      : itemsCount_(itemsCount)
  {
  }

  void BasicFetchingItemsSorter::OrderAround(std::vector<unsigned int>& target,
                                             unsigned int current) const
  {
    target.clear();
    if (current >= itemsCount_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }

    target.reserve(itemsCount_);
    target.push_back(current);

    // The number of full pairs, set by the shorter side; the range check above keeps the
    // subtraction from wrapping. With 6 items and current 1 it is min(1, 4) = 1, which gives 1, 2,
    // 0 and then 3, 4, 5.
    const unsigned int reach = std::min(current, itemsCount_ - 1 - current);
    for (unsigned int d = 1; d <= reach; d++)
    {
      target.push_back(current + d);
      target.push_back(current - d);
    }

    for (unsigned int i = current - reach; i > 0; i--)
    {
      target.push_back(i - 1);
    }

    for (unsigned int i = current + reach + 1; i < itemsCount_; i++)
    {
      target.push_back(i);
    }
  }
} // namespace VelkoraKrale
