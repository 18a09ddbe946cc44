// Requests to absolute URLs and their answers.
#include "Oracle/HttpCommand.h"

#include "Oracle/IMessageEmitter.h"

namespace VelkoraKrale
{
  std::string HttpCommand::GetRequestUrl(const std::string& /* restRoot */) const
  {
    return url_;
  }

  void HttpCommand::EmitSuccess(IMessageEmitter& emitter, const std::weak_ptr<IObserver>& receiver,
                                const std::string& answer, const HttpHeaders& answerHeaders) const
  {
    emitter.EmitMessage(receiver, SuccessMessage(*this, answerHeaders, answer));
  }
} // namespace VelkoraKrale
