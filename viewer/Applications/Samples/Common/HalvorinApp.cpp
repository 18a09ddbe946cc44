// The viewer's single application object.
#include "HalvorinApp.h"

#include "Logging.h"
#include "VelkoraAssert.h"

namespace VelkoraKrale
{
  std::shared_ptr<HalvorinApp> HalvorinApp::Create()
  {
    return std::shared_ptr<HalvorinApp>(new HalvorinApp);
  }

  void HalvorinApp::SetArgument(const std::string& name, const std::string& value)
  {
    arguments_[name] = value;
    LOG(TRACE) << "HalvorinApp::SetArgument(" << name << "): stored";
  }

  bool HalvorinApp::HasArgument(const std::string& name) const
  {
    return arguments_.find(name) != arguments_.end();
  }

  std::string HalvorinApp::GetArgumentValue(const std::string& name) const
  {
    std::map<std::string, std::string>::const_iterator found = arguments_.find(name);
    return found == arguments_.end() ? std::string() : found->second;
  }

  void HalvorinApp::LogArguments() const
  {
    LOG(INFO) << "HalvorinApp::Initialize(): " << arguments_.size() << " argument(s)";
    for (std::map<std::string, std::string>::const_iterator it = arguments_.begin();
         it != arguments_.end(); ++it)
    {
      LOG(INFO) << "  [" << it->first << "] = [" << it->second << "]";
    }
  }

  void HalvorinApp::LaunchLoading()
  {
    VELKORA_ASSERT(HasArgument("ctseries") && HasArgument("rtdose") && HasArgument("rtstruct"));

    LOG(INFO) << "About to load:";

    const std::string ct = GetArgumentValue("ctseries");
    LOG(INFO) << "  CT       : " << (ct.empty() ? "<unspecified>" : ct);

    const std::string dose = GetArgumentValue("rtdose");
    LOG(INFO) << "  RTDOSE   : " << (dose.empty() ? "<unspecified>" : dose);

    const std::string structures = GetArgumentValue("rtstruct");
    LOG(INFO) << "  RTSTRUCT : : " << (structures.empty() ? "<unspecified>" : structures);
  }

  void HalvorinApp::Initialize()
  {
    LogArguments();
    LaunchLoading();
  }
} // namespace VelkoraKrale
