// Finds the first occurrence of a fixed pattern in a range of a string given by two iterators.
#include "Toolbox/StringMatcher.h"

#include "Core/VelkoraException.h"

namespace Velkora
{
  StringMatcher::StringMatcher(const std::string& pattern) : matcher_(pattern) {}

  bool StringMatcher::Apply(Iterator begin, Iterator end)
  {
    if (end < begin)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
    // A string's bytes are contiguous; an empty range is never dereferenced.
    const char* first = (begin == end) ? nullptr : &*begin;
    const char* last = (begin == end) ? nullptr : first + (end - begin);
    if (matcher_.Apply(first, last))
    {
      matchBegin_ = begin + (matcher_.GetMatchBegin() - first);
      matchEnd_ = begin + (matcher_.GetMatchEnd() - first);
      return true;
    }
    return false;
  }

  bool StringMatcher::Apply(const std::string& corpus)
  {
    return Apply(corpus.begin(), corpus.end());
  }

  StringMatcher::Iterator StringMatcher::GetMatchBegin() const
  {
    if (!IsValid())
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }
    return matchBegin_;
  }

  StringMatcher::Iterator StringMatcher::GetMatchEnd() const
  {
    if (!IsValid())
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }
    return matchEnd_;
  }
} // namespace Velkora
