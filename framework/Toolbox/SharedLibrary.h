// A dynamic library loaded for the lifetime of the object, and the lookup of its functions.
#pragma once

#include <string>

namespace Velkora
{
  class SharedLibrary
  {
  public:
    typedef void (*FunctionPointer)();

  private:
    std::string path_;
    void* handle_;

    void* FindSymbol(const std::string& name) const;

  public:
    // Loads at once with every symbol resolved; a failure is logged and raises
    // ErrorCode_SharedLibrary.
    explicit SharedLibrary(const std::string& path);

    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    ~SharedLibrary();

    const std::string& GetPath() const { return path_; }

    bool HasFunction(const std::string& name) const;

    // ErrorCode_SharedLibrary if the library has no such symbol.
    FunctionPointer GetFunction(const std::string& name) const;
  };
} // namespace Velkora
