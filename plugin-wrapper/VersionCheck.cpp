// Version comparison: accepts two-part versions, unlike the stricter check of the plug-in start-up.
#include "VersionCheck.h"

#include "GlobalContext.h"

#include "Logging/Logging.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace VelkoraPlugins
{
  // Decides whether the server's version reaches a required minimum and logs a message when a
  // plug-in finds it too old. The text is split into numbers here, with a missing third part read
  // as 0, so "1.12" becomes 1, 12, 0. The check and the report are separate calls: the report
  // compares nothing itself.
  static bool ParseVersion(int& major, int& minor, int& revision, const char* version)
  {
    if (sscanf(version, "%4d.%4d.%4d", &major, &minor, &revision) == 3)
    {
      return true;
    }

    revision = 0;
    return sscanf(version, "%4d.%4d", &major, &minor) == 2;
  }

  bool CheckMinimalVersion(const char* version, int major, int minor, int revision)
  {
    if (version == nullptr)
    {
      return false;
    }

    // Accepted before parsing, since this name holds no numbers and would be refused.
    if (strcmp(version, "mainline") == 0)
    {
      return true;
    }

    int aa, bb, cc;
    // The numbers are read only if parsing succeeded; otherwise some could be unset.
    if (!ParseVersion(aa, bb, cc, version) || aa < 0 || bb < 0 || cc < 0)
    {
      return false;
    }

    // The first differing part decides, compared as numbers: against a required 1.9.7, "1.12"
    // passes because 12 exceeds 9, while "1.9.6" fails.
    if (aa != major)
    {
      return aa > major;
    }

    if (bb != minor)
    {
      return bb > minor;
    }

    return cc >= revision;
  }

  bool CheckMinimalVelkoraVersion(int major, int minor, int revision)
  {
    if (!HasGlobalContext())
    {
      // The host log is out of reach without a context: the framework's log is the only channel.
      LOG(ERROR) << "Bad Velkora context in the plugin";
      return false;
    }

    return CheckMinimalVersion(GetGlobalContext()->serverVersion, major, minor, revision);
  }

  void ReportMinimalVelkoraVersion(int major, int minor, int revision)
  {
    if (!HasGlobalContext())
    {
      LOG(ERROR) << "Bad Velkora context in the plugin";
      return;
    }

    const char* version = GetGlobalContext()->serverVersion;
    // A null version is shown as empty text, because std::string cannot be built from null.
    LogError("Your version of the Velkora core (" + std::string(version ? version : "") +
             ") is too old to run this plugin (version " + std::to_string(major) + "." +
             std::to_string(minor) + "." + std::to_string(revision) + " is required)");
  }
} // namespace VelkoraPlugins
