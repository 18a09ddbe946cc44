// REST commands and the JSON reading of their answers.
#include "VelkoraRestApiCommand.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

namespace VelkoraKrale
{
  VelkoraRestApiCommand::VelkoraRestApiCommand()
      : method_(Velkora::HttpMethod_Get), uri_("/"), timeout_(600)
  {
  }

  void VelkoraRestApiCommand::SuccessMessage::ParseJsonBody(Json::Value& target) const
  {
    if (!Velkora::Toolbox::ReadJsonWithoutComments(target, answer_))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat,
                                      "The answer of a REST command is not JSON", false);
    }
  }
} // namespace VelkoraKrale
