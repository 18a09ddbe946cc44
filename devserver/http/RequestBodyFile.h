// A request body that arrived in a file rather than in memory (a large upload): removed with the
// last request that refers to it, unless a route took it over.
#pragma once

#include <string>

namespace KraleDevServer
{
  class RequestBodyFile
  {
  public:
    explicit RequestBodyFile(const std::string& path) : path_(path) {}
    ~RequestBodyFile();

    RequestBodyFile(const RequestBodyFile&) = delete;
    RequestBodyFile& operator=(const RequestBodyFile&) = delete;

    const std::string& GetPath() const { return path_; }

    // The file is no longer removed here: the caller has renamed or removed it.
    void Release() { released_ = true; }

    // The whole file, for a route that wants the body in memory. Throws HttpError 500 when it
    // cannot be read.
    std::string Read() const;

  private:
    std::string path_;
    bool released_ = false;
  };
} // namespace KraleDevServer
