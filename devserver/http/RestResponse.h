// The answer a route builds: status, body, content type and extra headers.
#pragma once

#include <json/value.h>

#include <string>
#include <utility>
#include <vector>

namespace KraleDevServer
{
  class HttpError;
  class RestRequest;

  class RestResponse
  {
  public:
    RestResponse() : status_(200), code_(0), answered_(false) {}

    void Answer(const std::string& body, const std::string& contentType);
    // Written in the indented form, as every JSON answer of the server.
    void AnswerJson(const Json::Value& value);

    // An answer made of a status only (no body).
    void AnswerStatus(int status);

    // The JSON error body that every failing route answers with.
    void AnswerError(const HttpError& error, const RestRequest& request);

    // 405, with the "Allow" header naming the methods of the route ("GET,POST").
    void AnswerMethodNotAllowed(const std::string& allowed, const RestRequest& request);

    void AddHeader(const std::string& name, const std::string& value);

    int GetStatus() const { return status_; }
    // Error code of the plug-in numbering behind a failed answer; 0 for a success.
    int GetCode() const { return code_; }
    const std::string& GetBody() const { return body_; }

    // Hands the body over without a copy (the HTTP front end, once the answer is built).
    std::string ReleaseBody() { return std::move(body_); }
    const std::string& GetContentType() const { return contentType_; }
    const std::vector<std::pair<std::string, std::string>>& GetHeaders() const { return headers_; }
    bool IsAnswered() const { return answered_; }

  private:
    int status_;
    int code_;
    bool answered_;
    std::string body_;
    std::string contentType_;
    std::vector<std::pair<std::string, std::string>> headers_;
  };
} // namespace KraleDevServer
