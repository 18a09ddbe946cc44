// Access to the embedded files over the arrays of the generated source.
#include "EmbeddedResources.h"

#include "Core/VelkoraException.h"

namespace EmbeddedResources
{
  // Guards the generated arrays behind checked accessors. The file functions pass their id through
  // one range check before indexing the size and buffer arrays, which must therefore stay
  // parallel. The directory functions end in one shared throw.
  static void CheckFileId(FileResourceId id)
  {
    // The cast turns a negative id into a huge value, -1 into the largest size_t, so one
    // comparison rejects both ends of the range.
    if (static_cast<size_t>(id) >= Internals::FILE_RESOURCES_COUNT)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                      "Unknown embedded file: " + std::to_string(id), false);
    }
  }

  static void RaiseNoDirectory()
  {
    throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                    "The plug-in embeds no directory", false);
  }

  size_t GetFileResourceSize(FileResourceId id)
  {
    CheckFileId(id);
    return Internals::FILE_RESOURCES_SIZES[id];
  }

  const void* GetFileResourceBuffer(FileResourceId id)
  {
    CheckFileId(id);
    return Internals::FILE_RESOURCES_BUFFERS[id];
  }

  void GetFileResource(std::string& target, FileResourceId id)
  {
    // Asked first, so an unknown id throws before the target is touched.
    const size_t size = GetFileResourceSize(id);
    target.resize(size);
    if (size != 0)
    {
      target.assign(reinterpret_cast<const char*>(GetFileResourceBuffer(id)), size);
    }
  }

  const void* GetDirectoryResourceBuffer(DirectoryResourceId id, const char* path)
  {
    RaiseNoDirectory();
    // Not reached, since the call above throws unconditionally.
    return nullptr;
  }

  size_t GetDirectoryResourceSize(DirectoryResourceId id, const char* path)
  {
    RaiseNoDirectory();
    return 0;
  }

  void GetDirectoryResource(std::string& target, DirectoryResourceId id, const char* path)
  {
    RaiseNoDirectory();
  }

  void ListResources(std::list<std::string>& target, DirectoryResourceId id)
  {
    // Done before the throw, so a caller that catches the exception finds no stale entries.
    target.clear();
    RaiseNoDirectory();
  }
} // namespace EmbeddedResources
