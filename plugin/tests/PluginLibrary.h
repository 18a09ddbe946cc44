// Test support: loads the built plug-in with dlopen and looks up its entry points, as the server
// does. Each instance loads its own copy of the library file, so every test starts from the
// library's initial state. Copies stay loaded until the process ends, as with a server: glibc
// may not unload a library that created thread-local objects, and the memory its globals hold
// on purpose for the life of the process must stay reachable for the leak checker.
#pragma once

#include "VelkoraPluginInterface.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace VelkoraPlugins
{
  namespace Testing
  {
    inline std::string ReadSourceFile(const std::string& path)
    {
      std::ifstream f(path.c_str(), std::ios::in | std::ios::binary);
      if (!f)
      {
        throw std::runtime_error("Cannot read " + path);
      }
      std::ostringstream content;
      content << f.rdbuf();
      return content.str();
    }

    class PluginLibrary
    {
    private:
      std::string folder_;
      std::string path_;
      void* handle_;

      static std::string CopyToPrivateFolder(std::string& folder, const std::string& library)
      {
        char pattern[] = "/tmp/krale-plugin-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
          throw std::runtime_error("Cannot create a temporary folder");
        }
        folder = pattern;

        const std::string copy = folder + "/libKraleHalvorin.so";
        std::ofstream out(copy.c_str(), std::ios::out | std::ios::binary);
        out << ReadSourceFile(library);
        out.close();
        if (!out)
        {
          throw std::runtime_error("Cannot copy " + library);
        }
        return copy;
      }

      template <typename Function>
      Function Lookup(const char* name)
      {
        void* symbol = dlsym(handle_, name);
        if (symbol == nullptr)
        {
          throw std::runtime_error(std::string("Missing entry point ") + name);
        }
        return reinterpret_cast<Function>(symbol);
      }

    public:
      typedef int32_t (*InitializeFunction)(VelkoraPluginContext*);
      typedef void (*FinalizeFunction)();
      typedef const char* (*GetTextFunction)();

      InitializeFunction initialize;
      FinalizeFunction finalize;
      GetTextFunction getName;
      GetTextFunction getVersion;

      explicit PluginLibrary(const std::string& library)
          : path_(CopyToPrivateFolder(folder_, library)),
            handle_(dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL))
      {
        if (handle_ == nullptr)
        {
          throw std::runtime_error("Cannot load " + path_ + ": " + dlerror());
        }

        initialize = Lookup<InitializeFunction>("VelkoraPluginInitialize");
        finalize = Lookup<FinalizeFunction>("VelkoraPluginFinalize");
        getName = Lookup<GetTextFunction>("VelkoraPluginGetName");
        getVersion = Lookup<GetTextFunction>("VelkoraPluginGetVersion");
      }

      PluginLibrary(const PluginLibrary&) = delete;
      PluginLibrary& operator=(const PluginLibrary&) = delete;

      // The mapping outlives the file: removing it only frees the name.
      ~PluginLibrary()
      {
        unlink(path_.c_str());
        rmdir(folder_.c_str());
      }
    };
  } // namespace Testing
} // namespace VelkoraPlugins
