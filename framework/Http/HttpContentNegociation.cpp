// Chooses the format of an answer from the "Accept" header of a request among registered types.
#include "Http/HttpContentNegociation.h"

#include "Core/VelkoraException.h"
#include "Http/HttpToolbox.h"
#include "Toolbox/Toolbox.h"

namespace Velkora
{
  namespace
  {
    // "type/subtype" at its first slash, both sides stripped; false without a slash.
    bool SplitMimeType(std::string& type, std::string& subtype, const std::string& mime)
    {
      const size_t slash = mime.find('/');
      if (slash == std::string::npos)
      {
        return false;
      }
      type = Toolbox::StripSpaces(mime.substr(0, slash));
      subtype = Toolbox::StripSpaces(mime.substr(slash + 1));
      return true;
    }

    // The parameters after the media type: "name=value" (value unquoted) or a bare "name".
    void ParseParameters(HttpContentNegociation::Dictionary& parameters,
                         const std::vector<std::string>& elements)
    {
      for (size_t i = 1; i < elements.size(); i++)
      {
        const size_t equal = elements[i].find('=');
        if (equal == std::string::npos)
        {
          parameters[Toolbox::StripSpaces(elements[i])] = "";
        }
        else
        {
          std::string value = Toolbox::StripSpaces(elements[i].substr(equal + 1));
          Toolbox::RemoveSurroundingQuotes(value);
          parameters[Toolbox::StripSpaces(elements[i].substr(0, equal))] = value;
        }
      }
    }

    // A decimal number between 0 and 1, read whatever the process locale is: "0.5" but not
    // "0,5", "0.5x", "nan" or "".
    float ParseQuality(const HttpContentNegociation::Dictionary& parameters)
    {
      const HttpContentNegociation::Dictionary::const_iterator q = parameters.find("q");
      if (q == parameters.end())
      {
        return 1.0f;
      }

      double value = -1;
      if (!Toolbox::ParseDouble(value, q->second) || value < 0.0 || value > 1.0)
      {
        // Not logged here: the HTTP layer that answers 400 logs the refused request.
        throw VelkoraException(
            ErrorCode_BadRequest,
            "Quality parameter out of range in a HTTP request (must be between 0 and 1): " +
                q->second,
            false);
      }
      return static_cast<float>(value);
    }
  } // namespace

  void HttpContentNegociation::Register(const std::string& mime, IHandler& handler)
  {
    std::string type;
    std::string subtype;
    if (!SplitMimeType(type, subtype, mime) || type.empty() || subtype.empty() || type == "*" ||
        subtype == "*")
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
    handlers_.push_back(Handler{type, subtype, handler});
  }

  void HttpContentNegociation::SelectBestMatch(Reference& best, const std::string& mediaRange) const
  {
    std::vector<std::string> elements;
    HttpToolbox::SplitHeaderValue(elements, mediaRange, ';');

    std::string type;
    std::string subtype;
    if (!SplitMimeType(type, subtype, elements[0]))
    {
      return;
    }

    Dictionary parameters;
    ParseParameters(parameters, elements);

    const bool any = (type == "*" && subtype == "*");
    const uint8_t level = any ? 0 : (subtype == "*" ? 1 : 2);
    bool hasQuality = false;
    float quality = 0;

    for (const Handler& handler : handlers_)
    {
      const bool matches = any || (level == 1 && type == handler.type_) ||
                           (type == handler.type_ && subtype == handler.subtype_);
      if (!matches)
      {
        continue;
      }
      if (!hasQuality)
      {
        // Only a range that matches is judged: the quality of one we cannot serve is not ours
        // to refuse.
        quality = ParseQuality(parameters);
        hasQuality = true;
      }
      if (best.handler_ == nullptr || level > best.level_ ||
          (level == best.level_ && quality > best.quality_))
      {
        best.handler_ = &handler;
        best.level_ = level;
        best.quality_ = quality;
        best.parameters_ = parameters;
      }
    }
  }

  bool HttpContentNegociation::Apply(const HttpToolbox::Arguments& headers)
  {
    const HttpToolbox::Arguments::const_iterator accept = headers.find("accept");
    return Apply(accept == headers.end() ? std::string("*/*") : accept->second);
  }

  bool HttpContentNegociation::Apply(const std::string& accept)
  {
    std::vector<std::string> mediaRanges;
    HttpToolbox::SplitHeaderValue(mediaRanges, accept, ',');

    Reference best{nullptr, 0, 0.0f, Dictionary()};
    for (const std::string& mediaRange : mediaRanges)
    {
      SelectBestMatch(best, mediaRange);
    }

    if (best.handler_ == nullptr)
    {
      return false;
    }
    best.handler_->handler_.Handle(best.handler_->type_, best.handler_->subtype_, best.parameters_);
    return true;
  }
} // namespace Velkora
