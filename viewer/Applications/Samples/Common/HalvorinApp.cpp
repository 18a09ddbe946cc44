// The viewer's single application object.
#include "HalvorinApp.h"

#include "ExportGuard.h"
#include "HalvorinResources.h"
#include "HalvorinView.h"
#include "Loaders/VelkoraSeriesVolumeProgressiveLoader.h"
#include "Logging.h"
#include "VelkoraAssert.h"
#include "WebAssemblyLoadersContext.h"

#include <emscripten/html5.h>

#include <cstdio>

namespace VelkoraKrale
{
  namespace
  {
    // All the CT's traffic goes to the scheduler's high-priority queue.
    const int CT_PRIORITY = -100;

    // The share of the dose's voxels left out at each end of its colour range, so that a few
    // extreme voxels do not wash the rest out.
    const float DOSE_OUTLIERS_HALF_REJECTION_RATE = 0.0005f;
  } // namespace

  // The two volumes exist from the start, still empty; the context, the loaders and the views are
  // made only in Initialize(), once the arguments that they depend on have been stored.
  HalvorinApp::HalvorinApp()
      : ct_(std::make_shared<DicomVolumeImage>()), dose_(std::make_shared<DicomVolumeImage>()),
        fitPending_(true), fontsInstalled_(false), infoTicks_(0)
  {
  }

  HalvorinApp::~HalvorinApp() = default;

  // The object must be owned by a shared_ptr before Initialize() runs, because AddView() hands
  // shared_from_this() to each view.
  std::shared_ptr<HalvorinApp> HalvorinApp::Create()
  {
    return std::shared_ptr<HalvorinApp>(new HalvorinApp);
  }

  void HalvorinApp::SetArgument(const std::string& name, const std::string& value)
  {
    // A key that is set twice keeps its last value.
    arguments_[name] = value;
    LOG(TRACE) << "HalvorinApp::SetArgument(" << name << "): stored";
  }

  bool HalvorinApp::HasArgument(const std::string& name) const
  {
    return arguments_.find(name) != arguments_.end();
  }

  // An absent argument and an empty one both give an empty string; a caller that must tell them
  // apart asks HasArgument() as well.
  std::string HalvorinApp::GetArgumentValue(const std::string& name) const
  {
    std::map<std::string, std::string>::const_iterator found = arguments_.find(name);
    return found == arguments_.end() ? std::string() : found->second;
  }

  // Until the CT's geometry is known this returns a default-constructed one. The provider is set
  // in BuildLoaders(), so a call before Initialize() fails the assertion.
  VolumeImageGeometry HalvorinApp::GetMainGeometry() const
  {
    VELKORA_ASSERT(geometryProvider_.get() != 0L);
    if (geometryProvider_->HasGeometry())
    {
      return geometryProvider_->GetImageGeometry();
    }
    return VolumeImageGeometry();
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

  // Needs context_, and must run before LaunchLoading() and AddView(), which use the loaders.
  // Subscribing here, ahead of any request, means that no message can be missed.
  void HalvorinApp::BuildLoaders()
  {
    ctLoader_ = VelkoraSeriesVolumeProgressiveLoader::CreateLoader(*context_, ct_, true);
    ctLoader_->SetSeriesPriority(CT_PRIORITY);
    ctLoader_->SetSlicesPriority(CT_PRIORITY);
    // The views open at the middle slice: the first downloads are for the slice shown.
    ctLoader_->SetStartAtMiddle(true);
    // The same object as the CT loader, so the main geometry is the CT's and does not depend on
    // the dose or the structures.
    geometryProvider_ = ctLoader_;

    doseLoader_ = VelkoraMultiframeVolumeLoader::CreateLoader(*context_, dose_,
                                                              DOSE_OUTLIERS_HALF_REJECTION_RATE);

    Subscribe(*ctLoader_, &HalvorinApp::HandleGeometryReady);
    Subscribe(*ctLoader_, &HalvorinApp::HandleCTContentUpdated);
    Subscribe(*ctLoader_, &HalvorinApp::HandleCTReadyInHighQuality);
    Subscribe(*doseLoader_, &HalvorinApp::HandleDoseContentUpdated);

    structuresLoader_ = DicomStructureSetLoader::Create(*context_);
    Subscribe(*structuresLoader_, &HalvorinApp::HandleStructuresReady);
    Subscribe(*structuresLoader_, &HalvorinApp::HandleStructuresUpdated);
  }

  void HalvorinApp::AddView(const std::string& canvasId, ProjectionAxis projection)
  {
    // The views receive the loaders and the dose volume themselves, not copies of their data, so a
    // view built before any answer has arrived can still show what is loaded later.
    std::shared_ptr<HalvorinView> view =
        HalvorinView::Create(shared_from_this(), canvasId, projection);
    view->SubscribeToController();
    view->BuildLayers(ctLoader_, dose_, structuresLoader_);
    views_.push_back(view);
  }

  void HalvorinApp::RefreshAllViews()
  {
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      view->RequestRefresh();
    }
    UpdateInfoTexts();
  }

  namespace
  {
    // The states are tested in order: not requested, failed, no geometry yet, then the slice
    // counts. A failure therefore hides whatever had been loaded before it.
    std::string DescribeCt(const VelkoraSeriesVolumeProgressiveLoader& loader, bool requested)
    {
      if (!requested)
      {
        return "none";
      }
      if (loader.HasFailed())
      {
        return "failed, " + loader.GetFailure();
      }
      if (!loader.HasGeometry())
      {
        return "loading";
      }

      std::vector<unsigned int> counts;
      loader.GetSlicesCountByQuality(counts);
      const unsigned int total = loader.GetImageGeometry().GetDepth();
      std::string text;
      // Readiness alone does not suffice: the count of the best quality must also equal the depth,
      // otherwise the text keeps the tally by quality.
      if (loader.IsVolumeImageReadyInHighQuality() && counts.back() == total)
      {
        text = std::to_string(total) + " slices";
      }
      else
      {
        static const char* const QUALITIES[] = {"JPEG 50", "JPEG 90", "exact"};
        text = "loading " + std::to_string(total) + " slices:";
        // Runs from the best quality to the worst; the test decrements q, so index 0 is included
        // and the unsigned counter never wraps inside the body. With counts {3, 5, 12} and 60
        // slices the text is "loading 60 slices: 12 exact 5 JPEG 90 3 JPEG 50".
        for (size_t q = counts.size(); q-- > 0;)
        {
          // A loader that reports a single quality has no JPEG steps, so its only count is
          // labelled "exact" instead of taking the name at index 0.
          text += " " + std::to_string(counts[q]) + " " + QUALITIES[counts.size() == 1 ? 2 : q];
        }
      }
      // Added to the finished text as well as to the loading one.
      if (loader.GetFailedSlicesCount() > 0)
      {
        text += ", " + std::to_string(loader.GetFailedSlicesCount()) + " downloads failed";
      }
      return text;
    }

    std::string DescribeDose(const VelkoraMultiframeVolumeLoader& loader,
                             const DicomVolumeImage& dose, bool requested)
    {
      if (!requested)
      {
        return "none";
      }
      if (loader.HasFailed())
      {
        return "failed, " + loader.GetFailure();
      }
      // Both are needed: the maximum comes from the pixel data, its scaling and units from the
      // DICOM parameters.
      if (!loader.IsPixelDataLoaded() || !dose.HasDicomParameters())
      {
        return "loading";
      }
      const DicomInstanceParameters& parameters = dose.GetDicomParameters();
      char text[64];
      // The stored maximum times the grid scaling gives the dose: 30000 at a scaling of 0.002
      // reads "up to 60.0" and the units. This is the raw maximum, so it can lie above the top of
      // the colour range, which leaves the outliers out. Units too long for the buffer are cut,
      // not overrun.
      snprintf(text, sizeof(text), "up to %.1f %s",
               loader.GetDistributionRawMax() * parameters.GetDoseGridScaling(),
               parameters.GetDoseUnits().c_str());
      return text;
    }
    std::string DescribeStructures(const DicomStructureSetLoader& loader, bool requested)
    {
      if (!requested)
      {
        return "none";
      }
      if (loader.HasFailed())
      {
        return "failed, " + loader.GetFailure();
      }
      if (!loader.HasContent())
      {
        return "loading";
      }
      const std::string count = std::to_string(loader.GetContent().GetStructuresCount());
      // The structure count is known as soon as the content is there; placing them takes longer,
      // as it goes through the referenced slices, hence the progress figures.
      if (!loader.AreStructuresReady())
      {
        return count + " structures, placing on the CT (" +
               std::to_string(loader.GetCountProcessedInstances()) + " / " +
               std::to_string(loader.GetCountReferencedInstances()) + " slices)";
      }
      return count + " structures";
    }
  } // namespace

  void HalvorinApp::UpdateInfoTexts()
  {
    // BuildLoaders() creates the three loaders together, so testing one of them covers a call made
    // before it.
    if (ctLoader_ == nullptr)
    {
      return;
    }
    const std::string ct = DescribeCt(*ctLoader_, !GetArgumentValue("ctseries").empty());
    const std::string dose =
        DescribeDose(*doseLoader_, *dose_, !GetArgumentValue("rtdose").empty());
    const std::string structures =
        DescribeStructures(*structuresLoader_, !GetArgumentValue("rtstruct").empty());
    // The three loading texts are the same in every view and are built once; only the slice text
    // is asked of each view.
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      view->SetInfoText("Slice", view->DescribeCurrentSlice());
      view->SetInfoText("CT", ct);
      view->SetInfoText("Dose", dose);
      view->SetInfoText("Structures", structures);
    }
  }

  // A load that was not requested or that has failed counts as finished; otherwise the timer in
  // OnInfoTimer() would go on for ever.
  bool HalvorinApp::IsLoadingFinished() const
  {
    const bool ct = GetArgumentValue("ctseries").empty() || ctLoader_->HasFailed() ||
                    ctLoader_->IsVolumeImageReadyInHighQuality();
    const bool dose = GetArgumentValue("rtdose").empty() || doseLoader_->HasFailed() ||
                      doseLoader_->IsPixelDataLoaded();
    const bool structures = GetArgumentValue("rtstruct").empty() ||
                            structuresLoader_->HasFailed() ||
                            structuresLoader_->AreStructuresReady();
    return ct && dose && structures;
  }

  void HalvorinApp::OnInfoTimer(void* userData)
  {
    // The application lives as long as the page.
    HalvorinApp& that = *static_cast<HalvorinApp*>(userData);
    // The fonts wait for the first CT slice to be drawn, but not for ever (no CT, a failed or a
    // slow one).
    const unsigned int FONTS_AT_THE_LATEST = 4; // ticks, 2 s
    // The order of the tests matters: ticks are counted only while the first fit is pending. At
    // 500 ms a tick, the fourth one installs the fonts even if no slice has come. Later passes may
    // call InstallFonts() again, which then does nothing.
    if (!that.fitPending_ || ++that.infoTicks_ >= FONTS_AT_THE_LATEST ||
        that.GetArgumentValue("ctseries").empty() || that.ctLoader_->HasFailed())
    {
      // The browser calls this function directly, not through an exported function, so it needs
      // its own guard; a failure with the fonts still lets the texts below be updated.
      ExportGuard::Run([&that] { that.InstallFonts(); });
    }
    that.UpdateInfoTexts();
    if (!that.IsLoadingFinished())
    {
      // Each timeout fires once, so the polling stops by itself when this is not reached.
      emscripten_set_timeout(OnInfoTimer, 500, userData);
    }
  }

  void HalvorinApp::HandleGeometryReady(const DicomVolumeImage::GeometryReadyMessage&)
  {
    RefreshAllViews();
  }

  void HalvorinApp::HandleCTContentUpdated(const DicomVolumeImage::ContentUpdatedMessage&)
  {
    if (fitPending_)
    {
      // Once, at the first slice: the fit at start-up saw an empty scene.
      for (const std::shared_ptr<HalvorinView>& view : views_)
      {
        // This order is required: the planes feed the layers, and the fit measures the layers.
        view->LoadPlanes();
        view->RefreshLayers(); // the fit needs the CT's layer in the scene
        view->FitContent();
      }
      // Later slices only refresh the views, so a zoom or pan made by the user meanwhile is not
      // undone by another fit.
      fitPending_ = false;
      // Registered after the views' own frame requests, so it runs once they have painted.
      emscripten_request_animation_frame(OnFirstCtFrame, this);
    }
    RefreshAllViews();
  }

  void HalvorinApp::HandleStructuresReady(const DicomStructureSetLoader::StructuresReady&)
  {
    LOG(INFO) << "The structures are ready: "
              << (structuresLoader_->HasContent()
                      ? structuresLoader_->GetContent().GetStructuresCount()
                      : 0)
              << " structures";
    RefreshAllViews();
  }

  void HalvorinApp::HandleStructuresUpdated(const DicomStructureSetLoader::StructuresUpdated&)
  {
    RefreshAllViews();
  }

  void HalvorinApp::HandleCTReadyInHighQuality(
      const VelkoraSeriesVolumeProgressiveLoader::VolumeImageReadyInHighQuality&)
  {
    LOG(INFO) << "The CT is loaded in full quality: "
              << (ctLoader_->HasGeometry() ? ctLoader_->GetImageGeometry().GetDepth() : 0)
              << " slices";
  }

  void HalvorinApp::HandleDoseContentUpdated(const DicomVolumeImage::ContentUpdatedMessage&)
  {
    // This message can come before both parts are there; the range is then left as it was and only
    // the refresh below takes place.
    if (doseLoader_->IsPixelDataLoaded() && dose_->HasDicomParameters())
    {
      // One range for the whole dose, from its lowest value to its highest once the hottest few
      // voxels are left out: a colour then means the same dose in every slice and every view.
      const float scaling = static_cast<float>(dose_->GetDicomParameters().GetDoseGridScaling());
      // The range is passed on in dose units, not in stored values: a computed maximum of 25000 at
      // a scaling of 0.002 becomes 50.
      const float minValue = doseLoader_->GetDistributionRawMin() * scaling;
      const float maxValue = doseLoader_->GetComputedDistributionMax() * scaling;
      LOG(INFO) << "Dose colour range: " << minValue << " to " << maxValue << " "
                << dose_->GetDicomParameters().GetDoseUnits();
      for (const std::shared_ptr<HalvorinView>& view : views_)
      {
        view->SetDoseRange(minValue, maxValue);
      }
    }
    RefreshAllViews();
  }

  // Tests presence only: an argument given as empty counts, and means that this item is not to be
  // loaded.
  bool HalvorinApp::HasRequiredArguments() const
  {
    return HasArgument("ctseries") && HasArgument("rtdose") && HasArgument("rtstruct");
  }

  void HalvorinApp::LaunchLoading()
  {
    // Initialize() also calls this when an argument is absent, and it is this assertion that then
    // reports the failure.
    VELKORA_ASSERT(HasArgument("ctseries") && HasArgument("rtdose") && HasArgument("rtstruct"));

    LOG(INFO) << "About to load:";

    const std::string ct = GetArgumentValue("ctseries");
    if (ct.empty())
    {
      LOG(INFO) << "  CT       : <unspecified>";
    }
    else
    {
      LOG(INFO) << "  CT       : " << ct;
      ctLoader_->LoadSeries(ct);
    }

    const std::string dose = GetArgumentValue("rtdose");
    if (dose.empty())
    {
      LOG(INFO) << "  RTDOSE   : <unspecified>";
    }
    else
    {
      LOG(INFO) << "  RTDOSE   : " << dose;
      doseLoader_->LoadInstance(dose);
    }

    const std::string structures = GetArgumentValue("rtstruct");
    if (structures.empty())
    {
      LOG(INFO) << "  RTSTRUCT : : <unspecified>";
    }
    else
    {
      LOG(INFO) << "  RTSTRUCT : : " << structures;
      // Every structure visible from the start.
      structuresLoader_->LoadInstance(structures, std::vector<std::string>(1, "*"));
    }
  }

  // Meant to run once, after all the arguments: each call would add three more views and start
  // another timer.
  void HalvorinApp::Initialize()
  {
    LogArguments();

    context_ = std::make_shared<WebAssemblyLoadersContext>(1, 4, 1);
    // Without the "velkora" argument the REST root is relative, one level above the page.
    context_->SetRestRoot(HasArgument("velkora") ? GetArgumentValue("velkora") : "..");
    context_->SetDicomCacheBytes(128 * 1024 * 1024);

    BuildLoaders();
    // The requests leave before the canvases get their WebGL contexts and programs, which takes
    // about 200 ms; their answers come in later callbacks, once the views exist. Without an
    // identifier, loading fails once the views exist, as ever.
    const bool canLoad = HasRequiredArguments();
    if (canLoad)
    {
      LaunchLoading();
    }
    AddView("Halvorin_Axial", ProjectionAxis_Axial);
    AddView("Halvorin_Coronal", ProjectionAxis_Coronal);
    AddView("Halvorin_Sagittal", ProjectionAxis_Sagittal);
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      // A separate pass, after the three views have been added.
      view->SetUpCanvas();
    }

    if (!canLoad)
    {
      LaunchLoading();
    }

    // Shows the first states at once; the timer started next keeps them current for progress that
    // no message announces.
    UpdateInfoTexts();
    emscripten_set_timeout(OnInfoTimer, 500, this);
  }

  void HalvorinApp::InstallFonts()
  {
    if (fontsInstalled_)
    {
      return;
    }
    // Set before the work, so the timer and the first-frame path cannot both install the fonts,
    // and an exception below does not lead to a new attempt at each tick.
    fontsInstalled_ = true;
    std::string font;
    HalvorinResources::GetResource(font, HalvorinResources::FONT);
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      view->InstallFonts(font);
    }
  }

  EM_BOOL HalvorinApp::OnFirstCtFrame(double /* time */, void* userData)
  {
    // Not in this frame's callbacks: the browser shows the frame only once they have all run.
    emscripten_set_timeout(OnFontsTimeout, 0, userData);
    return false;
  }

  void HalvorinApp::OnFontsTimeout(void* userData)
  {
    // The application lives as long as the page.
    HalvorinApp& that = *static_cast<HalvorinApp*>(userData);
    // Like the timer, this is entered straight from the browser, so an exception has to be caught
    // and reported here.
    ExportGuard::Run([&that] { that.InstallFonts(); });
  }
} // namespace VelkoraKrale
