// The answer a route builds: status, body, content type and extra headers.
#include "http/RestResponse.h"

#include "common/HttpError.h"
#include "http/RestRequest.h"

#include <json/json.h>

namespace KraleDevServer
{
  // Stores one answer as status, error code, body and content type, with a list of extra headers
  // beside it. The other answering methods that have a body end up here: AnswerError builds a JSON
  // object, passes it through AnswerJson and then sets the failing status. Answering again
  // replaces the earlier answer but keeps the headers already added.
  void RestResponse::Answer(const std::string& body, const std::string& contentType)
  {
    status_ = 200;
    code_ = 0;
    body_ = body;
    contentType_ = contentType;
    answered_ = true;
  }

  void RestResponse::AnswerJson(const Json::Value& value)
  {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    // writeString ends without a line break, so one is added.
    Answer(Json::writeString(builder, value) + "\n", "application/json");
  }

  void RestResponse::AnswerMethodNotAllowed(const std::string& allowed, const RestRequest& request)
  {
    AnswerError(HttpError(405, 8, "Allowed methods: " + allowed), request);
    AddHeader("Allow", allowed);
  }

  void RestResponse::AnswerStatus(int status)
  {
    status_ = status;
    // 204 gives code 0; a status outside 200 to 299, such as 404, gives -1.
    code_ = (status >= 200 && status < 300) ? 0 : -1;
    body_.clear();
    contentType_.clear();
    answered_ = true;
  }

  void RestResponse::AnswerError(const HttpError& error, const RestRequest& request)
  {
    Json::Value body(Json::objectValue);
    body["HttpError"] = HttpError::DescribeStatus(error.GetStatus());
    body["HttpStatus"] = error.GetStatus();
    body["Message"] = HttpError::DescribeCode(error.GetCode());
    body["Details"] = error.GetDetails();
    body["Method"] = request.GetMethod();
    body["Uri"] = request.GetPath();
    body["VelkoraError"] = HttpError::DescribeCode(error.GetCode());
    body["VelkoraStatus"] = error.GetCode();

    AnswerJson(body);
    // Set after AnswerJson, which resets the status to 200 and the code to 0.
    status_ = error.GetStatus();
    code_ = error.GetCode();
  }

  void RestResponse::AddHeader(const std::string& name, const std::string& value)
  {
    // Appends without looking for the name, so a repeated header is kept twice.
    headers_.push_back(std::make_pair(name, value));
  }
} // namespace KraleDevServer
