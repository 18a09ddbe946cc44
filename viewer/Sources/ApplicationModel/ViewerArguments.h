// The viewer page's URL arguments as the application keeps them: every one but "loglevel", by
// name, the last value of a name given twice.
#pragma once

#include <map>
#include <string>

namespace VelkoraKrale
{
  class ViewerArguments
  {
  private:
    std::map<std::string, std::string> values_;

  public:
    // Stores `value` under `name`, replacing an earlier value.
    void Set(const std::string& name, const std::string& value);

    bool Has(const std::string& name) const;

    // The empty text when the argument was not given.
    std::string GetValue(const std::string& name) const;

    // "ctseries" is given (possibly empty); "rtdose" and "rtstruct" may be missing.
    bool HasRequired() const;

    // One INFO line with their count, then one per argument: "  [name] = [value]".
    void Log() const;
  };
} // namespace VelkoraKrale
