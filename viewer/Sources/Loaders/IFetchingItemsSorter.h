// Orders the items of a download (the slices of a series) by how soon they are wanted.
#pragma once

#include <memory>
#include <vector>

namespace VelkoraKrale
{
  class IFetchingItemsSorter
  {
  public:
    class IFactory
    {
    public:
      virtual ~IFactory() = default;

      virtual std::unique_ptr<IFetchingItemsSorter> CreateSorter(unsigned int itemsCount) const = 0;
    };

    virtual ~IFetchingItemsSorter() = default;

    virtual unsigned int GetItemsCount() const = 0;

    // `target` receives every item index once, `current` first.
    virtual void OrderAround(std::vector<unsigned int>& target, unsigned int current) const = 0;
  };
} // namespace VelkoraKrale
