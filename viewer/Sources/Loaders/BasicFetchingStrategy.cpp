#include "Loaders/BasicFetchingStrategy.h"

#include "Core/VelkoraException.h"

#include <algorithm>

namespace VelkoraKrale
{
  BasicFetchingStrategy::BasicFetchingStrategy(std::unique_ptr<IFetchingItemsSorter> sorter,
                                               unsigned int maxQuality, unsigned int initialItem)
      : sorter_(std::move(sorter)), maxQuality_(maxQuality), position_(0), blockSize_(2)
  {
    if (sorter_ == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
    nextQuality_.assign(sorter_->GetItemsCount(), 0);
    Recenter(initialItem);
  }

  void BasicFetchingStrategy::Schedule(unsigned int item, unsigned int quality)
  {
    // Once quality 2 of an item was taken, its entry is 3 and qualities 0 to 2 are dropped here.
    if (nextQuality_[item] <= quality)
    {
      plan_.push_back(ItemQuality(item, quality));
    }
  }

  void BasicFetchingStrategy::Recenter(unsigned int item)
  {
    std::vector<unsigned int> order;
    // Runs before the old plan is cleared: an item out of range throws and leaves that plan as it
    // was.
    sorter_->OrderAround(order, item);

    plan_.clear();
    position_ = 0;
    Schedule(order[0], maxQuality_);

    // Block b holds the next `blockSize_` items and starts one quality lower than block b - 1;
    // the last block runs to the end of the order from quality 0.
    for (unsigned int block = 0; block <= maxQuality_; block++)
    {
      // With maxQuality_ 2, order[1] and order[2] get qualities 1 to 2, order[3] and order[4] get
      // 0 to 2, and so does the rest. In a short order, a start past the end leaves the block
      // empty.
      const size_t start = 1 + static_cast<size_t>(blockSize_) * block;
      const bool isLast = (block == maxQuality_);
      const size_t end = isLast ? order.size() : std::min(order.size(), start + blockSize_);
      const unsigned int firstQuality = isLast ? 0 : maxQuality_ - 1 - block;

      for (unsigned int quality = firstQuality; quality <= maxQuality_; quality++)
      {
        for (size_t i = start; i < end; i++)
        {
          Schedule(order[i], quality);
        }
      }
    }
  }

  bool BasicFetchingStrategy::TakeNext(unsigned int& item, unsigned int& quality)
  {
    if (position_ >= plan_.size())
    {
      return false;
    }
    item = plan_[position_].first;
    quality = plan_[position_].second;
    nextQuality_[item] = quality + 1;
    position_++;
    return true;
  }

  void BasicFetchingStrategy::RecycleFurthest(unsigned int& /* item */)
  {
    throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
  }
} // namespace VelkoraKrale
