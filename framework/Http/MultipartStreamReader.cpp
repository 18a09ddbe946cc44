// Parses a MIME multipart body that arrives in chunks, handing over each part once it is whole.
#include "Http/MultipartStreamReader.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Velkora
{
  namespace
  {
    const size_t kMaxReserve = 64 * 1024 * 1024;

    // A decimal number with an optional sign; ErrorCode_ParameterOutOfRange if it is malformed,
    // negative or beyond 64 bits.
    uint64_t ParseContentLength(const std::string& text)
    {
      int64_t value = 0;
      if (!Toolbox::ParseInteger64(value, text) || value < 0)
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
      return static_cast<uint64_t>(value);
    }

    // "Name: value" lines; the carriage returns go with the stripped white space.
    void ParseHeaders(HttpToolbox::Arguments& headers, const char* begin, const char* end)
    {
      std::vector<std::string> lines;
      Toolbox::TokenizeString(lines, std::string(begin, end), '\n');
      for (const std::string& line : lines)
      {
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
        {
          std::string name = Toolbox::StripSpaces(line.substr(0, colon));
          Toolbox::ToLowerCase(name);
          headers[name] = Toolbox::StripSpaces(line.substr(colon + 1));
        }
      }
    }

    // "name=value" at its first "=" (a boundary such as "----=_Part_1" keeps its "=").
    bool SplitParameter(std::string& name, std::string& value, const std::string& parameter)
    {
      const size_t equal = parameter.find('=');
      name = Toolbox::StripSpaces(parameter.substr(0, equal));
      value = (equal == std::string::npos) ? "" : Toolbox::StripSpaces(parameter.substr(equal + 1));
      return equal != std::string::npos;
    }

    // The first ";"-separated element stripped and lower-cased; false when it is empty.
    bool ParseMainValue(std::string& main, std::vector<std::string>& elements,
                        const std::string& header)
    {
      HttpToolbox::SplitHeaderValue(elements, header, ';');
      Toolbox::ToLowerCase(main, Toolbox::StripSpaces(elements[0]));
      return !main.empty();
    }
  } // namespace

  MultipartStreamReader::MultipartStreamReader(const std::string& boundary)
      : state_(State_UnusedArea), handler_(nullptr), headersMatcher_("\r\n\r\n"),
        boundaryMatcher_("--" + boundary), blockSize_(10 * 1024 * 1024), boundaryArrived_(false),
        earlyParseSize_(0), cleanBegin_(0), cleanEnd_(0), unfinishedBody_(nullptr)
  {
  }

  void MultipartStreamReader::ResetAfterParse(const char* kept)
  {
    boundaryArrived_ = false;
    earlyParseSize_ = 2 * buffer_.size();

    // The search that failed covered the unfinished body up to the end of the bytes, but for a
    // boundary that may start in the last bytes and go on in the next chunk.
    const size_t overlap = boundaryMatcher_.GetPattern().size() - 1;
    const size_t unfinishedBody =
        (unfinishedBody_ == nullptr) ? 0 : static_cast<size_t>(unfinishedBody_ - kept);
    if (unfinishedBody_ != nullptr && buffer_.size() >= overlap + unfinishedBody)
    {
      cleanBegin_ = unfinishedBody;
      cleanEnd_ = buffer_.size() - overlap;
    }
    else
    {
      cleanBegin_ = 0;
      cleanEnd_ = 0;
    }
  }

  void MultipartStreamReader::SearchNewBytes(size_t oldSize)
  {
    const size_t overlap = boundaryMatcher_.GetPattern().size() - 1;
    const size_t from = (oldSize > overlap) ? oldSize - overlap : 0;
    const char* data = buffer_.data();
    boundaryArrived_ = boundaryMatcher_.Apply(data + from, data + buffer_.size());

    if (from <= cleanEnd_) // the new search goes on from the known range
    {
      const size_t end = boundaryArrived_
                             ? static_cast<size_t>(boundaryMatcher_.GetMatchBegin() - data)
                             : (buffer_.size() > overlap ? buffer_.size() - overlap : 0);
      cleanEnd_ = std::max(cleanEnd_, end);
    }
  }

  void MultipartStreamReader::SetHandler(IHandler& handler)
  {
    handler_ = &handler;
  }

  void MultipartStreamReader::SetBlockSize(size_t size)
  {
    if (size == 0)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
    blockSize_ = size;
  }

  void MultipartStreamReader::ParseStream()
  {
    if (handler_ == nullptr || state_ == State_Done)
    {
      return;
    }
    // Parsed in place; only the incomplete part at the end moves to the front.
    const char* begin = buffer_.data();
    const char* kept =
        ParseBlock(begin, begin + buffer_.size(), begin + cleanBegin_, begin + cleanEnd_);
    buffer_.erase(0, static_cast<size_t>(kept - begin));
    ResetAfterParse(kept);
  }

  bool MultipartStreamReader::GetBodyLength(size_t& length, const HttpToolbox::Arguments& headers,
                                            const char* bodyStart, const char* searchFrom,
                                            const char* end)
  {
    const size_t available = static_cast<size_t>(end - bodyStart);
    const HttpToolbox::Arguments::const_iterator contentLength = headers.find("content-length");
    if (contentLength != headers.end())
    {
      // Compared without adding to it: a huge length must not wrap around.
      const uint64_t declared = ParseContentLength(contentLength->second);
      if (available < 2 || declared > static_cast<uint64_t>(available - 2))
      {
        return false;
      }
      length = static_cast<size_t>(declared);
      return true;
    }

    if (!boundaryMatcher_.Apply(searchFrom, end))
    {
      unfinishedBody_ = bodyStart;
      return false;
    }
    const size_t distance = static_cast<size_t>(boundaryMatcher_.GetMatchBegin() - bodyStart);
    if (distance < 2)
    {
      throw VelkoraException(ErrorCode_NetworkProtocol);
    }
    length = distance - 2; // the line break before a boundary belongs to the boundary
    return true;
  }

  const char* MultipartStreamReader::ParseBlock(const char* start, const char* end,
                                                const char* cleanBegin, const char* cleanEnd)
  {
    unfinishedBody_ = nullptr;
    if (state_ == State_Done)
    {
      return end;
    }

    const std::string& pattern = boundaryMatcher_.GetPattern();
    const char* p = start;
    if (state_ == State_UnusedArea)
    {
      if (!boundaryMatcher_.Apply(start, end))
      {
        // The preamble is dropped; only its tail may be the start of a boundary cut in two.
        return end - std::min(static_cast<size_t>(end - start), pattern.size() - 1);
      }
      p = boundaryMatcher_.GetMatchBegin();
      state_ = State_Content;
    }

    for (;;)
    {
      if (static_cast<size_t>(end - p) < pattern.size() + 2)
      {
        break;
      }
      // After a part of known length, the next bytes must be a boundary too. A malformed body
      // is the sender's fault: the HTTP layer that refuses the request logs it, not this reader.
      const char* afterBoundary = p + pattern.size();
      if (memcmp(p, pattern.data(), pattern.size()) != 0 ||
          (memcmp(afterBoundary, "--", 2) != 0 && memcmp(afterBoundary, "\r\n", 2) != 0))
      {
        throw VelkoraException(ErrorCode_NetworkProtocol,
                               "Garbage between two items in a multipart stream", false);
      }
      if (afterBoundary[0] == '-')
      {
        state_ = State_Done;
        return end;
      }

      if (!headersMatcher_.Apply(afterBoundary, end))
      {
        break;
      }
      HttpToolbox::Arguments headers;
      ParseHeaders(headers, std::min(afterBoundary + 2, headersMatcher_.GetMatchBegin()),
                   headersMatcher_.GetMatchBegin());

      const char* bodyStart = headersMatcher_.GetMatchEnd();
      size_t length = 0;
      const bool clean = (cleanBegin <= bodyStart && bodyStart < cleanEnd);
      if (!GetBodyLength(length, headers, bodyStart, clean ? cleanEnd : bodyStart, end))
      {
        break;
      }
      if (bodyStart[length] != '\r' || bodyStart[length + 1] != '\n')
      {
        throw VelkoraException(ErrorCode_NetworkProtocol, "No endline at the end of a part", false);
      }
      handler_->HandlePart(headers, bodyStart, length);
      p = bodyStart + length + 2;
    }
    return p;
  }

  void MultipartStreamReader::AddChunk(const void* chunk, size_t size)
  {
    if (state_ == State_Done || size == 0)
    {
      return;
    }

    const char* bytes = reinterpret_cast<const char*>(chunk);
    if (handler_ != nullptr && buffer_.empty())
    {
      const char* kept = ParseBlock(bytes, bytes + size, bytes, bytes);
      buffer_.append(kept, static_cast<size_t>(bytes + size - kept));
      ResetAfterParse(kept);
      return;
    }

    const size_t oldSize = buffer_.size();
    const size_t needed = oldSize + size;
    if (buffer_.capacity() < needed)
    {
      // Geometric growth, so that a huge part is copied a bounded number of times; and room for
      // a whole block at once, as reserved pages that are never written cost nothing.
      buffer_.reserve(
          std::max({needed, 2 * buffer_.capacity(), std::min(blockSize_, kMaxReserve)}));
    }
    buffer_.append(bytes, size);

    // The new bytes are searched while they are still in the caches.
    if (!boundaryArrived_)
    {
      SearchNewBytes(oldSize);
    }

    if (buffer_.size() / blockSize_ != oldSize / blockSize_ ||
        (boundaryArrived_ && buffer_.size() >= earlyParseSize_))
    {
      ParseStream();
    }
  }

  void MultipartStreamReader::AddChunk(const std::string& chunk)
  {
    AddChunk(chunk.data(), chunk.size());
  }

  void MultipartStreamReader::CloseStream()
  {
    if (buffer_.size() != 0)
    {
      ParseStream();
    }
  }

  bool MultipartStreamReader::GetMainContentType(std::string& contentType,
                                                 const HttpToolbox::Arguments& headers)
  {
    const HttpToolbox::Arguments::const_iterator found = headers.find("content-type");
    if (found == headers.end())
    {
      contentType.clear();
      return false;
    }
    contentType = found->second;
    return true;
  }

  bool MultipartStreamReader::ParseMultipartContentType(std::string& contentType,
                                                        std::string& subType, std::string& boundary,
                                                        const std::string& header)
  {
    std::vector<std::string> elements;
    subType.clear();
    boundary.clear();
    if (!ParseMainValue(contentType, elements, header))
    {
      return false;
    }

    bool hasBoundary = false;
    for (size_t i = 1; i < elements.size(); i++)
    {
      std::string name;
      std::string value;
      if (!SplitParameter(name, value, elements[i]))
      {
        continue;
      }
      Toolbox::ToLowerCase(name);
      if (name == "boundary")
      {
        RemoveSurroundingQuotes(value);
        boundary = value;
        hasBoundary = !value.empty();
      }
      else if (name == "type")
      {
        Toolbox::ToLowerCase(value);
        RemoveSurroundingQuotes(value);
        subType = value;
      }
    }
    return hasBoundary;
  }

  bool MultipartStreamReader::ParseHeaderArguments(std::string& main,
                                                   HttpToolbox::Arguments& arguments,
                                                   const std::string& header)
  {
    std::vector<std::string> elements;
    arguments.clear();
    if (!ParseMainValue(main, elements, header))
    {
      return false;
    }

    for (size_t i = 1; i < elements.size(); i++)
    {
      std::string name;
      std::string value;
      SplitParameter(name, value, elements[i]);
      Toolbox::ToLowerCase(name);
      if (name.empty())
      {
        continue;
      }
      if (arguments.find(name) != arguments.end())
      {
        LOG(ERROR) << "The same argument was provided twice in an HTTP header: \"" << name
                   << "\" in \"" << header << "\"";
        return false;
      }
      RemoveSurroundingQuotes(value);
      arguments[name] = value;
    }
    return true;
  }
} // namespace Velkora
