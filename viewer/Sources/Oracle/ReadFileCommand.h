// Reading a local file. The browser's oracle runs no such command, but the scheduler relays the
// answers of an oracle that does, like any other.
#pragma once

#include "Oracle/OracleCommandBase.h"

#include "Messages/OriginMessage.h"

namespace VelkoraKrale
{
  class ReadFileCommand : public OracleCommandBase
  {
  public:
    class SuccessMessage : public OriginMessage<ReadFileCommand>
    {
      KRALE_MESSAGE(__FILE__, __LINE__);

    private:
      const std::string& content_;

    public:
      SuccessMessage(const ReadFileCommand& command, const std::string& content)
          : OriginMessage(command), content_(content)
      {
      }

      const std::string& GetContent() const { return content_; }
    };

  private:
    std::string path_;

    ReadFileCommand(const ReadFileCommand& other) = default;

  public:
    explicit ReadFileCommand(const std::string& path) : path_(path) {}

    Type GetKind() const override { return Type_ReadFile; }

    IOracleCommand* Duplicate() const override { return new ReadFileCommand(*this); }

    const std::string& GetPath() const { return path_; }
  };
} // namespace VelkoraKrale
