// Serving of the embedded files.
#include "ServeEmbeddedFile.h"

#include "AutodetectMimeType.h"

#include "Core/VelkoraException.h"
#include "GlobalContext.h"
#include "RestAnswers.h"

void ServeEmbeddedFile(VelkoraPluginRestOutput* output, const char* url,
                       const VelkoraPluginHttpRequest* request,
                       EmbeddedResources::FileResourceId file)
{
  VelkoraPlugins::GetGlobalContext(); // before anything else: no context, no answer

  if (url == nullptr || request == nullptr)
  {
    throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
  }

  if (request->method != VelkoraPluginHttpMethod_Get)
  {
    VelkoraPlugins::AnswerMethodNotAllowed(output, "GET");
    return;
  }

  // The type follows the URL the client asked for, not the embedded file's name.
  const char* mime = Velkora::EnumerationToString(Velkora::SystemToolbox::AutodetectMimeType(url));

  std::string content;
  EmbeddedResources::GetFileResource(content, file);
  VelkoraPlugins::AnswerString(content, mime, output);
}
