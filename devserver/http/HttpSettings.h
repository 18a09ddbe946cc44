// What the HTTP front end lets a client do: threads, time limits, size limits, the host names it
// answers to.
#pragma once

#include "http/ImageFaults.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KraleDevServer
{
  struct HttpSettings
  {
    // Threads that run the routes, taking the requests in the order they came; connections are
    // not tied to a thread, so any number of slow or idle clients leaves them free for the others.
    unsigned int threads = 16;

    // Threads that read requests and write answers, each an event loop of many connections.
    unsigned int ioThreads = 4;

    // Requests that may wait for a route thread; beyond, 503 with Retry-After.
    size_t maxQueuedRequests = 1024;

    // Connections held at once, in all and from one client address; beyond, the connection is
    // answered 503 and closed.
    size_t maxConnections = 4096;
    size_t maxConnectionsPerClient = 512;
    bool logRequests = false;

    // Largest request body, counted after its Content-Encoding is undone (a multipart body with
    // all its parts).
    uint64_t maxBodySize = uint64_t(1) << 30;

    // Largest body that a Content-Encoding may inflate to: a few kilobytes of gzip can stand for
    // gigabytes.
    uint64_t maxInflatedSize = uint64_t(256) << 20;

    // Seconds: for a whole request header to arrive (the first byte of a kept-alive connection's
    // next request included), for any progress of a body, for a whole body, for an answer to be
    // taken. A body too slow is answered 408.
    unsigned int headerTimeout = 10;
    unsigned int bodyTimeout = 30;
    unsigned int bodyTotalTimeout = 300;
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
