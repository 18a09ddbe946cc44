// Chooses the format of an answer from the "Accept" header of a request among registered types.
#pragma once

#include "Http/HttpToolbox.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace Velkora
{
  // Filled once with the formats an answer can take, then used by one thread at a time.
  class HttpContentNegociation
  {
  public:
    typedef std::map<std::string, std::string> Dictionary;

    class IHandler
    {
    public:
      virtual ~IHandler() = default;

      // The registered type and subtype, and the parameters of the Accept entry that chose them.
      virtual void Handle(const std::string& type, const std::string& subtype,
                          const Dictionary& parameters) = 0;
    };

  private:
    struct Handler
    {
      std::string type_;
      std::string subtype_;
      IHandler& handler_;
    };

    // The best candidate so far: specificity 0 for "*/*", 1 for "type/*", 2 for "type/subtype".
    struct Reference
    {
      const Handler* handler_;
      uint8_t level_;
      float quality_;
      Dictionary parameters_;
    };

    std::list<Handler> handlers_;

    void SelectBestMatch(Reference& best, const std::string& mediaRange) const;

  public:
    HttpContentNegociation() = default;

    HttpContentNegociation(const HttpContentNegociation&) = delete;
    HttpContentNegociation& operator=(const HttpContentNegociation&) = delete;

    // `mime` is "type/subtype", neither side empty nor "*"; ErrorCode_ParameterOutOfRange
    // otherwise. `handler` must outlive the negotiator.
    void Register(const std::string& mime, IHandler& handler);

    // The "accept" entry of the lower-cased headers, "*/*" when there is none.
    bool Apply(const HttpToolbox::Arguments& headers);

    // Calls the handler of the best match and returns true, or returns false if no registered
    // type is acceptable. A more specific media range beats a higher quality; among equals the
    // higher quality wins, then the earlier entry, then the earlier registration. A "q" that is
    // not a number between 0 and 1 raises ErrorCode_BadRequest.
    bool Apply(const std::string& accept);
  };
} // namespace Velkora
