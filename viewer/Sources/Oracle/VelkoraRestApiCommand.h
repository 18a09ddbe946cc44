// A request to the server's REST interface, relative to the REST root.
#pragma once

#include "OracleCommandBase.h"

#include "../Messages/OriginMessage.h"

#include "Core/Enumerations.h"

#include <json/value.h>

namespace VelkoraKrale
{
  class VelkoraRestApiCommand : public OracleCommandBase
  {
  public:
    class SuccessMessage : public OriginMessage<VelkoraRestApiCommand>
    {
      KRALE_MESSAGE(__FILE__, __LINE__);

    private:
      const HttpHeaders& headers_;
      const std::string& answer_;

    public:
      SuccessMessage(const VelkoraRestApiCommand& command, const HttpHeaders& answerHeaders,
                     const std::string& answer)
          : OriginMessage(command), headers_(answerHeaders), answer_(answer)
      {
      }

      const HttpHeaders& GetAnswerHeaders() const { return headers_; }

      // The body as received: binary answers (pixel data) are kept whole.
      const std::string& GetAnswer() const { return answer_; }

      // ErrorCode_BadFileFormat when the body is not JSON.
      void ParseJsonBody(Json::Value& target) const;
    };

  private:
    Velkora::HttpMethod method_;
    std::string uri_;
    std::string body_;
    HttpHeaders headers_;
    unsigned int timeout_;

    VelkoraRestApiCommand(const VelkoraRestApiCommand& other) = default;

  public:
    // GET "/", no body, no header, 600 seconds.
    VelkoraRestApiCommand();

    Type GetKind() const override { return Type_VelkoraRestApi; }

    IOracleCommand* Duplicate() const override { return new VelkoraRestApiCommand(*this); }

    void SetMethod(Velkora::HttpMethod method) { method_ = method; }

    Velkora::HttpMethod GetMethod() const { return method_; }

    // Relative to the REST root, starting with "/", e.g. "/series/ab12/instances-tags".
    void SetUri(const std::string& uri) { uri_ = uri; }

    const std::string& GetUri() const { return uri_; }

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
