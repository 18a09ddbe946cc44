// A command that the oracle runs as one browser request: the fields every such command has
// (method, body, headers, time-out), and what each kind makes of its URL and of its answer, so
// that the oracle, the test oracle and the scheduler need not know the kinds one by one.
#pragma once

#include "Oracle/OracleCommandBase.h"

#include "Core/Enumerations.h"

#include <memory>
#include <string>

namespace VelkoraKrale
{
  class IMessageEmitter;
  class IObserver;

  class OracleFetchCommand : public OracleCommandBase
  {
  private:
    Velkora::HttpMethod method_;
    std::string body_;
    HttpHeaders headers_;
    unsigned int timeout_;

  protected:
    // GET, no body, no header, 600 seconds.
    OracleFetchCommand() : method_(Velkora::HttpMethod_Get), timeout_(600) {}

    OracleFetchCommand(const OracleFetchCommand& other) = default;

    // For the kinds whose requests choose them (HTTP and REST); the others always GET.
    void SetMethod(Velkora::HttpMethod method) { method_ = method; }

    void SetBody(const std::string& body) { body_ = body; }

  public:
    Velkora::HttpMethod GetMethod() const { return method_; }

    // Sent with POST and PUT only.
    const std::string& GetBody() const { return body_; }

    void SetHttpHeader(const std::string& name, const std::string& value)
    {
      headers_[name] = value;
    }

    const HttpHeaders& GetHttpHeaders() const { return headers_; }

    // In seconds.
    void SetTimeout(unsigned int seconds) { timeout_ = seconds; }

    unsigned int GetTimeout() const { return timeout_; }

    // The URL to fetch: for a command on the server's REST interface, `restRoot` followed by
    // its URI as they are (".." and "/series/x" give "../series/x").
    virtual std::string GetRequestUrl(const std::string& restRoot) const = 0;

    // Decodes the body of a successful answer (HTTP status 200 to 299) and emits the kind's
    // success message to `receiver`; raises a VelkoraException for an answer that does not
    // decode.
    virtual void EmitSuccess(IMessageEmitter& emitter, const std::weak_ptr<IObserver>& receiver,
                             const std::string& answer, const HttpHeaders& answerHeaders) const = 0;
  };
} // namespace VelkoraKrale
