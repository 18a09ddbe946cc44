// The download plan of a progressive series: the current slice at full quality first, then its
// neighbours from coarse to fine, then every other slice at each quality in turn.
#pragma once

#include "Loaders/IFetchingItemsSorter.h"
#include "Loaders/IFetchingStrategy.h"

#include <memory>
#include <utility>
#include <vector>

namespace VelkoraKrale
{
  class BasicFetchingStrategy : public IFetchingStrategy
  {
  private:
    typedef std::pair<unsigned int, unsigned int> ItemQuality;

    std::unique_ptr<IFetchingItemsSorter> sorter_;
    std::vector<unsigned int> nextQuality_; // per item: the lowest quality not yet taken
    unsigned int maxQuality_;
    std::vector<ItemQuality> plan_;
    size_t position_;
    unsigned int blockSize_;

    void Schedule(unsigned int item, unsigned int quality);

  public:
    // `sorter` must not be null (ErrorCode_NullPointer). Plans around `initialItem`.
    BasicFetchingStrategy(std::unique_ptr<IFetchingItemsSorter> sorter, unsigned int maxQuality,
                          unsigned int initialItem = 0);

    unsigned int GetItemsCount() const override { return sorter_->GetItemsCount(); }

    unsigned int GetMaxQuality() const override { return maxQuality_; }

    bool TakeNext(unsigned int& item, unsigned int& quality) override;

    // Pairs already taken are never planned again.
    void Recenter(unsigned int item) override;

    void RecycleFurthest(unsigned int& item) override;
  };
} // namespace VelkoraKrale
