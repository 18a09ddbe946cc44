// The viewer's single application object.
#include "HalvorinApp.h"

#include "ApplicationModel/HalvorinResources.h"
#include "Core/VelkoraAssert.h"
#include "ExportGuard.h"
#include "HalvorinView.h"
#include "Logging/Logging.h"
#include "Platforms/WebAssembly/WebAssemblyLoadersContext.h"

#include <emscripten/html5.h>

namespace VelkoraKrale
{
  HalvorinApp::HalvorinApp() : fitPending_(true), fontsInstalled_(false), infoTicks_(0) {}

  HalvorinApp::~HalvorinApp() = default;

  std::shared_ptr<HalvorinApp> HalvorinApp::Create()
  {
    return std::shared_ptr<HalvorinApp>(new HalvorinApp);
  }

  void HalvorinApp::SetArgument(const std::string& name, const std::string& value)
  {
    arguments_.Set(name, value);
    LOG(TRACE) << "HalvorinApp::SetArgument(" << name << "): stored";
  }

  bool HalvorinApp::HasArgument(const std::string& name) const
  {
    return arguments_.Has(name);
  }

  std::string HalvorinApp::GetArgumentValue(const std::string& name) const
  {
    return arguments_.GetValue(name);
  }

  VolumeImageGeometry HalvorinApp::GetMainGeometry() const
  {
    VELKORA_ASSERT(geometryProvider_.get() != 0L);
    if (geometryProvider_->HasGeometry())
    {
      return geometryProvider_->GetImageGeometry();
    }
    return VolumeImageGeometry();
  }

  void HalvorinApp::BuildLoaders()
  {
    loaders_ = std::make_unique<ViewerLoaders>(*context_);
    geometryProvider_ = loaders_->GetCtLoader();

    Subscribe(*loaders_->GetCtLoader(), &HalvorinApp::HandleGeometryReady);
    Subscribe(*loaders_->GetCtLoader(), &HalvorinApp::HandleCTContentUpdated);
    Subscribe(*loaders_->GetCtLoader(), &HalvorinApp::HandleCTReadyInHighQuality);
    Subscribe(*loaders_->GetDoseLoader(), &HalvorinApp::HandleDoseContentUpdated);
    Subscribe(*loaders_->GetStructuresLoader(), &HalvorinApp::HandleStructuresReady);
    Subscribe(*loaders_->GetStructuresLoader(), &HalvorinApp::HandleStructuresUpdated);
  }

  void HalvorinApp::AddView(const std::string& canvasId, ProjectionAxis projection)
  {
    std::shared_ptr<HalvorinView> view =
        HalvorinView::Create(shared_from_this(), canvasId, projection);
    view->SubscribeToController();
    view->BuildLayers(loaders_->GetCtLoader(), loaders_->GetDoseVolume(),
                      loaders_->GetStructuresLoader());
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

  void HalvorinApp::UpdateInfoTexts()
  {
    if (loaders_ == nullptr)
    {
      return;
    }
    const std::string ct = loaders_->DescribeCt();
    const std::string dose = loaders_->DescribeDose();
    const std::string structures = loaders_->DescribeStructures();
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      view->SetInfoText("Slice", view->DescribeCurrentSlice());
      view->SetInfoText("CT", ct);
      view->SetInfoText("Dose", dose);
      view->SetInfoText("Structures", structures);
    }
  }

  void HalvorinApp::OnInfoTimer(void* userData)
  {
    // The application lives as long as the page.
    HalvorinApp& that = *static_cast<HalvorinApp*>(userData);
    // The fonts wait for the first CT slice to be drawn, but not for ever (no CT, a failed or a
    // slow one).
    const unsigned int FONTS_AT_THE_LATEST = 4; // ticks, 2 s
    if (!that.fitPending_ || ++that.infoTicks_ >= FONTS_AT_THE_LATEST ||
        that.GetArgumentValue("ctseries").empty() || that.loaders_->HasCtFailed())
    {
      ExportGuard::Run([&that] { that.InstallFonts(); });
    }
    that.UpdateInfoTexts();
    that.StartDvhOnceLoaded();
    if (!that.loaders_->IsFinished())
    {
      emscripten_set_timeout(OnInfoTimer, 500, userData);
    }
  }

  void HalvorinApp::StartDvhOnceLoaded()
  {
    if (dvh_.IsStarted() || !loaders_->IsReadyForDoseVolumeHistograms())
    {
      return;
    }
    try
    {
      dvh_.Start(loaders_->GetStructuresLoader()->GetContent(), *loaders_->GetDoseVolume());
    }
    catch (const Velkora::VelkoraException& e)
    {
      // The views stay as they are; only the histograms are missing.
      LOG(ERROR) << "The dose-volume histograms cannot be computed: " << e.What();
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
        view->LoadPlanes();
        view->RefreshLayers(); // the fit needs the CT's layer in the scene
        view->FitContent();
      }
      fitPending_ = false;
      // Registered after the views' own frame requests, so it runs once they have painted.
      emscripten_request_animation_frame(OnFirstCtFrame, this);
    }
    RefreshAllViews();
  }

  void HalvorinApp::HandleStructuresReady(const DicomStructureSetLoader::StructuresReady&)
  {
    const DicomStructureSetLoader& loader = *loaders_->GetStructuresLoader();
    LOG(INFO) << "The structures are ready: "
              << (loader.HasContent() ? loader.GetContent().GetStructuresCount() : 0)
              << " structures";
    RefreshAllViews();
    StartDvhOnceLoaded();
  }

  void HalvorinApp::HandleStructuresUpdated(const DicomStructureSetLoader::StructuresUpdated&)
  {
    RefreshAllViews();
  }

  void HalvorinApp::HandleCTReadyInHighQuality(
      const VelkoraSeriesVolumeProgressiveLoader::VolumeImageReadyInHighQuality&)
  {
    const VelkoraSeriesVolumeProgressiveLoader& loader = *loaders_->GetCtLoader();
    LOG(INFO) << "The CT is loaded in full quality: "
              << (loader.HasGeometry() ? loader.GetImageGeometry().GetDepth() : 0) << " slices";
    StartDvhOnceLoaded();
  }

  void HalvorinApp::HandleDoseContentUpdated(const DicomVolumeImage::ContentUpdatedMessage&)
  {
    // The dose's colour range came with its voxels, on the volume (the layers read it there).
    RefreshAllViews();
    StartDvhOnceLoaded();
  }

  void HalvorinApp::LaunchLoading()
  {
    VELKORA_ASSERT(HasArgument("ctseries") && HasArgument("rtdose") && HasArgument("rtstruct"));
    loaders_->Launch(GetArgumentValue("ctseries"), GetArgumentValue("rtdose"),
                     GetArgumentValue("rtstruct"));
  }

  void HalvorinApp::Initialize()
  {
    arguments_.Log();

    context_ = std::make_shared<WebAssemblyLoadersContext>(1, 4, 1);
    context_->SetRestRoot(HasArgument("velkora") ? GetArgumentValue("velkora") : "..");
    context_->SetDicomCacheBytes(128 * 1024 * 1024);

    BuildLoaders();
    // The requests leave before the canvases get their WebGL contexts and programs, which takes
    // about 200 ms; their answers come in later callbacks, once the views exist. Without an
    // identifier, loading fails once the views exist, as ever.
    const bool canLoad = arguments_.HasRequired();
    if (canLoad)
    {
      LaunchLoading();
    }
    AddView("Halvorin_Axial", ProjectionAxis_Axial);
    AddView("Halvorin_Coronal", ProjectionAxis_Coronal);
    AddView("Halvorin_Sagittal", ProjectionAxis_Sagittal);
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      view->SetUpCanvas();
    }

    if (!canLoad)
    {
      LaunchLoading();
    }

    UpdateInfoTexts();
    emscripten_set_timeout(OnInfoTimer, 500, this);
  }

  void HalvorinApp::InstallFonts()
  {
    if (fontsInstalled_)
    {
      return;
    }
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
    ExportGuard::Run([&that] { that.InstallFonts(); });
  }
} // namespace VelkoraKrale
