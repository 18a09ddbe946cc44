// The line iterator over a text, and its opaque handle for callers across a module boundary.
#include "Toolbox/LinesIterator.h"

namespace Velkora
{
  namespace Toolbox
  {
    LinesIterator::LinesIterator(const std::string& content)
        : content_(content), lineStart_(0), lineEnd_(0)
    {
      FindEndOfLine();
    }

    void LinesIterator::FindEndOfLine()
    {
      lineEnd_ = content_.find_first_of("\r\n", lineStart_);
      if (lineEnd_ == std::string::npos)
      {
        lineEnd_ = content_.size();
      }
    }

    bool LinesIterator::GetLine(std::string& target) const
    {
      if (lineStart_ >= content_.size())
      {
        target.clear();
        return false;
      }

      target.assign(content_, lineStart_, lineEnd_ - lineStart_);
      return true;
    }

    void LinesIterator::Next()
    {
      lineStart_ = lineEnd_;

      if (lineStart_ < content_.size())
      {
        const char first = content_[lineStart_];
        lineStart_++;

        // "\r\n" and "\n\r" are one break each; "\r\r" and "\n\n" are two.
        if (lineStart_ < content_.size())
        {
          const char second = content_[lineStart_];
          if ((first == '\r' && second == '\n') || (first == '\n' && second == '\r'))
          {
            lineStart_++;
          }
        }

        FindEndOfLine();
      }
    }
  } // namespace Toolbox

  struct VelkoraLinesIterator
  {
    std::string content;
    Toolbox::LinesIterator iterator;

    explicit VelkoraLinesIterator(const std::string& text) : content(text), iterator(content) {}
  };

  VelkoraLinesIterator* VelkoraLinesIterator_Create(const std::string& content)
  {
    return new VelkoraLinesIterator(content);
  }

  bool VelkoraLinesIterator_GetLine(std::string& target, const VelkoraLinesIterator* iterator)
  {
    if (iterator == nullptr)
    {
      target.clear();
      return false;
    }
    return iterator->iterator.GetLine(target);
  }

  void VelkoraLinesIterator_Next(VelkoraLinesIterator* iterator)
  {
    if (iterator != nullptr)
    {
      iterator->iterator.Next();
    }
  }

  void VelkoraLinesIterator_Free(VelkoraLinesIterator* iterator)
  {
    delete iterator;
  }
} // namespace Velkora
