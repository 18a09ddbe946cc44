// Parses a MIME multipart body that arrives in chunks, handing over each part once it is whole.
#pragma once

#include "Http/HttpToolbox.h"
#include "Toolbox/CStringMatcher.h"

#include <cstddef>
#include <string>

namespace Velkora
{
  // One reader per body, used by one thread. Parts are handed over straight from the caller's
  // chunk when nothing is buffered. Buffered bytes are parsed again each time they grow past
  // another multiple of the block size, when the stream is closed, and, while the buffer is still
  // warm in the processor's caches, when a boundary arrives once the buffer has doubled since the
  // last parse; so no byte is parsed more than a bounded number of times. After an exception the
  // reader is to be discarded.
  class MultipartStreamReader
  {
  public:
    class IHandler
    {
    public:
      virtual ~IHandler() = default;

      // `headers` maps lower-case names to values; `part` is valid during the call only, which
      // must not give the reader more data.
      virtual void HandlePart(const HttpToolbox::Arguments& headers, const void* part,
                              size_t size) = 0;
    };

  private:
    enum State
    {
      State_UnusedArea, // the preamble, before the first boundary
      State_Content,
      State_Done // the closing boundary was seen; anything after it is ignored
    };

    State state_;
    IHandler* handler_;
    CStringMatcher headersMatcher_;
    CStringMatcher boundaryMatcher_;
    std::string buffer_; // unparsed bytes, in one piece so that they are parsed where they lie
    size_t blockSize_;
    bool boundaryArrived_;  // a boundary came in since the last parse: a part may be whole
    size_t earlyParseSize_; // twice what the last parse left: parsing early stays linear

    // Offsets in the buffer where no boundary starts, [cleanBegin_, cleanEnd_): what the
    // searches so far found empty, so that the body of an unfinished part is searched once.
    size_t cleanBegin_;
    size_t cleanEnd_;
    const char* unfinishedBody_; // the body whose closing boundary the last parse did not find

    void ParseStream();

    // After each parse, once what it left from `kept` on is at the start of the buffer.
    void ResetAfterParse(const char* kept);

    // Extends what is known to hold no boundary with the bytes added from `oldSize` on.
    void SearchNewBytes(size_t oldSize);

    // False if the bytes up to `end` do not hold the whole part yet. No boundary starts in
    // [bodyStart, searchFrom).
    bool GetBodyLength(size_t& length, const HttpToolbox::Arguments& headers, const char* bodyStart,
                       const char* searchFrom, const char* end);

    // Hands over the whole parts of [start, end) and returns where the bytes to keep for later
    // begin: an incomplete part, or the tail of a preamble that may hold the start of a boundary.
    // No boundary starts in [cleanBegin, cleanEnd).
    const char* ParseBlock(const char* start, const char* end, const char* cleanBegin,
                           const char* cleanEnd);

  public:
    explicit MultipartStreamReader(const std::string& boundary);

    MultipartStreamReader(const MultipartStreamReader&) = delete;
    MultipartStreamReader& operator=(const MultipartStreamReader&) = delete;

    // `handler` must outlive the reader. Bytes added before it is set wait in the buffer.
    void SetHandler(IHandler& handler);

    // In bytes; ErrorCode_ParameterOutOfRange for 0.
    void SetBlockSize(size_t size);

    size_t GetBlockSize() const { return blockSize_; }

    // ErrorCode_NetworkProtocol for a malformed body, ErrorCode_ParameterOutOfRange for a
    // "content-length" that is not a non-negative decimal number.
    void AddChunk(const void* chunk, size_t size);

    void AddChunk(const std::string& chunk);

    // Parses what is still buffered. IsDone() then tells whether the closing boundary came.
    void CloseStream();

    // Whether the closing boundary has been seen: false after CloseStream() means that the body
    // was cut short (or that no handler was ever set).
    bool IsDone() const { return state_ == State_Done; }

    // The "content-type" header; false if there is none.
    static bool GetMainContentType(std::string& contentType, const HttpToolbox::Arguments& headers);

    // From "multipart/related; type=application/dicom; boundary=XYZ": the content type and
    // subtype in lower case, and the boundary as it stands (one pair of quotes removed). True
    // when a non-empty boundary is given.
    static bool ParseMultipartContentType(std::string& contentType, std::string& subType,
                                          std::string& boundary, const std::string& header);

    // From "form-data; name=a; filename=\"b.txt\"": the main value in lower case and the
    // parameters by lower-case name, unquoted. False for an empty main value, or a parameter
    // given twice (logged).
    static bool ParseHeaderArguments(std::string& main, HttpToolbox::Arguments& arguments,
                                     const std::string& header);
  };
} // namespace Velkora
