// Tests of the wrapper's image, configuration and DICOM instance classes on a host that has none
// of their services: what reaches the server, what is given back, and the failures raised. Their
// working paths are tested on the development server (tests/plugin-wrapper).
#include "DicomInstance.h"
#include "ProcessHostTest.h"
#include "VelkoraConfiguration.h"
#include "VelkoraImage.h"
#include "tests/support/FrameworkTestSupport.h"

#include "Core/VelkoraException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using namespace VelkoraPlugins;
using Velkora::TestSupport::GetRaisedCode;
using VelkoraPlugins::Testing::LogEntry;

namespace
{
  class HostlessServicesTest : public Testing::ProcessHostTest
  {
  protected:
    void SetUp() override
    {
      ProcessHostTest::SetUp();
      host_->ClearCalls();
    }

    size_t CountCalls(int32_t service) const { return host_->GetCalls(service).size(); }

    bool Logged(const std::string& text) const
    {
      const std::vector<LogEntry> logs = host_->GetLogs();
      return std::find(logs.begin(), logs.end(), LogEntry{3, text}) != logs.end();
    }
  };

  // A handle that the fake host never looks into.
  VelkoraPluginImage* FakeHandle()
  {
    static int image = 0;
    return reinterpret_cast<VelkoraPluginImage*>(&image);
  }
} // namespace

TEST_F(HostlessServicesTest, AnEmptyImageNeverReachesTheServer)
{
  VelkoraImage empty;
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { empty.GetWidth(); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { empty.Release(); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, GetRaisedCode(
                                                        [&]
                                                        {
                                                          MemoryBuffer target;
                                                          empty.CompressPngImage(target);
                                                        }));
  EXPECT_TRUE(Logged("Trying to access a NULL image"));
  EXPECT_TRUE(host_->GetServiceNumbers() == std::vector<int32_t>({3, 3, 3})) << "logs only";
}

TEST_F(HostlessServicesTest, AHandleIsGivenBackOnceOrNotAtAllOnceReleased)
{
  {
    VelkoraImage image(FakeHandle());
    image.Clear();
    image.Clear();
  }
  EXPECT_EQ(1u, CountCalls(VelkoraPluginService_FreeImage));

  VelkoraPluginImage* handle = nullptr;
  {
    VelkoraImage image(FakeHandle());
    handle = image.Release();
  }
  EXPECT_EQ(FakeHandle(), handle);
  EXPECT_EQ(1u, CountCalls(VelkoraPluginService_FreeImage));
}

TEST_F(HostlessServicesTest, FailingServicesRaiseTheirErrors)
{
  // A failing decoder releases the image held first and leaves none.
  VelkoraImage image(FakeHandle());
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { image.UncompressJpegImage("x", 1); }));
  EXPECT_FALSE(image.IsValid());
  EXPECT_EQ(1u, CountCalls(VelkoraPluginService_FreeImage));
  EXPECT_TRUE(Logged("Cannot uncompress a JPEG image"));

  // More than the 32 bits of the record can say: refused before the server is called.
  static const char byte = 0;
  const size_t huge = static_cast<size_t>(UINT32_MAX) + 2;
  EXPECT_EQ(Velkora::ErrorCode_InternalError,
            GetRaisedCode([&] { image.UncompressPngImage(&byte, huge); }));
  EXPECT_EQ(Velkora::ErrorCode_InternalError,
            GetRaisedCode([&] { image.DecodeDicomImage(&byte, huge, 0); }));
  EXPECT_EQ(1u, CountCalls(VelkoraPluginService_UncompressImage));
  EXPECT_EQ(0u, CountCalls(VelkoraPluginService_DecodeDicomImage));

  // A getter or a compression that the server refuses is its error, not a 0 or an empty image.
  VelkoraImage held(FakeHandle());
  EXPECT_EQ(Velkora::ErrorCode_UnknownPluginService, GetRaisedCode([&] { held.GetWidth(); }));
  EXPECT_EQ(Velkora::ErrorCode_UnknownPluginService, GetRaisedCode(
                                                         [&]
                                                         {
                                                           MemoryBuffer target;
                                                           held.CompressPngImage(target);
                                                         }));
  held.Release();

  EXPECT_EQ(Velkora::ErrorCode_InternalError,
            GetRaisedCode([] { VelkoraImage created(VelkoraPluginPixelFormat_Grayscale8, 1, 1); }));
  EXPECT_TRUE(Logged("Cannot create an image"));
}

TEST_F(HostlessServicesTest, NoConfigurationAndNoInstanceText)
{
  EXPECT_EQ(Velkora::ErrorCode_InternalError, GetRaisedCode([] { VelkoraConfiguration c; }));
  EXPECT_TRUE(Logged("Cannot access the Velkora configuration"));

  VelkoraConfiguration empty(false);
  std::string value = "untouched";
  EXPECT_FALSE(empty.LookupStringValue(value, "Name"));
  EXPECT_EQ("untouched", value);
  EXPECT_EQ(7, empty.GetIntegerValue("Size", 7));

  DicomInstance instance(nullptr);
  Json::Value json;
  EXPECT_EQ(Velkora::ErrorCode_InternalError, GetRaisedCode([&] { instance.GetJson(json); }));
  EXPECT_TRUE(Logged("Cannot convert an empty memory buffer to JSON"));
  EXPECT_EQ(Velkora::ErrorCode_Plugin, GetRaisedCode([&] { instance.GetRemoteAet(); }));
}

// A configuration text that comes with a failing code is given back all the same.
TEST_F(HostlessServicesTest, AConfigurationTextWithAFailureIsFreed)
{
  const size_t live = Testing::FakeHost::CountLiveAllocations();
  host_->SetAnswer(VelkoraPluginService_GetConfiguration, "", 1, "{}");
  EXPECT_EQ(Velkora::ErrorCode_InternalError, GetRaisedCode([] { VelkoraConfiguration c; }));
  EXPECT_EQ(live, Testing::FakeHost::CountLiveAllocations());

  host_->SetAnswer(VelkoraPluginService_GetConfiguration, "", 0, "{\"Name\": \"x\"}");
  VelkoraConfiguration configuration;
  EXPECT_EQ("x", configuration.GetStringValue("Name", ""));
  EXPECT_EQ(live, Testing::FakeHost::CountLiveAllocations());
}
