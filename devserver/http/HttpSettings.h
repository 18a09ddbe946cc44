// What the HTTP front end lets a client do: threads, time limits, size limits, the host names it
// answers to.
#pragma once

#include "http/ImageFaults.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KraleDevServer
{
  struct HttpSettings
  {
    // Threads that read, run the routes and write; connections are not tied to a thread, so any
    // number of slow or idle clients leaves them free for the others.
    unsigned int threads = 16;
    bool logRequests = false;

    // Largest request body, counted after its Content-Encoding is undone.
    uint64_t maxBodySize = uint64_t(1) << 30;

    // Seconds: for a whole request header to arrive (the first byte of a kept-alive connection's
    // next request included), for any progress of a body, for an answer to be taken.
    unsigned int headerTimeout = 10;
    unsigned int bodyTimeout = 30;
    unsigned int writeTimeout = 60;

    // Host names or addresses (without port) that requests may name besides "localhost", the
    // loopback addresses and the address a client connected to. Any other Host header is refused,
    // so that a web page cannot reach the server through a name of its own (DNS rebinding).
    std::vector<std::string> allowedHosts;

    // Creates an empty file for a body larger than BODY_IN_MEMORY; unset: bodies stay in memory.
    std::function<std::string()> createBodyFile;

    // Image requests failed on purpose, for tests of the viewer (none by default).
    ImageFaults imageFaults;

    static const size_t BODY_IN_MEMORY = 1 << 20;
    static const size_t MAX_HEADERS = 100;
    static const size_t MAX_HEADER_LINE = 8192; // a request target or one header value
    static const size_t MAX_RANGES = 8;
  };
} // namespace KraleDevServer
