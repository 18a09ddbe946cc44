// The web explorer: its own pages under "/app/", and jQuery / jQuery Mobile under "/app/libs/".
#include "http/ExplorerRoutes.h"

#include "common/HttpError.h"
#include "http/ExplorerAssets.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace KraleDevServer
{
  namespace
  {
    // Only these packages are served, and only their "dist" folder.
    const char* PACKAGES[] = {"jquery-for-mobile", "jquery-mobile"};

    // A segment passes only if it is non-empty, is neither "." nor "..", and holds nothing but
    // ASCII letters, digits, dots, hyphens and underscores. "jquery.min.js" passes; a name with a
    // slash, backslash, space or "@" fails.
    bool IsSafeSegment(const std::string& segment)
    {
      if (segment.empty() || segment == "." || segment == "..")
        return false;
      for (char c : segment)
      {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_'))
          return false;
      }
      return true;
    }

    bool EndsWith(const std::string& text, const std::string& suffix)
    {
      // The size test comes first because the subtraction is unsigned: a text shorter than the
      // suffix would otherwise wrap round to a huge position and make compare throw.
      return text.size() >= suffix.size() &&
             text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
  } // namespace

  ExplorerRoutes::ExplorerRoutes(const std::string& librariesFolder)
      : librariesFolder_(librariesFolder)
  {
  }

  bool ExplorerRoutes::HasLibraries(const std::string& folder)
  {
    std::error_code error;
    // An empty folder is refused first, since joining it would give a path relative to the working
    // directory. The error_code overloads report an unreadable folder as false instead of
    // throwing.
    return !folder.empty() &&
           std::filesystem::is_regular_file(
               std::filesystem::path(folder) / "jquery-mobile/dist/jquery.mobile.min.js", error) &&
           std::filesystem::is_regular_file(
               std::filesystem::path(folder) / "jquery-for-mobile/dist/jquery.min.js", error);
  }

  // The match is case-sensitive and looks at the end of the name only: "jquery.min.js" is a
  // script, while "jquery.min.js.map" is JSON. The type also matters later, as HttpConnection
  // chooses compression and ETag handling by it.
  const char* ExplorerRoutes::GetMimeType(const std::string& fileName)
  {
    if (EndsWith(fileName, ".html"))
      return "text/html; charset=utf-8";
    if (EndsWith(fileName, ".js"))
      return "application/javascript";
    if (EndsWith(fileName, ".css"))
      return "text/css";
    if (EndsWith(fileName, ".png"))
      return "image/png";
    if (EndsWith(fileName, ".gif"))
      return "image/gif";
    if (EndsWith(fileName, ".svg"))
      return "image/svg+xml";
    if (EndsWith(fileName, ".map") || EndsWith(fileName, ".json"))
      return "application/json";
    return "application/octet-stream";
  }

  void ExplorerRoutes::AnswerLibrary(RestResponse& response, const RestRequest& request)
  {
    const std::vector<std::string>& segments = request.GetSegments();
    if (librariesFolder_.empty())
      throw HttpError::NotFound("jQuery and jQuery Mobile are not installed: run "
                                "scripts/install-node-deps.sh, or start the server with --libs");

    bool known = false;
    // "/app/libs/jquery-mobile/dist/a.js" has the five segments app, libs, jquery-mobile, dist and
    // a.js. The package is therefore segment 2, "dist" segment 3, and at least one name must
    // follow.
    for (const char* package : PACKAGES)
      known = known || (segments.size() > 3 && segments[2] == package);
    if (!known || segments.size() < 5 || segments[3] != "dist")
      throw HttpError::NotFound("Not a served library file: " + request.GetPath());

    std::filesystem::path path(librariesFolder_);
    // Starting at 2 drops "app" and "libs", so the rest maps directly onto the libraries folder.
    // Each segment is checked before it is joined.
    for (size_t i = 2; i < segments.size(); i++)
    {
      if (!IsSafeSegment(segments[i]))
        throw HttpError::NotFound("Not a served library file: " + request.GetPath());
      path /= segments[i];
    }

    // Symbolic links inside the packages must not lead out of the libraries folder either.
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    const std::filesystem::path root = std::filesystem::canonical(librariesFolder_, error);
    // When the path does not exist, canonical returns an empty path, which is no regular file. The
    // added "/" makes the prefix match end at a folder boundary: with the root "/srv/libs", the
    // file "/srv/libs-old/a.js" is refused.
    if (error || !std::filesystem::is_regular_file(real, error) ||
        real.string().compare(0, root.string().size() + 1, root.string() + "/") != 0)
      throw HttpError::NotFound("No such library file: " + request.GetPath());

    std::ifstream file(real, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    // A failed open sets the fail bit alone, so the stream is neither good nor at its end, and the
    // request is answered with 500 instead of an empty file.
    if (!file.good() && !file.eof())
      throw HttpError(500, 13, "Cannot read " + request.GetPath());
    response.Answer(content, GetMimeType(segments.back()));
    // The hour of reuse holds for images and source maps. For pages, scripts and styles,
    // HttpConnection's ShapeBody sets "no-cache" and an ETag instead.
    response.AddHeader("Cache-Control", "max-age=3600");
  }

  bool ExplorerRoutes::Handle(RestResponse& response, const RestRequest& request)
  {
    const std::vector<std::string>& segments = request.GetSegments();
    // Both "/" and "/app" count as the root. Testing for no segments first also keeps the next
    // line from reading segments[0] of an empty list.
    const bool root = segments.empty() || (segments.size() == 1 && segments[0] == "app");
    if (!root && segments[0] != "app")
      return false;
    // From here on the request belongs to this group: it is answered or refused with an HttpError,
    // and false is no longer returned. HEAD needs no case of its own, as HttpConnection passes it
    // on as GET.
    if (request.GetMethod() != "GET")
    {
      response.AnswerMethodNotAllowed("GET", request);
      return true;
    }

    if (root)
    {
      response.AnswerStatus(302);
      response.AddHeader("Location", "/app/explorer.html");
      return true;
    }
    if (segments.size() >= 2 && segments[1] == "libs")
    {
      AnswerLibrary(response, request);
      return true;
    }

    std::string content;
    // The explorer's own files lie directly under "/app/", so a deeper path is not found even when
    // its second segment names a known file.
    if (segments.size() != 2 || !ExplorerAssets::Lookup(content, segments[1]))
      throw HttpError::NotFound("No such explorer file: " + request.GetPath());
    response.Answer(content, GetMimeType(segments[1]));
    return true;
  }
} // namespace KraleDevServer
