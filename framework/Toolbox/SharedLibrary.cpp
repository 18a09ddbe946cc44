// Loading of dynamic libraries through the POSIX loader.
#include "Toolbox/SharedLibrary.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

#include <dlfcn.h>

namespace Velkora
{
  SharedLibrary::SharedLibrary(const std::string& path)
      : path_(path), handle_(dlopen(path.c_str(), RTLD_NOW))
  {
    if (handle_ == nullptr)
    {
      const char* error = dlerror();
      LOG(ERROR) << "dlopen(" << path << ") failed"
                 << (error == nullptr ? std::string() : std::string(": Error ") + error);
      throw VelkoraException(ErrorCode_SharedLibrary);
    }
  }

  SharedLibrary::~SharedLibrary()
  {
    if (handle_ != nullptr)
    {
      dlclose(handle_);
    }
  }

  void* SharedLibrary::FindSymbol(const std::string& name) const
  {
    if (handle_ == nullptr)
    {
      throw VelkoraException(ErrorCode_InternalError);
    }
    return dlsym(handle_, name.c_str());
  }

  bool SharedLibrary::HasFunction(const std::string& name) const
  {
    return FindSymbol(name) != nullptr;
  }

  SharedLibrary::FunctionPointer SharedLibrary::GetFunction(const std::string& name) const
  {
    void* symbol = FindSymbol(name);
    if (symbol == nullptr)
    {
      throw VelkoraException(ErrorCode_SharedLibrary,
                             "Shared library does not expose function \"" + name + "\"", false);
    }
    // POSIX guarantees that an object pointer from dlsym converts to a function pointer.
    return reinterpret_cast<FunctionPointer>(symbol);
  }
} // namespace Velkora
