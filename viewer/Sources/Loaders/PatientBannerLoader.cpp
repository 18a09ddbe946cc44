// The banner's fields from the loaded tags and the structure set's own.
#include "Loaders/PatientBannerLoader.h"

#include "Logging/Logging.h"

#include <json/value.h>

namespace VelkoraKrale
{
  PatientBannerLoader::PatientBannerLoader(ILoadersContext& context)
      : context_(context), priority_(0)
  {
  }

  std::shared_ptr<PatientBannerLoader> PatientBannerLoader::Create(ILoadersContext& context)
  {
    std::shared_ptr<PatientBannerLoader> loader(new PatientBannerLoader(context));
    std::unique_ptr<ILoadersContext::ILock> lock(context.AcquireLocker());
    IObservable& answers = lock->GetAnswerObservable();
    loader->Subscribe(answers, &PatientBannerLoader::HandleAnswer);
    loader->Subscribe(answers, &PatientBannerLoader::HandleFailure);
    return loader;
  }

  void PatientBannerLoader::ReadCt(const Velkora::DicomMap& tags)
  {
    banner_.ReadCt(tags);
    Broadcast(BannerUpdated(*this));
  }

  void PatientBannerLoader::ReadDose(const Velkora::DicomMap& tags)
  {
    banner_.ReadDose(tags);
    Broadcast(BannerUpdated(*this));
  }

  void PatientBannerLoader::LoadStructureSetInstance(const std::string& instanceId)
  {
    auto command = std::make_unique<VelkoraRestApiCommand>();
    command->SetUri("/instances/" + instanceId + "/tags?ignore-length=3006-0050");
    command->SetCallerText("PatientBannerLoader");
    std::unique_ptr<ILoadersContext::ILock> lock(context_.AcquireLocker());
    lock->Schedule(SharedSelf(), priority_, command.release());
  }

  void PatientBannerLoader::HandleAnswer(const VelkoraRestApiCommand::SuccessMessage& message)
  {
    Json::Value body;
    message.ParseJsonBody(body);
    Velkora::DicomMap tags;
    tags.ReadFromTagsJson(body, false, false);
    banner_.ReadStructureSet(tags);
    Broadcast(BannerUpdated(*this));
  }

  void PatientBannerLoader::HandleFailure(const OracleCommandExceptionMessage& message)
  {
    LOG(WARNING) << "The banner goes without the structure set's label: "
                 << message.GetException().What();
  }
} // namespace VelkoraKrale
