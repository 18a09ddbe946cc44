// Finds the first occurrence of a fixed pattern in a range of bytes given by two pointers.
#pragma once

#include <memory>
#include <string>

namespace Velkora
{
  // A Boyer-Moore search. Its tables are built once per pattern and shared by the copies of a
  // matcher, so that copying one is cheap.
  class CStringMatcher
  {
  private:
    struct Search;

    std::shared_ptr<const Search> search_;
    bool valid_;
    const char* matchBegin_;
    const char* matchEnd_;

  public:
    explicit CStringMatcher(const std::string& pattern);

    const std::string& GetPattern() const;

    // Whether the last Apply() found the pattern.
    bool IsValid() const { return valid_; }

    // Searches [begin, end): an empty range never matches, an empty pattern matches at the start
    // of any other. ErrorCode_ParameterOutOfRange if `end` lies before `begin`.
    bool Apply(const char* begin, const char* end);

    // False for an empty string without searching. The match points into `corpus`.
    bool Apply(const std::string& corpus);

    // The first byte of the match and the one just past it; ErrorCode_BadSequenceOfCalls when the
    // last Apply() found nothing.
    const char* GetMatchBegin() const;

    const char* GetMatchEnd() const;
  };
} // namespace Velkora
