// Finds the first occurrence of a fixed pattern in a range of bytes given by two pointers.
#include "Toolbox/CStringMatcher.h"

#include "Core/VelkoraException.h"

#include <boost/algorithm/searching/boyer_moore.hpp>

namespace Velkora
{
  // The searcher keeps iterators into its pattern, so both live together and never move.
  struct CStringMatcher::Search
  {
    const std::string pattern_;
    const boost::algorithm::boyer_moore<std::string::const_iterator> searcher_;

    explicit Search(const std::string& pattern)
        : pattern_(pattern), searcher_(pattern_.begin(), pattern_.end())
    {
    }

    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
  };

  CStringMatcher::CStringMatcher(const std::string& pattern)
      : search_(std::make_shared<const Search>(pattern)), valid_(false), matchBegin_(nullptr),
        matchEnd_(nullptr)
  {
  }

  const std::string& CStringMatcher::GetPattern() const
  {
    return search_->pattern_;
  }

  bool CStringMatcher::Apply(const char* begin, const char* end)
  {
    if (end < begin)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }

    valid_ = false;
    if (begin == end)
    {
      return false; // also when the pointers are null
    }
    const std::pair<const char*, const char*> found = search_->searcher_(begin, end);
    valid_ = (found.first != end || search_->pattern_.empty());
    matchBegin_ = found.first;
    matchEnd_ = found.second;
    return valid_;
  }

  bool CStringMatcher::Apply(const std::string& corpus)
  {
    if (corpus.empty())
    {
      valid_ = false;
      return false;
    }
    return Apply(corpus.data(), corpus.data() + corpus.size());
  }

  const char* CStringMatcher::GetMatchBegin() const
  {
    if (!valid_)
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }
    return matchBegin_;
  }

  const char* CStringMatcher::GetMatchEnd() const
  {
    if (!valid_)
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }
    return matchEnd_;
  }
} // namespace Velkora
