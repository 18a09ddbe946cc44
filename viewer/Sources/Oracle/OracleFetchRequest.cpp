// Translation of the commands that are browser requests.
#include "Oracle/OracleFetchRequest.h"

#include "Oracle/OracleFetchCommand.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace VelkoraKrale
{
  // Translates a command into the plain data of a browser request. The constructor does all the
  // work: it selects the URL, method, headers and time-out by the command's kind, with the help of
  // SetMethod and SetHeaders, and the getters then expose the result unchanged. A command that
  // cannot be a browser request raises during construction, so no partly filled request is ever
  // visible.
  void OracleFetchRequest::SetMethod(Velkora::HttpMethod method, const std::string& body)
  {
    switch (method)
    {
    case Velkora::HttpMethod_Get:
      method_ = "GET";
      break;
    case Velkora::HttpMethod_Post:
      method_ = "POST";
      // Only POST and PUT copy the body; for GET and DELETE it is silently dropped and body_ stays
      // empty.
      body_ = body;
      break;
    case Velkora::HttpMethod_Delete:
      method_ = "DELETE";
      break;
    case Velkora::HttpMethod_Put:
      method_ = "PUT";
      body_ = body;
      break;
    default:
      throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
    }
  }

  void OracleFetchRequest::SetHeaders(const IOracleCommand::HttpHeaders& headers)
  {
    for (IOracleCommand::HttpHeaders::const_iterator it = headers.begin(); it != headers.end();
         ++it)
    {
      // The lower-case copy serves the comparison only: the header is sent with its name as the
      // command gave it.
      std::string name;
      Velkora::Toolbox::ToLowerCase(name, it->first);
      if (name != "accept-encoding")
      {
        headers_.push_back(*it);
      }
    }
  }

  OracleFetchRequest::OracleFetchRequest(const IOracleCommand& command, const std::string& restRoot)
      : method_("GET"), timeoutMilliseconds_(0)
  {
    const OracleFetchCommand* fetch = dynamic_cast<const OracleFetchCommand*>(&command);
    if (fetch == nullptr)
    {
      if (command.GetKind() == IOracleCommand::Type_ParseDicomFile)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented,
                                        "DCMTK must be enabled to parse DICOM files", false);
      }
      LOG(ERROR) << "Command type not implemented by the WebAssembly Oracle (in Schedule): "
                 << static_cast<int>(command.GetKind());
      throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
    }
    url_ = fetch->GetRequestUrl(restRoot);
    SetMethod(fetch->GetMethod(), fetch->GetBody());
    SetHeaders(fetch->GetHttpHeaders());
    const unsigned int timeout = fetch->GetTimeout();
    // The browser's time-out is 32-bit in WebAssembly: a longer one means no time-out in effect.
    timeoutMilliseconds_ = static_cast<unsigned long>(std::min<uint64_t>(
        static_cast<uint64_t>(timeout) * 1000, std::numeric_limits<unsigned long>::max()));
  }
} // namespace VelkoraKrale
