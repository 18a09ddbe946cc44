// The files of a multipart upload ("curl -F file=@a.dcm", an HTML form), read with the framework's
// multipart reader.
#include "http/MultipartUpload.h"

#include "common/HttpError.h"
#include "http/RestRequest.h"

#include "Core/VelkoraException.h"
#include "Http/MultipartStreamReader.h"

#include <fstream>

namespace KraleDevServer
{
  namespace
  {
    // Collects the parts of a multipart body as byte strings. ReadParts takes the boundary from
    // the Content-Type, and Feed pushes the body through the framework's reader, which calls
    // HandlePart here for the parts it finds. The collector keeps only a reference to the caller's
    // vector, so that vector has to outlive it. Part headers are dropped, and the explicit size
    // keeps NUL bytes in binary files.
    class PartCollector : public Velkora::MultipartStreamReader::IHandler
    {
    public:
      explicit PartCollector(std::vector<std::string>& parts) : parts_(parts) {}

      void HandlePart(const Velkora::HttpToolbox::Arguments&, const void* part,
                      size_t size) override
      {
        parts_.emplace_back(static_cast<const char*>(part), size);
      }

    private:
      std::vector<std::string>& parts_;
    };

    // A large body waits in its file: it is read in pieces, as it would arrive.
    void Feed(Velkora::MultipartStreamReader& reader, const RestRequest& request)
    {
      if (!request.GetBodyFile())
      {
        reader.AddChunk(request.GetBody());
        return;
      }
      // Reading by path avoids GetBody, which would load the whole file into memory.
      std::ifstream stream(request.GetBodyFile()->GetPath(), std::ios::binary);
      std::string chunk(1 << 20, '\0');
      // A short last read fails but still delivers bytes, hence the test of gcount. A file of 2.5
      // MiB gives two full chunks, then 524288 bytes, then 0, which ends the loop.
      while (stream.read(&chunk[0], static_cast<std::streamsize>(chunk.size())) ||
             stream.gcount() > 0)
        reader.AddChunk(chunk.data(), static_cast<size_t>(stream.gcount()));
    }
  } // namespace

  bool MultipartUpload::IsMultipart(const RestRequest& request)
  {
    return request.GetHeader("content-type").rfind("multipart/", 0) == 0;
  }

  std::vector<std::string> MultipartUpload::ReadParts(const RestRequest& request)
  {
    std::string type, subType, boundary;
    if (!Velkora::MultipartStreamReader::ParseMultipartContentType(
            type, subType, boundary, request.GetHeader("content-type")))
      throw HttpError::BadRequest("A multipart upload needs a boundary in its Content-Type");

    std::vector<std::string> parts;
    PartCollector collector(parts);
    try
    {
      Velkora::MultipartStreamReader reader(boundary);
      reader.SetHandler(collector);
      Feed(reader, request);
      reader.CloseStream();
      // Tested only after the last chunk and CloseStream. A truncated upload is refused as a
      // whole: the parts already collected are not returned.
      if (!reader.IsDone())
        throw HttpError::BadRequest("The multipart upload ends before its closing boundary");
    }
    catch (const Velkora::VelkoraException& error)
    {
      throw HttpError::BadRequest("Malformed multipart upload: " + std::string(error.What()));
    }
    return parts;
  }
} // namespace KraleDevServer
