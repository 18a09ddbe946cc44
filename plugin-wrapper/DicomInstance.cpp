// The services that read an instance lent by the server.
#include "DicomInstance.h"

#include "GlobalContext.h"
#include "VelkoraString.h"

#include "Core/VelkoraException.h"

namespace VelkoraPlugins
{
  namespace
  {
    // Shared by both JSON getters, which differ only in the service number. The service writes its
    // text through the address of `text`. The condition of the ?: is evaluated before its
    // branches, so `text` is read only after the service has run.
    void GetJsonOfInstance(Json::Value& target, const VelkoraPluginDicomInstance* instance,
                           int32_t service)
    {
      char* text = nullptr;
      _VelkoraPluginAccessDicomInstance params = {&text,   nullptr,  nullptr,
                                                  nullptr, instance, nullptr};
      // A failing service leaves no text, which ToJson reports and raises.
      VelkoraString json(InvokeService(service, &params) == 0 ? text : nullptr);
      json.ToJson(target);
    }
  } // namespace

  DicomInstance::DicomInstance(const VelkoraPluginDicomInstance* instance)
      : toFree_(false), instance_(instance)
  {
  }

  std::string DicomInstance::GetRemoteAet() const
  {
    const char* aet = nullptr;
    _VelkoraPluginAccessDicomInstance params = {nullptr, &aet,      nullptr,
                                                nullptr, instance_, nullptr};
    // The call runs before the null test, so `aet` has been filled by then. A failure code and a
    // missing text both raise ErrorCode_Plugin, and the service's own code is dropped.
    if (InvokeService(VelkoraPluginService_GetInstanceRemoteAet, &params) != 0 || aet == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_Plugin);
    }
    // The conversion to std::string copies the text, so the caller does not depend on the host's
    // pointer.
    return aet;
  }

  void DicomInstance::GetJson(Json::Value& target) const
  {
    GetJsonOfInstance(target, instance_, VelkoraPluginService_GetInstanceJson);
  }

  void DicomInstance::GetSimplifiedJson(Json::Value& target) const
  {
    GetJsonOfInstance(target, instance_, VelkoraPluginService_GetInstanceSimplifiedJson);
  }
} // namespace VelkoraPlugins
