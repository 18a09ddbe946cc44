// The banner's loader: the CT's and the dose's tags handed over, the structure set's label asked
// for without its contours, a failure that leaves the rest.
#include "Loaders/PatientBannerLoader.h"

#include "Messages/ObserverBase.h"

#include "DicomFormat/DicomTag.h"

#include "support/TestLoadersContext.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VelkoraKrale;

namespace
{
  class BannerWatcher : public ObserverBase<BannerWatcher>
  {
  public:
    unsigned int updates = 0;

    void Handle(const PatientBannerLoader::BannerUpdated&) { updates++; }
  };
} // namespace

TEST(PatientBannerLoader, GathersTheCtTheDoseAndTheStructureSetsLabel)
{
  TestLoadersContext context;
  std::shared_ptr<PatientBannerLoader> loader = PatientBannerLoader::Create(context);
  auto watcher = std::make_shared<BannerWatcher>();
  watcher->Subscribe(*loader, &BannerWatcher::Handle);

  Velkora::DicomMap ct;
  ct.SetValue(Velkora::DICOM_TAG_PATIENT_ID, "P-7", false);
  ct.SetValue(Velkora::DICOM_TAG_PATIENT_NAME, "Roe^Ann", false);
  loader->ReadCt(ct);
  Velkora::DicomMap dose;
  dose.SetValue(Velkora::DicomTag(0x3004, 0x0004), "PHYSICAL", false);
  loader->ReadDose(dose);
  EXPECT_EQ(2u, watcher->updates);

  loader->LoadStructureSetInstance("rs-1");
  FakeOracle& oracle = context.GetOracle();
  const size_t request = oracle.FindRunning("/instances/rs-1/tags?ignore-length=3006-0050");
  oracle.Succeed(request, R"({"3006,0002": {"Name": "StructureSetLabel", "Type": "String",
                              "Value": "RS Lung"}})");
  EXPECT_EQ(3u, watcher->updates);

  const std::vector<std::string> lines = loader->GetBanner().GetLines();
  const std::vector<std::string> expected = {"Roe, Ann", "ID P-7", "Dose: PHYSICAL",
                                             "Structures: RS Lung"};
  EXPECT_EQ(expected, lines);
  EXPECT_EQ("P-7 Roe, Ann - Viewer", loader->GetBanner().GetTitle("Viewer"));
}

class PatientBannerLoaderLogTest : public Velkora::TestSupport::LogCaptureTest
{
};

TEST_F(PatientBannerLoaderLogTest, AFailedStructureSetRequestLeavesTheRestWithAWarning)
{
  TestLoadersContext context;
  std::shared_ptr<PatientBannerLoader> loader = PatientBannerLoader::Create(context);
  Velkora::DicomMap ct;
  ct.SetValue(Velkora::DICOM_TAG_PATIENT_ID, "P-8", false);
  loader->ReadCt(ct);
  loader->LoadStructureSetInstance("missing");
  FakeOracle& oracle = context.GetOracle();
  oracle.Fail(oracle.FindRunning("/instances/missing/tags?ignore-length=3006-0050"));
  EXPECT_EQ(std::vector<std::string>{"ID P-8"}, loader->GetBanner().GetLines());
  EXPECT_NE(std::string::npos,
            GetAllLogs().find("The banner goes without the structure set's label"))
      << GetAllLogs();
}
