// Time to the dose-volume histograms of every structure of the clinical thorax (16 ROIs, a
// 60 x 60 x 60 dose grid), against one memcpy of the dose grid's bytes, and the longest step: the
// files are read in process and handed to the viewer's loaders as the server would answer them.
#include "dicom/TagJsonWriter.h"

#include "Loaders/DicomStructureSetLoader.h"
#include "Loaders/VelkoraMultiframeVolumeLoader.h"
#include "MemcpyReference.h"
#include "Oracle/VelkoraRestApiCommand.h"
#include "Volumes/DoseGrid.h"
#include "Volumes/DoseVolumeHistograms.h"
#include "support/TestLoadersContext.h"

#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <dcmtk/dcmdata/dctk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace fs = boost::filesystem;
using namespace VelkoraKrale;

namespace
{
  // What the server would answer for the files of one study folder.
  class StudyFiles
  {
  private:
    std::map<std::string, std::string> answers_; // by URI
    std::string doseId_;
    std::string structuresId_;
    size_t doseBytes_ = 0;

  public:
    explicit StudyFiles(const fs::path& folder)
    {
      KraleDevServer::TagJsonWriter writer;
      writer.SetMaxStringLength(0);
      for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      {
        DcmFileFormat file;
        OFString modality;
        OFString uid;
        if (file.loadFile(entry.path().string().c_str()).bad())
        {
          continue;
        }
        DcmDataset& dataset = *file.getDataset();
        dataset.findAndGetOFString(DCM_Modality, modality);
        dataset.findAndGetOFString(DCM_SOPInstanceUID, uid);
        Json::Value tags;
        writer.Write(tags, dataset);
        std::string json;
        Velkora::Toolbox::WriteFastJson(json, tags);
        const std::string id = uid.c_str();
        answers_["/instances/" + id + "/tags"] = json;
        answers_["/tools/lookup " + id] =
            "[{\"Type\":\"Instance\",\"Path\":\"/instances/" + id + "\",\"ID\":\"" + id + "\"}]";
        if (modality == "RTSTRUCT")
        {
          structuresId_ = id;
          answers_["/instances/" + id + "/tags?ignore-length=3006-0050"] = json;
        }
        else if (modality == "RTDOSE")
        {
          doseId_ = id;
          OFString offsets;
          dataset.findAndGetOFStringArray(DCM_GridFrameOffsetVector, offsets);
          answers_["/instances/" + id + "/content/3004,000c"] = offsets.c_str();
          answers_["/instances/" + id + "/metadata/TransferSyntax"] = "1.2.840.10008.1.2";
          DcmElement* pixels = nullptr;
          Uint8* bytes = nullptr;
          if (dataset.findAndGetElement(DCM_PixelData, pixels).good() &&
              pixels->getUint8Array(bytes).good())
          {
            doseBytes_ = pixels->getLength();
            answers_["/instances/" + id + "/content/7fe0,0010/0"] =
                std::string(reinterpret_cast<const char*>(bytes), doseBytes_);
          }
        }
      }
    }

    bool IsComplete() const { return !doseId_.empty() && !structuresId_.empty(); }

    const std::string& GetDoseId() const { return doseId_; }

    const std::string& GetStructuresId() const { return structuresId_; }

    size_t GetDoseBytes() const { return doseBytes_; }

    void AnswerEveryRequest(FakeOracle& oracle) const
    {
      while (oracle.GetRunningCount() > 0)
      {
        const auto& command = dynamic_cast<const VelkoraRestApiCommand&>(oracle.GetRunning(0));
        const std::string key = command.GetMethod() == Velkora::HttpMethod_Post
                                    ? command.GetUri() + " " + command.GetBody()
                                    : command.GetUri();
        const auto found = answers_.find(key);
        oracle.Succeed(0, found == answers_.end() ? "" : found->second);
      }
    }
  };

  fs::path GetThoraxFolder()
  {
    const char* overridden = std::getenv("KRALE_TESTDATA_RT");
    return (overridden != nullptr ? fs::path(overridden) : fs::path(KRALE_TESTDATA_RT)) /
           "thorax-clinical";
  }

  void DvhOfTheThorax(benchmark::State& state)
  {
    Velkora::Logging::Initialize();
    Velkora::Logging::EnableInfoLevel(false);
    const StudyFiles files(GetThoraxFolder());
    if (!files.IsComplete())
    {
      state.SkipWithError("the clinical thorax of the shared test data is missing");
      return;
    }
    TestLoadersContext context;
    auto volume = std::make_shared<DicomVolumeImage>();
    auto doseLoader = VelkoraMultiframeVolumeLoader::CreateLoader(context, volume, 0.0005f);
    doseLoader->LoadInstance(files.GetDoseId());
    auto structuresLoader = DicomStructureSetLoader::Create(context);
    structuresLoader->LoadInstance(files.GetStructuresId(), {"*"});
    files.AnswerEveryRequest(context.GetOracle());
    if (!doseLoader->IsPixelDataLoaded() || !structuresLoader->AreStructuresReady())
    {
      state.SkipWithError("the loaders did not read the thorax");
      return;
    }

    double longest = 0;
    double construction = 0;
    size_t count = 0;
    RunAgainstMemcpy(
        state, files.GetDoseBytes(),
        [&]
        {
          auto start = std::chrono::steady_clock::now();
          DoseVolumeHistograms histograms(structuresLoader->GetContent(),
                                          std::make_shared<DoseGrid>(*volume));
          const auto built = std::chrono::steady_clock::now();
          construction = std::max(construction,
                                  std::chrono::duration<double, std::milli>(built - start).count());
          start = built;
          while (!histograms.IsDone())
          {
            histograms.Step();
            const auto now = std::chrono::steady_clock::now();
            longest =
                std::max(longest, std::chrono::duration<double, std::milli>(now - start).count());
            start = now;
          }
          count = histograms.GetCount();
          benchmark::DoNotOptimize(histograms.GetHistogram(0).GetVolume());
        });
    state.counters["structures"] = static_cast<double>(count);
    state.counters["longest_step_ms"] = longest;
    state.counters["start_ms"] = construction;
  }
} // namespace

BENCHMARK(DvhOfTheThorax)->Unit(benchmark::kMillisecond);
