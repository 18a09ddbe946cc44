// Walks the lines of a text, in place or behind an opaque handle.
#pragma once

#include <cstddef>
#include <string>

namespace Velkora
{
  namespace Toolbox
  {
    // Walks the lines of a text that must outlive the iterator. A line ends at "\n", "\r",
    // "\r\n" or "\n\r"; the break itself is never part of the line, and a final break does not
    // open an empty last line.
    class LinesIterator
    {
    private:
      const std::string& content_;
      size_t lineStart_;
      size_t lineEnd_;

      void FindEndOfLine();

    public:
      explicit LinesIterator(const std::string& content);

      // False once every line has been read; `target` is cleared in that case.
      bool GetLine(std::string& target) const;

      void Next();
    };
  } // namespace Toolbox

  // The line iterator behind an opaque handle, for callers on the other side of a module
  // boundary. The handle keeps its own copy of the text, so the caller's string may go away.
  struct VelkoraLinesIterator;

  VelkoraLinesIterator* VelkoraLinesIterator_Create(const std::string& content);

  // False for a null handle or once every line has been read.
  bool VelkoraLinesIterator_GetLine(std::string& target, const VelkoraLinesIterator* iterator);

  // A null handle is ignored.
  void VelkoraLinesIterator_Next(VelkoraLinesIterator* iterator);

  // A null handle is ignored.
  void VelkoraLinesIterator_Free(VelkoraLinesIterator* iterator);
} // namespace Velkora
