// Identity of a message type: the source file and line that declare it.
#pragma once

#include <string>

namespace VelkoraKrale
{
  class MessageTypeKey
  {
  private:
    std::string file_;
    int line_;

  public:
    MessageTypeKey(const char* file, int line) : file_(file), line_(line) {}

    const std::string& GetFile() const { return file_; }

    int GetLine() const { return line_; }

    // Lines first: they differ far more often than files, and compare cheaply.
    bool operator<(const MessageTypeKey& other) const
    {
      if (line_ != other.line_)
      {
        return line_ < other.line_;
      }
      return file_ < other.file_;
    }

    bool operator==(const MessageTypeKey& other) const
    {
      return line_ == other.line_ && file_ == other.file_;
    }

    bool operator!=(const MessageTypeKey& other) const { return !(*this == other); }
  };
} // namespace VelkoraKrale
