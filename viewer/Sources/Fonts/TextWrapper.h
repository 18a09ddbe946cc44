// Breaks the lines of a text so that each fits a width, between words where it can.
#pragma once

#include <functional>
#include <string>

namespace VelkoraKrale
{
  class TextWrapper
  {
  public:
    // The width of a piece of text, in the unit of `maxWidth` (pixels).
    typedef std::function<unsigned int(const std::string& text)> Measure;

    // Each line of `text` ("\n"-separated) that is wider than `maxWidth` goes on over further
    // lines, indented by `indent`, broken at blanks; a word wider than the whole width is cut
    // between its characters (never inside a UTF-8 sequence). The lines that fit are unchanged.
    static std::string Wrap(const std::string& text, unsigned int maxWidth, const Measure& measure,
                            const std::string& indent = "  ");
  };
} // namespace VelkoraKrale
