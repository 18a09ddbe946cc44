// How many connections the server holds at once, in all and from one client address, so that one
// client opening connections without end cannot take every descriptor from the others.
#include "http/ConnectionLimits.h"

namespace KraleDevServer
{
  std::shared_ptr<void> ConnectionLimits::Admit(const std::string& address)
  {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      size_t& fromClient = perClient_[address];
      if (total_ >= maxTotal_ || fromClient >= maxPerClient_)
      {
        if (fromClient == 0)
          perClient_.erase(address);
        return nullptr;
      }
      total_++;
      fromClient++;
    }
    std::shared_ptr<ConnectionLimits> self = shared_from_this();
    // Not null, so that the slot tests true; the deleter gives it back.
    return std::shared_ptr<void>(this, [self, address](void*) { self->Release(address); });
  }

  void ConnectionLimits::Release(const std::string& address)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    total_--;
    const auto found = perClient_.find(address);
    if (found != perClient_.end() && --found->second == 0)
      perClient_.erase(found);
  }

  size_t ConnectionLimits::GetCount() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
  }
} // namespace KraleDevServer
