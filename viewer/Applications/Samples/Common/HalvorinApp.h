// The viewer's single application object: the page's arguments and, from Initialize() on, what
// the viewer loads.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace VelkoraKrale
{
  class HalvorinApp : public std::enable_shared_from_this<HalvorinApp>
  {
  private:
    // Every argument received but "loglevel", by name.
    std::map<std::string, std::string> arguments_;

    HalvorinApp() = default;

    void LogArguments() const;

    void LaunchLoading();

  public:
    HalvorinApp(const HalvorinApp&) = delete;
    HalvorinApp& operator=(const HalvorinApp&) = delete;

    // The application is always owned by a shared pointer: the objects that will observe it
    // hold weak pointers to it.
    static std::shared_ptr<HalvorinApp> Create();

    // Stores `value` under `name`, replacing an earlier value.
    void SetArgument(const std::string& name, const std::string& value);

    bool HasArgument(const std::string& name) const;

    // The empty text when the argument was not given.
    std::string GetArgumentValue(const std::string& name) const;

    // Called once, after every argument is set. Fails with ErrorCode_InternalError when
    // "ctseries", "rtdose" or "rtstruct" is missing (an empty value is allowed: nothing is
    // loaded for it).
    void Initialize();
  };
} // namespace VelkoraKrale
