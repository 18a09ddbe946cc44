// Extension table of the MIME type detection (kept beside the plug-in's file serving).
#include "AutodetectMimeType.h"

#include "Logging/Logging.h"

#include <cstring>

namespace Velkora
{
  namespace SystemToolbox
  {
    namespace
    {
      // Picks a MIME type for a path in two steps: the extension is cut out and lowered, then
      // compared with a constant table from top to bottom. A path without an extension yields an
      // empty string, which equals no entry, so it ends in the same logged binary fallback as an
      // unknown extension. Nothing is modified after start-up, so calls share no state here.
      struct Extension
      {
        const char* extension;
        MimeType mime;
      };

      // Keys need their leading dot and lower case: the lookup is an exact comparison with a
      // lowered extension, so ".PNG" here would never match.
      const Extension EXTENSIONS[] = {
          {".txt", MimeType_PlainText},    {".html", MimeType_Html},
          {".xml", MimeType_Xml},          {".css", MimeType_Css},
          {".js", MimeType_JavaScript},    {".json", MimeType_Json},
          {".nmf", MimeType_Json},         {".pdf", MimeType_Pdf},
          {".wasm", MimeType_WebAssembly}, {".nexe", MimeType_NaCl},
          {".pexe", MimeType_PNaCl},       {".dcm", MimeType_Dicom},
          {".jpg", MimeType_Jpeg},         {".jpeg", MimeType_Jpeg},
          {".gif", MimeType_Gif},          {".png", MimeType_Png},
          {".pam", MimeType_Pam},          {".svg", MimeType_Svg},
          {".woff", MimeType_Woff},        {".woff2", MimeType_Woff2},
          {".ico", MimeType_Ico},          {".gz", MimeType_Gzip},
          {".zip", MimeType_Zip},          {".mtl", MimeType_Mtl},
          {".obj", MimeType_Obj},          {".stl", MimeType_Stl},
      };

      // From the last dot of the last path component, dot included; empty without one.
      std::string GetLowerCaseExtension(const std::string& path)
      {
        const size_t slash = path.find_last_of('/');
        const size_t start = (slash == std::string::npos ? 0 : slash + 1);
        const size_t dot = path.find_last_of('.');
        // A dot before the last slash belongs to a directory: in "/a.b/file" the dot is at 2 and
        // start is 5, so there is no extension.
        if (dot == std::string::npos || dot < start)
        {
          return std::string();
        }

        std::string extension = path.substr(dot);
        for (char& c : extension)
        {
          // Only ASCII letters change, whatever the locale; other bytes pass through.
          if (c >= 'A' && c <= 'Z')
          {
            c = static_cast<char>(c - 'A' + 'a');
          }
        }
        return extension;
      }
    } // namespace

    MimeType AutodetectMimeType(const std::string& path)
    {
      const std::string extension = GetLowerCaseExtension(path);

      for (const Extension& e : EXTENSIONS)
      {
        if (extension == e.extension)
        {
          return e.mime;
        }
      }

      LOG(INFO) << "Unknown MIME type for extension \"" << extension << "\"";
      return MimeType_Binary;
    }
  } // namespace SystemToolbox
} // namespace Velkora
