// REST commands and the JSON reading of their answers.
#include "Oracle/VelkoraRestApiCommand.h"

#include "Oracle/IMessageEmitter.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

namespace VelkoraKrale
{
  VelkoraRestApiCommand::VelkoraRestApiCommand() : uri_("/") {}

  std::string VelkoraRestApiCommand::GetRequestUrl(const std::string& restRoot) const
  {
    return restRoot + uri_;
  }

  void VelkoraRestApiCommand::EmitSuccess(IMessageEmitter& emitter,
                                          const std::weak_ptr<IObserver>& receiver,
                                          const std::string& answer,
                                          const HttpHeaders& answerHeaders) const
  {
    LOG(TRACE) << "WebAssemblyOracle::FetchContext::SuccessCallback. About to call "
                  "EmitMessage(message);";
    emitter.EmitMessage(receiver, SuccessMessage(*this, answerHeaders, answer));
  }

  void VelkoraRestApiCommand::SuccessMessage::ParseJsonBody(Json::Value& target) const
  {
    // A failed parse becomes an exception, so callers need no result to check.
    if (!Velkora::Toolbox::ReadJsonWithoutComments(target, answer_))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat,
                                      "The answer of a REST command is not JSON", false);
    }
  }
} // namespace VelkoraKrale
