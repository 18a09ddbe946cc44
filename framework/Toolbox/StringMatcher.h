// Finds the first occurrence of a fixed pattern in a range of a string given by two iterators.
#pragma once

#include "Toolbox/CStringMatcher.h"

#include <string>

namespace Velkora
{
  // CStringMatcher for callers that hold string iterators; copies share the search tables.
  class StringMatcher
  {
  public:
    typedef std::string::const_iterator Iterator;

  private:
    CStringMatcher matcher_;
    Iterator matchBegin_;
    Iterator matchEnd_;

  public:
    explicit StringMatcher(const std::string& pattern);

    const std::string& GetPattern() const { return matcher_.GetPattern(); }

    bool IsValid() const { return matcher_.IsValid(); }

    // Searches [begin, end) of one string; an empty range never matches, an empty pattern
    // matches at the start of any other.
    bool Apply(Iterator begin, Iterator end);

    bool Apply(const std::string& corpus);

    // ErrorCode_BadSequenceOfCalls when the last Apply() found nothing.
    Iterator GetMatchBegin() const;

    Iterator GetMatchEnd() const;

    const char* GetPointerBegin() const { return matcher_.GetMatchBegin(); }

    const char* GetPointerEnd() const { return matcher_.GetMatchEnd(); }
  };
} // namespace Velkora
