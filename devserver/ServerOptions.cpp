// The command line of the development server.
#include "ServerOptions.h"

#include <cstdlib>

namespace KraleDevServer
{
  namespace
  {
    // Turns the command line into a ServerOptions in one pass from left to right, stopping at the
    // first mistake with a text that names it. Numbers go through ParseNumber, which checks both
    // form and range; it may write its target even when it returns false, so Parse gives it a
    // local variable and copies the number into the options only on success.
    bool ParseNumber(long& target, const std::string& text, long minimum, long maximum)
    {
      // Digits only, so "-1", "+5" and " 80" are refused. Nine digits at most keep the value below
      // 2^31, so strtol cannot overflow even where long has 32 bits.
      if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
          text.size() > 9)
        return false;
      target = std::strtol(text.c_str(), nullptr, 10);
      return target >= minimum && target <= maximum;
    }
  } // namespace

  std::string ServerOptions::Usage(const std::string& program)
  {
    return "Usage: " + program +
           " --dicom DIR [options]\n"
           "Serves the DICOM files of DIR through the REST interface the Krale Halvorin viewer\n"
           "expects, with a small web explorer, and hosts plug-ins as the Velkora server does.\n\n"
           "  --dicom DIR            folder of DICOM files (indexed at start; uploads go there)\n"
           "  --port N               TCP port, 0 for any free one (default 8042)\n"
           "  --bind ADDRESS         address to listen on (default 127.0.0.1: this machine only)\n"
           "  --plugin PATH          plug-in shared library to load (may be repeated)\n"
           "  --config FILE          configuration handed to the plug-ins: JSON, comments allowed\n"
           "                         (read on each request, so it can be edited while running)\n"
           "  --server-version TEXT  version handed to plug-ins (default \"mainline\")\n"
           "  --without-web-viewer   leave out the web-viewer plug-in's routes\n"
           "  --libs DIR             node_modules folder with jquery-for-mobile and jquery-mobile\n"
           "  --threads N            requests served at once (default 16)\n"
           "  --allow-host NAME      also answer requests naming this host (may be repeated;\n"
           "                         localhost and the --bind address are always answered)\n"
           "  --max-body MB          largest request body, once decompressed (default 1024)\n"
           "  --max-inflated MB      largest body that a compressed body may inflate to\n"
           "                         (default 256)\n"
           "  --body-time-limit S    seconds for a whole request body, else 408 (default 300)\n"
           "  --max-connections N    connections open at once (default 4096, at most what the\n"
           "                         process may open)\n"
           "  --max-connections-per-client N\n"
           "                         connections open at once from one address (default 512)\n"
           "  --max-queued N         requests waiting for a thread, else 503 (default 1024)\n"
           "  --follow-symlinks      index files whose symbolic links lead out of DIR\n"
           "  --fail-images PERCENT  for tests: answer this share of the image requests (preview,\n"
           "                         image-uint16, image-int16, web-viewer JPEG) with HTTP 500, "
           "or\n"
           "                         close the connection in the middle of the body, half of each\n"
           "                         (default 0: none)\n"
           "  --fail-seed N          which requests fail: a request's fate comes from the seed "
           "and\n"
           "                         its URI only, so a run fails the same ones each time (default "
           "0)\n"
           "  --verbose              log every HTTP request, and DCMTK's own errors\n"
           "  --help                 this text\n";
  }

  bool ServerOptions::Parse(ServerOptions& target, std::string& error, bool& help,
                            const std::vector<std::string>& arguments)
  {
    target = ServerOptions();
    error.clear();
    help = false;

    for (size_t i = 0; i < arguments.size(); i++)
    {
      const std::string& option = arguments[i];
      const bool hasValue = (i + 1 < arguments.size());
      const std::string value = hasValue ? arguments[i + 1] : std::string();
      long number = 0;

      if (option == "--help" || option == "-h")
      {
        help = true;
        return true;
      }
      else if (option == "--without-web-viewer")
        target.webViewer = false;
      else if (option == "--follow-symlinks")
        target.followSymlinks = true;
      else if (option == "--verbose")
        target.logRequests = true;
      else if (option == "--port" || option == "--bind" || option == "--dicom" ||
               option == "--plugin" || option == "--server-version" || option == "--libs" ||
               option == "--threads" || option == "--allow-host" || option == "--max-body" ||
               option == "--config" || option == "--fail-images" || option == "--fail-seed" ||
               option == "--max-inflated" || option == "--body-time-limit" ||
               option == "--max-connections" || option == "--max-connections-per-client" ||
               option == "--max-queued")
      {
        if (!hasValue)
        {
          error = "Missing value after " + option;
          return false;
        }
        i++;
        if (option == "--port")
        {
          if (!ParseNumber(number, value, 0, 65535))
          {
            error = "Bad port: " + value;
            return false;
          }
          target.port = static_cast<int>(number);
        }
        else if (option == "--threads")
        {
          if (!ParseNumber(number, value, 1, 1024))
          {
            error = "Bad number of threads: " + value;
            return false;
          }
          target.threads = static_cast<unsigned int>(number);
        }
        else if (option == "--max-body")
        {
          if (!ParseNumber(number, value, 1, 1 << 20))
          {
            error = "Bad body limit in MB: " + value;
            return false;
          }
          target.maxBodySize = static_cast<uint64_t>(number) << 20;
        }
        else if (option == "--max-inflated")
        {
          if (!ParseNumber(number, value, 1, 1 << 20))
          {
            error = "Bad inflated body limit in MB: " + value;
            return false;
          }
          target.maxInflatedSize = static_cast<uint64_t>(number) << 20;
        }
        else if (option == "--body-time-limit" || option == "--max-connections" ||
                 option == "--max-connections-per-client" || option == "--max-queued")
        {
          if (!ParseNumber(number, value, 1, 1000000))
          {
            error = "Bad value of " + option + ": " + value;
            return false;
          }
          unsigned int& field = (option == "--body-time-limit")   ? target.bodyTimeLimit
                                : (option == "--max-connections") ? target.maxConnections
                                : (option == "--max-queued")      ? target.maxQueuedRequests
                                                                  : target.maxConnectionsPerClient;
          field = static_cast<unsigned int>(number);
        }
        else if (option == "--fail-images")
        {
          if (!ParseNumber(number, value, 0, 100))
          {
            error = "Bad share of failed image requests, in percent: " + value;
            return false;
          }
          target.failImagesPercent = static_cast<unsigned int>(number);
        }
        else if (option == "--fail-seed")
        {
          if (!ParseNumber(number, value, 0, 999999999))
          {
            error = "Bad seed of failed image requests: " + value;
            return false;
          }
          target.failSeed = static_cast<uint64_t>(number);
        }
        else if (option == "--allow-host")
          target.allowedHosts.push_back(value);
        else if (option == "--bind")
          target.bindAddress = value;
        else if (option == "--dicom")
          target.dicomFolder = value;
        else if (option == "--plugin")
          target.plugins.push_back(value);
        else if (option == "--config")
          target.configurationFile = value;
        else if (option == "--server-version")
          target.serverVersion = value;
        else
          target.librariesFolder = value;
      }
      else
      {
        error = "Unknown option: " + option;
        return false;
      }
    }

    if (target.dicomFolder.empty())
    {
      error = "--dicom DIR is required";
      return false;
    }
    return true;
  }
} // namespace KraleDevServer
