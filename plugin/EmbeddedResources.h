// The files the plug-in carries inside itself: the viewer page, its scripts and the WebAssembly
// module, compiled in byte for byte at build time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

namespace EmbeddedResources
{
  // A fixed underlying type: any number can be checked against the files, none is undefined.
  enum FileResourceId : int32_t
  {
    HALVORIN_MODULE = 0,        // HalvorinWasm.wasm
    EXPLORER_EXTENSION = 1,     // explorer.js, handed to the server's web explorer
    HALVORIN_MODULE_LOADER = 2, // HalvorinWasm.js, generated with the module
    VIEWER_PAGE = 3,            // index.html
    HALVORIN_LAUNCHER = 4,      // HalvorinWasmApp.js
    // The page's third-party scripts, for a browser that cannot reach their content networks.
    JQUERY = 5, // jquery.min.js of the npm package jquery 3.4.1
    AXIOS = 6   // axios.min.js of the npm package axios 0.19.0
  };

  // The plug-in embeds no directory: every directory operation raises
  // ErrorCode_ParameterOutOfRange.
  enum DirectoryResourceId : int32_t
  {
  };

  // The exact size of the file; ErrorCode_ParameterOutOfRange for an unknown id.
  size_t GetFileResourceSize(FileResourceId id);

  // The static bytes, valid for the life of the library.
  const void* GetFileResourceBuffer(FileResourceId id);

  // A copy of the file.
  void GetFileResource(std::string& target, FileResourceId id);

  const void* GetDirectoryResourceBuffer(DirectoryResourceId id, const char* path);

  size_t GetDirectoryResourceSize(DirectoryResourceId id, const char* path);

  void GetDirectoryResource(std::string& target, DirectoryResourceId id, const char* path);

  // Empties the list, then raises.
  void ListResources(std::list<std::string>& target, DirectoryResourceId id);

  namespace Internals
  {
    // Filled by the generated source, indexed by FileResourceId.
    extern const size_t FILE_RESOURCES_COUNT;
    extern const unsigned char* const FILE_RESOURCES_BUFFERS[];
    extern const size_t FILE_RESOURCES_SIZES[];
  } // namespace Internals
} // namespace EmbeddedResources
