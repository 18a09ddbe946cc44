// A request to an absolute URL, outside the server's REST root.
#pragma once

#include "OracleCommandBase.h"

#include "../Messages/OriginMessage.h"

#include "Core/Enumerations.h"

namespace VelkoraKrale
{
  class HttpCommand : public OracleCommandBase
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
    Velkora::HttpMethod method_;
    std::string url_;
    std::string body_;
    HttpHeaders headers_;
    unsigned int timeout_;

    HttpCommand(const HttpCommand& other) = default;

  public:
    // GET, no URL, no body, no header, 600 seconds.
    HttpCommand() : method_(Velkora::HttpMethod_Get), timeout_(600) {}

    Type GetKind() const override { return Type_Http; }

    IOracleCommand* Duplicate() const override { return new HttpCommand(*this); }

    void SetMethod(Velkora::HttpMethod method) { method_ = method; }

    Velkora::HttpMethod GetMethod() const { return method_; }

    // Used as is: never prefixed by the REST root.
    void SetUrl(const std::string& url) { url_ = url; }

    const std::string& GetUrl() const { return url_; }

    // Sent with POST and PUT only.
    void SetBody(const std::string& body) { body_ = body; }

    const std::string& GetBody() const { return body_; }

    void SetHttpHeader(const std::string& name, const std::string& value)
    {
      headers_[name] = value;
    }

    const HttpHeaders& GetHttpHeaders() const { return headers_; }

    // In seconds.
    void SetTimeout(unsigned int seconds) { timeout_ = seconds; }

    unsigned int GetTimeout() const { return timeout_; }
  };
} // namespace VelkoraKrale
