// Checks of the server's version against the minimal version a plug-in needs.
#pragma once

namespace VelkoraPlugins
{
  // True for "mainline", and for a version "M.m.r" or "M.m" (revision 0) of non-negative numbers
  // of at most four digits that is at least (major, minor, revision). False for a null text.
  bool CheckMinimalVersion(const char* version, int major, int minor, int revision);

  // CheckMinimalVersion on the global context's server version; false without a context.
  bool CheckMinimalVelkoraVersion(int major, int minor, int revision);

  // Writes the error-level entry telling that the server is too old for this plug-in.
  void ReportMinimalVelkoraVersion(int major, int minor, int revision);
} // namespace VelkoraPlugins
