// The command line of the development server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KraleDevServer
{
  struct ServerOptions
  {
    int port = 8042; // 0 picks a free port
    std::string bindAddress = "127.0.0.1";
    std::string dicomFolder;
    std::vector<std::string> plugins; // shared libraries, loaded in this order
    std::string configurationFile;    // JSON handed to plug-ins (comments allowed); empty: "{}"
    std::string serverVersion = "mainline";
    bool webViewer = true;
    std::string librariesFolder; // empty: looked for beside the executable and the sources
    unsigned int threads = 16;
    bool logRequests = false;
    std::vector<std::string> allowedHosts;    // Host names accepted besides localhost and --bind
    uint64_t maxBodySize = uint64_t(1) << 30; // bytes of a request body, once decompressed
    uint64_t maxInflatedSize = uint64_t(256) << 20; // bytes a compressed body may inflate to
    unsigned int bodyTimeLimit = 300;               // seconds for a whole request body
    unsigned int maxConnections = 4096;             // open at once, in all
    unsigned int maxConnectionsPerClient = 512;     // open at once from one client address
    unsigned int maxQueuedRequests = 1024;          // waiting for a route thread
    bool followSymlinks = false;        // index files whose symbolic links lead out of the folder
    unsigned int failImagesPercent = 0; // image requests failed on purpose, for tests
    uint64_t failSeed = 0;

    // Fills `target` from the arguments (without the program name). False, with the reason in
    // `error`, for a bad command line. `help` is set when --help was given (then nothing else is
    // checked).
    static bool Parse(ServerOptions& target, std::string& error, bool& help,
                      const std::vector<std::string>& arguments);

    static std::string Usage(const std::string& program);
  };
} // namespace KraleDevServer
