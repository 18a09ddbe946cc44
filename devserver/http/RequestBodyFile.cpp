// A request body that arrived in a file rather than in memory (a large upload): removed with the
// last request that refers to it, unless a route took it over.
#include "http/RequestBodyFile.h"

#include "common/HttpError.h"

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace KraleDevServer
{
  RequestBodyFile::~RequestBodyFile()
  {
    if (!released_)
      ::unlink(path_.c_str());
  }

  std::string RequestBodyFile::Read() const
  {
    std::ifstream stream(path_, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (!stream.good() && !stream.eof())
      throw HttpError(500, 13, "Cannot read the request body back from " + path_);
    return content;
  }
} // namespace KraleDevServer
