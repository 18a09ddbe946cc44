// The string cache: each string is an object of the object cache whose usage is its length.
#include "Cache/MemoryStringCache.h"

namespace Velkora
{
  namespace
  {
    // Adapts the object cache to strings. Both Add overloads copy the bytes into a StringValue and
    // hand it to Acquire, with its length as the usage to count. Fetch goes the other way: it
    // opens an accessor on the key, casts the object back and copies the text out. No lock or
    // other state is kept beside cache_.
    class StringValue : public ICacheable
    {
    private:
      std::string content_;

    public:
      explicit StringValue(const std::string& content) : content_(content) {}

      StringValue(const void* buffer, size_t size)
          : content_(size == 0 ? std::string()
                               : std::string(static_cast<const char*>(buffer), size))
      {
      }

      const std::string& GetContent() const { return content_; }

      size_t GetMemoryUsage() const override { return content_.size(); }
    };
  } // namespace

  size_t MemoryStringCache::GetMaximumSize()
  {
    return cache_.GetMaximumSize();
  }

  void MemoryStringCache::SetMaximumSize(size_t size)
  {
    cache_.SetMaximumSize(size);
  }

  void MemoryStringCache::Add(const std::string& key, const std::string& value)
  {
    cache_.Acquire(key, new StringValue(value));
  }

  void MemoryStringCache::Add(const std::string& key, const void* buffer, size_t size)
  {
    if (buffer == nullptr && size != 0)
    {
      throw VelkoraException(ErrorCode_NullPointer);
    }
    cache_.Acquire(key, new StringValue(buffer, size));
  }

  void MemoryStringCache::Invalidate(const std::string& key)
  {
    cache_.Invalidate(key);
  }

  bool MemoryStringCache::Fetch(std::string& value, const std::string& key)
  {
    MemoryObjectCache::Accessor accessor(cache_, key, false /* shared */);
    if (!accessor.IsValid())
    {
      return false;
    }
    // The cast holds because cache_ is private and both Add overloads store a StringValue.
    // GetContent returns a reference into the cached object, so the copy is made while the
    // accessor is still in scope.
    value = dynamic_cast<const StringValue&>(accessor.GetValue()).GetContent();
    return true;
  }
} // namespace Velkora
