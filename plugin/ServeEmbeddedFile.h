// The REST callback that serves one embedded file, GET only, with the MIME type of the URL.
#pragma once

#include "EmbeddedResources.h"

#include "VelkoraPluginInterface.h"

// Answers 405 naming "GET" to any other method. Raises ErrorCode_BadSequenceOfCalls without
// a global context; to be registered inside VelkoraPlugins::Internals::Protect.
void ServeEmbeddedFile(VelkoraPluginRestOutput* output, const char* url,
                       const VelkoraPluginHttpRequest* request,
                       EmbeddedResources::FileResourceId file);

// One callback per served file. Each call copies the file: the arrays stay read-only, so
// concurrent requests need no lock.
template <EmbeddedResources::FileResourceId file>
void ServeEmbeddedFile(VelkoraPluginRestOutput* output, const char* url,
                       const VelkoraPluginHttpRequest* request)
{
  ServeEmbeddedFile(output, url, request, file);
}
