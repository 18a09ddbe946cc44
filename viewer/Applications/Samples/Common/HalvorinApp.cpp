// The viewer's single application object.
#include "HalvorinApp.h"

#include "ApplicationModel/HalvorinResources.h"
#include "Core/VelkoraAssert.h"
#include "ExportGuard.h"
#include "HalvorinView.h"
#include "Logging/Logging.h"
#include "Platforms/WebAssembly/WebAssemblyLoadersContext.h"
#include "Volumes/VolumeMaximum.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

namespace VelkoraKrale
{
  namespace
  {
    // What the tab says after the patient.
    const char* const APPLICATION_TITLE = "Krale of Velkora Single Frame Viewer";

    // Each view's lines in the other views: the colours of its canvas's background, lightened.
    const uint8_t VIEW_COLOURS[3][3] = {{255, 80, 80}, {80, 220, 80}, {90, 150, 255}};
  } // namespace

  HalvorinApp::HalvorinApp()
      : fitPending_(true), fontsInstalled_(false), infoTicks_(0), crossReferencesVisible_(true),
        hasFocus_(false), userNavigated_(false), doseInBanner_(false)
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

    bannerLoader_ = PatientBannerLoader::Create(*context_);
    Subscribe(*bannerLoader_, &HalvorinApp::HandleBannerUpdated);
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
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      view->SetInfoText("Slice", view->DescribeCurrentSlice());
    }
    SetOverlayLine("CT", loaders_->DescribeCt());
    SetOverlayLine("Warning", loaders_->DescribeCtWarnings()); // no line when empty
    SetOverlayLine("Dose", loaders_->DescribeDose());
    SetOverlayLine("Structures", loaders_->DescribeStructures());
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
    const DicomVolumeImage& ct = *loaders_->GetCtVolume();
    if (ct.HasDicomParameters())
    {
      // The series' own window, or soft tissue for a CT without one.
      windowPresets_.Load(ct.GetDicomParameters());
      SetWindow(windowPresets_.GetDefault());
      bannerLoader_->ReadCt(ct.GetDicomParameters().GetTags());
    }
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      view->LoadPlanes();
    }
    ApplyFocus();
    RefreshAllViews();
  }

  void HalvorinApp::SetOverlayLine(const std::string& key, const std::string& value)
  {
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      view->SetInfoText(key, value);
    }
  }

  void HalvorinApp::SetWindow(const GrayscaleWindow& window)
  {
    window_ = window;
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      view->SetWindow(window);
    }
  }

  void HalvorinApp::ApplyFocus()
  {
    if (hasFocus_)
    {
      for (const std::shared_ptr<HalvorinView>& view : views_)
      {
        view->MoveToPoint(focus_);
      }
    }
    UpdateCrossReferences();
  }

  void HalvorinApp::NavigateTo(const Vector& point, const HalvorinView* from)
  {
    userNavigated_ = true;
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      if (view.get() != from)
      {
        view->MoveToPoint(point);
      }
    }
    UpdateCrossReferences();
  }

  void HalvorinApp::HandlePlaneChanged()
  {
    userNavigated_ = true;
    UpdateCrossReferences();
  }

  void HalvorinApp::UpdateCrossReferences()
  {
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      std::vector<HalvorinView::CrossReference> references;
      for (const std::shared_ptr<HalvorinView>& other : views_)
      {
        HalvorinView::CrossReference reference;
        if (other != view && other->GetCurrentPlaneGeometry(reference.plane))
        {
          const uint8_t* colour = VIEW_COLOURS[other->GetProjection() % 3];
          reference.red = colour[0];
          reference.green = colour[1];
          reference.blue = colour[2];
          references.push_back(reference);
        }
      }
      view->SetCrossReferences(references);
      view->RequestRefresh();
    }
  }

  HalvorinView& HalvorinApp::GetTargetView() const
  {
    for (const std::shared_ptr<HalvorinView>& view : views_)
    {
      if (view->IsHovered())
      {
        return *view;
      }
    }
    return *views_.front();
  }

  bool HalvorinApp::HandleKey(const std::string& key)
  {
    if (views_.empty())
    {
      return false;
    }
    GrayscaleWindow preset;
    if (key.size() == 1 && GrayscaleWindow::FromPresetKey(preset, key[0]))
    {
      SetWindow(preset);
    }
    else if (key == "0")
    {
      windowPresets_.Reset();
      SetWindow(windowPresets_.GetDefault());
    }
    else if (key == "w" || key == "W")
    {
      SetWindow(windowPresets_.Cycle());
    }
    else if (key == "c" || key == "C")
    {
      crossReferencesVisible_ = !crossReferencesVisible_;
      for (const std::shared_ptr<HalvorinView>& view : views_)
      {
        view->SetCrossReferencesVisible(crossReferencesVisible_);
      }
    }
    else if (key == "r" || key == "R")
    {
      GetTargetView().ResetZoomAndPan();
      windowPresets_.Reset();
      SetWindow(windowPresets_.GetDefault());
    }
    else if (key == "ArrowUp" || key == "ArrowDown" || key == "PageUp" || key == "PageDown")
    {
      const int step = (key == "PageUp" || key == "PageDown") ? 10 : 1;
      GetTargetView().Scroll((key == "ArrowUp" || key == "PageUp") ? -step : step);
    }
    else
    {
      return false;
    }
    return true;
  }

  EM_BOOL HalvorinApp::OnKeyDown(int /* eventType */, const EmscriptenKeyboardEvent* event,
                                 void* userData)
  {
    if (event->ctrlKey || event->altKey || event->metaKey)
    {
      return false; // the browser's shortcuts
    }
    // The application lives as long as the page.
    HalvorinApp& that = *static_cast<HalvorinApp*>(userData);
    try
    {
      return that.HandleKey(event->key);
    }
    catch (const Velkora::VelkoraException& e)
    {
      LOG(ERROR) << "HalvorinApp::OnKeyDown(" << event->key << ") failed: " << e.What();
    }
    catch (const std::exception& e)
    {
      LOG(ERROR) << "HalvorinApp::OnKeyDown(" << event->key << ") failed: " << e.what();
    }
    return true;
  }

  void HalvorinApp::HandleBannerUpdated(const PatientBannerLoader::BannerUpdated&)
  {
    ShowBanner();
  }

  void HalvorinApp::ShowBanner()
  {
    const PatientBanner& banner = bannerLoader_->GetBanner();
    std::string lines;
    for (const std::string& line : banner.GetLines())
    {
      lines += line + "\n";
    }
    const std::string title = banner.GetTitle(APPLICATION_TITLE);
    // Page text, so that the browser's fonts draw every script a name may be written in; over
    // the axial view's lower left corner, clear of its orientation letter and of the clicks, and
    // above the page's DVH button in that corner.
    // clang-format off
    EM_ASM({
      var banner = document.getElementById('Halvorin_Banner');
      if (!banner) {
        banner = document.createElement('div');
        banner.id = 'Halvorin_Banner';
        banner.setAttribute('role', 'banner');
        banner.style.cssText = 'position: absolute; left: 0; bottom: 40px; max-width: calc(25% - 24px);' +
          ' padding: 4px 8px; background: rgba(0, 0, 0, 0.6); color: #fff; font: 12px/1.35 sans-serif;' +
          ' white-space: pre-wrap; pointer-events: none; z-index: 1;';
        document.body.appendChild(banner);
      }
      banner.textContent = UTF8ToString($0).trim();
      document.title = UTF8ToString($1);
    }, lines.c_str(), title.c_str());
    // clang-format on
  }

  void HalvorinApp::HandleCTContentUpdated(const DicomVolumeImage::ContentUpdatedMessage&)
  {
    if (fitPending_)
    {
      // Once, at the first slice: the fit at start-up saw an empty scene.
      for (const std::shared_ptr<HalvorinView>& view : views_)
      {
        view->LoadPlanes();
      }
      // Through the dose's maximum if it came first.
      ApplyFocus();
      for (const std::shared_ptr<HalvorinView>& view : views_)
      {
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
    // Sent only once every slice has arrived with its exact pixels: the overlay says so at once.
    LOG(INFO) << "The CT is loaded in full quality: " << loader.GetSlicesCount() << " slices";
    UpdateInfoTexts();
    StartDvhOnceLoaded();
  }

  void HalvorinApp::HandleDoseContentUpdated(const DicomVolumeImage::ContentUpdatedMessage&)
  {
    // The dose's colour range came with its voxels, on the volume (the layers read it there).
    const DicomVolumeImage& dose = *loaders_->GetDoseVolume();
    if (!doseInBanner_ && dose.HasDicomParameters())
    {
      doseInBanner_ = true;
      bannerLoader_->ReadDose(dose.GetDicomParameters().GetTags());
    }
    // The views open through the dose's maximum, unless the user went elsewhere already.
    Vector maximum;
    if (!hasFocus_ && !userNavigated_ && loaders_->GetDoseLoader()->IsPixelDataLoaded() &&
        VolumeMaximum::Find(maximum, *loaders_->GetDoseVolume()))
    {
      LOG(INFO) << "The views go through the dose's maximum, at " << maximum << " mm";
      hasFocus_ = true;
      focus_ = maximum;
      ApplyFocus();
    }
    RefreshAllViews();
    StartDvhOnceLoaded();
  }

  void HalvorinApp::LaunchLoading()
  {
    VELKORA_ASSERT(HasArgument("ctseries"));
    loaders_->Launch(GetArgumentValue("ctseries"), GetArgumentValue("rtdose"),
                     GetArgumentValue("rtstruct"));
    // The structure set's label for the banner; the CT's and the dose's tags come with their
    // volumes.
    if (!GetArgumentValue("rtstruct").empty())
    {
      bannerLoader_->LoadStructureSetInstance(GetArgumentValue("rtstruct"));
    }
  }

  void HalvorinApp::Initialize()
  {
    arguments_.Log();

    context_ = std::make_shared<WebAssemblyLoadersContext>(1, 4, 1);
    context_->SetRestRoot(HasArgument("velkora") ? GetArgumentValue("velkora") : "..");
    context_->SetDicomCacheBytes(128 * 1024 * 1024);

    BuildLoaders();
    // The requests leave before the canvases get their WebGL contexts and programs, which takes
    // about 200 ms; their answers come in later callbacks, once the views exist. Without a CT
    // series, loading fails once the views exist, as ever.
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
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, OnKeyDown);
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
