// A request to the server's REST interface, relative to the REST root.
#pragma once

#include "Oracle/OracleFetchCommand.h"

#include "Messages/OriginMessage.h"

#include <json/value.h>

namespace VelkoraKrale
{
  class VelkoraRestApiCommand : public OracleFetchCommand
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
    std::string uri_;

    VelkoraRestApiCommand(const VelkoraRestApiCommand& other) = default;

  public:
    // GET "/", no body, no header, 600 seconds.
    VelkoraRestApiCommand();

    Type GetKind() const override { return Type_VelkoraRestApi; }

    IOracleCommand* Duplicate() const override { return new VelkoraRestApiCommand(*this); }

    using OracleFetchCommand::SetBody;
    using OracleFetchCommand::SetMethod;

    // Relative to the REST root, starting with "/", e.g. "/series/ab12/instances-tags".
    void SetUri(const std::string& uri) { uri_ = uri; }

    const std::string& GetUri() const { return uri_; }

    std::string GetRequestUrl(const std::string& restRoot) const override;

    void EmitSuccess(IMessageEmitter& emitter, const std::weak_ptr<IObserver>& receiver,
                     const std::string& answer, const HttpHeaders& answerHeaders) const override;
  };
} // namespace VelkoraKrale
