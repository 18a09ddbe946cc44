// One request as the routes see it, whether it came over HTTP or from a plug-in's internal REST
// call.
#pragma once

#include "http/RequestBodyFile.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace KraleDevServer
{
  class RestRequest
  {
  public:
    typedef std::vector<std::pair<std::string, std::string>> Arguments;

    RestRequest() {}

    // `target` is the raw request target ("/instances/x/tags?ignore-length=3006-0050"): each path
    // segment and each argument is percent-decoded on its own, so an encoded "/" never splits a
    // segment. Throws HttpError 400 on a malformed target.
    RestRequest(const std::string& method, const std::string& target);

    const std::string& GetMethod() const { return method_; }
    const std::string& GetTarget() const { return target_; }

    // The decoded path, segments joined by "/", always starting with "/".
    const std::string& GetPath() const { return path_; }
    const std::vector<std::string>& GetSegments() const { return segments_; }
    const Arguments& GetArguments() const { return arguments_; }

    bool HasArgument(const std::string& name) const;

    // Every value given to the argument `name`, in request order.
    std::vector<std::string> GetArgumentValues(const std::string& name) const;

    // Header names are kept in lower case; a repeated header keeps its last value.
    void SetHeader(const std::string& name, const std::string& value);
    std::string GetHeader(const std::string& name) const;
    const std::map<std::string, std::string>& GetHeaders() const { return headers_; }

    void SetBody(const std::string& body) { body_ = body; }

    // The body in memory; one that arrived in a file (SetBodyFile) is read from it on first use.
    const std::string& GetBody() const;

    // A body that arrived in a file: routes that can take a file (uploads) use it as it is.
    void SetBodyFile(const std::shared_ptr<RequestBodyFile>& file) { bodyFile_ = file; }
    const std::shared_ptr<RequestBodyFile>& GetBodyFile() const { return bodyFile_; }

    // Decodes %XX escapes; "+" stays "+" unless `plusIsSpace`. Returns false on a malformed escape
    // or an encoded NUL character.
    static bool DecodeComponent(std::string& target, const std::string& source, bool plusIsSpace);

  private:
    std::string method_;
    std::string target_;
    std::string path_;
    std::vector<std::string> segments_;
    Arguments arguments_;
    std::map<std::string, std::string> headers_;
    mutable std::string body_;
    std::shared_ptr<RequestBodyFile> bodyFile_;
  };
} // namespace KraleDevServer
