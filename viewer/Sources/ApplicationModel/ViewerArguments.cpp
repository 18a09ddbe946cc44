// The viewer page's URL arguments as the application keeps them.
#include "ApplicationModel/ViewerArguments.h"

#include "Logging/Logging.h"

namespace VelkoraKrale
{
  void ViewerArguments::Set(const std::string& name, const std::string& value)
  {
    values_[name] = value;
  }

  bool ViewerArguments::Has(const std::string& name) const
  {
    return values_.find(name) != values_.end();
  }

  std::string ViewerArguments::GetValue(const std::string& name) const
  {
    std::map<std::string, std::string>::const_iterator found = values_.find(name);
    return found == values_.end() ? std::string() : found->second;
  }

  bool ViewerArguments::HasRequired() const
  {
    // A study without dose or structure set opens its CT alone.
    return Has("ctseries");
  }

  void ViewerArguments::Log() const
  {
    LOG(INFO) << "HalvorinApp::Initialize(): " << values_.size() << " argument(s)";
    for (std::map<std::string, std::string>::const_iterator it = values_.begin();
         it != values_.end(); ++it)
    {
      LOG(INFO) << "  [" << it->first << "] = [" << it->second << "]";
    }
  }
} // namespace VelkoraKrale
