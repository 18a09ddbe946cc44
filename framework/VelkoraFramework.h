// Start and stop of the framework as a whole, for programs that use it outside the server.
#pragma once

#include <string>

namespace Velkora
{
  // Call once before any other use of the framework. Both arguments are accepted for the
  // callers' sake and ignored: the framework needs no locale of its own and ships no private
  // DICOM dictionary.
  void InitializeFramework(const std::string& locale, bool loadPrivateDictionary);

  // Call once at the end; log messages written afterwards are refused.
  void FinalizeFramework();
} // namespace Velkora
