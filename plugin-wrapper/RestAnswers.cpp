// Answer services, each failure raised with the host's code.
#include "RestAnswers.h"

#include "GlobalContext.h"
#include "JsonToolbox.h"
#include "MemoryBuffer.h"

#include "Core/VelkoraException.h"

namespace VelkoraPlugins
{
  // Sends the answer to a REST request by filling a record with the output handle and passing it
  // to one host service. JSON is first turned into text and then follows the plain text path; bare
  // statuses and refused methods have services of their own. This check raises any code other than
  // 0.
  static void Check(VelkoraPluginErrorCode code)
  {
    if (code != 0)
    {
      throw Velkora::VelkoraException(static_cast<Velkora::ErrorCode>(code));
    }
  }

  void AnswerString(const std::string& answer, const char* mimeType,
                    VelkoraPluginRestOutput* output)
  {
    _VelkoraPluginAnswerBuffer params;
    params.output = output;
    params.answer = answer.empty() ? nullptr : answer.data();
    // A text too large for the 32-bit size raises here, before the service is invoked, so nothing
    // has been sent yet.
    params.answerSize = Internals::CheckBodySize(answer.size());
    params.mimeType = mimeType;

    Check(InvokeService(VelkoraPluginService_AnswerBuffer, &params));
  }

  void AnswerJson(const Json::Value& value, VelkoraPluginRestOutput* output)
  {
    std::string s;
    // The text stays in this local until AnswerString returns, as the record there only points to
    // it.
    WriteStyledJson(s, value);
    AnswerString(s, "application/json", output);
  }

  void AnswerHttpError(uint16_t httpError, VelkoraPluginRestOutput* output)
  {
    _VelkoraPluginSendHttpStatusCode params;
    params.output = output;
    params.status = httpError;

    Check(InvokeService(VelkoraPluginService_SendHttpStatusCode, &params));
  }

  void AnswerMethodNotAllowed(VelkoraPluginRestOutput* output, const char* allowedMethods)
  {
    _VelkoraPluginSendMethodNotAllowed params;
    params.output = output;
    params.allowedMethods = allowedMethods;

    Check(InvokeService(VelkoraPluginService_SendMethodNotAllowed, &params));
  }
} // namespace VelkoraPlugins
