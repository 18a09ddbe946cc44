// Answers to the REST request a callback is handling, through its answer handle.
#pragma once

#include "VelkoraPluginInterface.h"

#include <json/value.h>

#include <cstdint>
#include <string>

namespace VelkoraPlugins
{
  // Service 2000; an empty text is sent as a null body. A failing service raises its code.
  void AnswerString(const std::string& answer, const char* mimeType,
                    VelkoraPluginRestOutput* output);

  // The value in its indented form, as "application/json".
  void AnswerJson(const Json::Value& value, VelkoraPluginRestOutput* output);

  // Service 2003: an answer made of an HTTP status only.
  void AnswerHttpError(uint16_t httpError, VelkoraPluginRestOutput* output);

  // Service 2005: 405 with the comma-separated allowed methods, e.g. "GET".
  void AnswerMethodNotAllowed(VelkoraPluginRestOutput* output, const char* allowedMethods);
} // namespace VelkoraPlugins
