// A request to an absolute URL, outside the server's REST root.
#pragma once

#include "Oracle/OracleFetchCommand.h"

#include "Messages/OriginMessage.h"

namespace VelkoraKrale
{
  class HttpCommand : public OracleFetchCommand
  {
  public:
    class SuccessMessage : public OriginMessage<HttpCommand>
    {
      KRALE_MESSAGE(__FILE__, __LINE__);

    private:
      const HttpHeaders& headers_;
      const std::string& answer_;

    public:
      SuccessMessage(const HttpCommand& command, const HttpHeaders& answerHeaders,
                     const std::string& answer)
          : OriginMessage(command), headers_(answerHeaders), answer_(answer)
      {
      }

      const HttpHeaders& GetAnswerHeaders() const { return headers_; }

      const std::string& GetAnswer() const { return answer_; }
    };

  private:
    std::string url_;

    HttpCommand(const HttpCommand& other) = default;

  public:
    // GET, no URL, no body, no header, 600 seconds.
    HttpCommand() = default;

    Type GetKind() const override { return Type_Http; }

    IOracleCommand* Duplicate() const override { return new HttpCommand(*this); }

    using OracleFetchCommand::SetBody;
    using OracleFetchCommand::SetMethod;

    // Used as is: never prefixed by the REST root.
    void SetUrl(const std::string& url) { url_ = url; }

    const std::string& GetUrl() const { return url_; }

    std::string GetRequestUrl(const std::string& restRoot) const override;

    void EmitSuccess(IMessageEmitter& emitter, const std::weak_ptr<IObserver>& receiver,
                     const std::string& answer, const HttpHeaders& answerHeaders) const override;
  };
} // namespace VelkoraKrale
