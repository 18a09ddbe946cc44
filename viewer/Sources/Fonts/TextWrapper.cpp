// Word wrapping of the overlay's lines.
#include "Fonts/TextWrapper.h"

#include <vector>

namespace VelkoraKrale
{
  namespace
  {
    // The length of the longest prefix of `word` (whole UTF-8 sequences) that fits after `prefix`.
    size_t FittingPrefix(const std::string& prefix, const std::string& word, unsigned int maxWidth,
                         const TextWrapper::Measure& measure)
    {
      size_t fitting = 0;
      for (size_t end = 1; end <= word.size(); end++)
      {
        const bool boundary =
            end == word.size() || (static_cast<unsigned char>(word[end]) & 0xc0) != 0x80;
        if (boundary)
        {
          if (measure(prefix + word.substr(0, end)) > maxWidth)
          {
            break;
          }
          fitting = end;
        }
      }
      return fitting;
    }

    void WrapLine(std::string& target, const std::string& line, unsigned int maxWidth,
                  const TextWrapper::Measure& measure, const std::string& indent)
    {
      if (measure(line) <= maxWidth)
      {
        target += line;
        return;
      }

      std::vector<std::string> words;
      size_t start = 0;
      while (start <= line.size())
      {
        const size_t blank = line.find(' ', start);
        const size_t end = blank == std::string::npos ? line.size() : blank;
        if (end > start)
        {
          words.push_back(line.substr(start, end - start));
        }
        start = end + 1;
      }

      std::string current;
      bool first = true;
      for (std::string word : words)
      {
        for (;;)
        {
          const std::string candidate = current.empty() ? word : current + " " + word;
          const std::string lead = first ? "" : indent;
          if (measure(lead + candidate) <= maxWidth)
          {
            current = candidate;
            break;
          }
          if (!current.empty())
          {
            target += lead + current + "\n";
            current.clear();
            first = false;
            continue;
          }
          // A word wider than a whole line: as much of it as fits (at least one character).
          size_t fitting = FittingPrefix(lead, word, maxWidth, measure);
          if (fitting == 0)
          {
            fitting = 1;
            while (fitting < word.size() &&
                   (static_cast<unsigned char>(word[fitting]) & 0xc0) == 0x80)
            {
              fitting++;
            }
          }
          if (fitting == word.size())
          {
            current = word;
            break;
          }
          target += lead + word.substr(0, fitting) + "\n";
          word = word.substr(fitting);
          first = false;
        }
      }
      target += (first ? "" : indent) + current;
    }
  } // namespace

  std::string TextWrapper::Wrap(const std::string& text, unsigned int maxWidth,
                                const Measure& measure, const std::string& indent)
  {
    std::string result;
    size_t start = 0;
    for (;;)
    {
      const size_t end = text.find('\n', start);
      WrapLine(result, text.substr(start, end == std::string::npos ? end : end - start), maxWidth,
               measure, indent);
      if (end == std::string::npos)
      {
        return result;
      }
      result += "\n";
      start = end + 1;
    }
  }
} // namespace VelkoraKrale
