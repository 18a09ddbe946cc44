// Gathers the tags that identify the patient, the study and the plan into a PatientBanner, for
// the page's banner and title: those of a CT slice and of the dose, which their loaders read
// anyway, and those of the structure set, which it asks the server for (without the contours).
#pragma once

#include "Loaders/ILoadersContext.h"
#include "Messages/IObservable.h"
#include "Messages/ObserverBase.h"
#include "Messages/OriginMessage.h"
#include "Oracle/OracleCommandExceptionMessage.h"
#include "Oracle/VelkoraRestApiCommand.h"
#include "Volumes/PatientBanner.h"

#include <memory>
#include <string>

namespace VelkoraKrale
{
  class PatientBannerLoader : public ObserverBase<PatientBannerLoader>, public IObservable
  {
  public:
    // Sent after each answer that added fields to the banner.
    KRALE_DECLARE_ORIGIN_MESSAGE(__FILE__, __LINE__, BannerUpdated, PatientBannerLoader);

  private:
    ILoadersContext& context_;
    PatientBanner banner_;
    int priority_;

    explicit PatientBannerLoader(ILoadersContext& context);

    void HandleAnswer(const VelkoraRestApiCommand::SuccessMessage& message);

    void HandleFailure(const OracleCommandExceptionMessage& message);

  public:
    static std::shared_ptr<PatientBannerLoader> Create(ILoadersContext& context);

    // The scheduler's priority of the requests below (0, the standard queue, by default).
    void SetPriority(int priority) { priority_ = priority; }

    // The patient, the study and the series from the tags of one CT slice; sends BannerUpdated.
    void ReadCt(const Velkora::DicomMap& tags);

    // The dose's type and summation from its tags; sends BannerUpdated.
    void ReadDose(const Velkora::DicomMap& tags);

    // Asks for the structure set's tags (without the contours' points, which can weigh
    // megabytes). A failure leaves the banner without its label, with a warning.
    void LoadStructureSetInstance(const std::string& instanceId);

    const PatientBanner& GetBanner() const { return banner_; }
  };
} // namespace VelkoraKrale
