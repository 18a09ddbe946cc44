// One canvas of the viewer.
#include "HalvorinView.h"

#include "ApplicationModel/HalvorinResources.h"
#include "HalvorinApp.h"
#include "Logging/Logging.h"
#include "Scene2D/Scene2D.h"
#include "Scene2D/TextSceneLayer.h"
#include "Volumes/DicomVolumeImageMPRSlicer.h"
#include "Volumes/GrayscaleStyleConfigurator.h"
#include "Volumes/LookupTableStyleConfigurator.h"

namespace VelkoraKrale
{
  HalvorinView::HalvorinView(const std::weak_ptr<HalvorinApp>& application,
                             const std::string& canvasId, ProjectionAxis projection)
      : application_(application), planes_(projection),
        viewport_(WebGLViewport::Create(canvasId, true)), canvasId_(canvasId),
        refreshPending_(false)
  {
  }

  std::shared_ptr<HalvorinView> HalvorinView::Create(const std::weak_ptr<HalvorinApp>& application,
                                                     const std::string& canvasId,
                                                     ProjectionAxis projection)
  {
    std::shared_ptr<HalvorinView> view(new HalvorinView(application, canvasId, projection));
    std::weak_ptr<HalvorinView> weak = view;
    view->viewport_->SetWheelHandler(
        [weak](int step)
        {
          std::shared_ptr<HalvorinView> that = weak.lock();
          if (that != nullptr)
          {
            that->Scroll(step);
          }
        });
    view->viewport_->SetBeforePaint(
        [weak]
        {
          std::shared_ptr<HalvorinView> that = weak.lock();
          if (that != nullptr && that->refreshPending_)
          {
            that->refreshPending_ = false;
            that->UpdateLayers();
          }
        });
    return view;
  }

  HalvorinView::~HalvorinView() = default;

  void HalvorinView::SubscribeToController()
  {
    std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
    Subscribe(lock->GetControllerRef(), &HalvorinView::HandleTransformChange);
  }

  std::shared_ptr<VolumeSceneLayerSource>
  HalvorinView::CreateLayerSource(const std::shared_ptr<IVolumeSlicer>& slicer)
  {
    int depth;
    {
      std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
      depth = lock->GetControllerRef().GetScene().GetTopDepth() + 1;
    }
    return std::make_shared<VolumeSceneLayerSource>(viewport_, depth, slicer);
  }

  void HalvorinView::BuildLayers(const std::shared_ptr<IVolumeSlicer>& ctSlicer,
                                 const std::shared_ptr<DicomVolumeImage>& doseVolume,
                                 const std::shared_ptr<IVolumeSlicer>& structureSlicer)
  {
    auto grayscale = std::make_unique<GrayscaleStyleConfigurator>();
    grayscale->SetLinearInterpolation(true);
    ctLayerSource_ = CreateLayerSource(ctSlicer);
    ctLayerSource_->SetConfigurator(grayscale.release());

    auto colours = std::make_unique<LookupTableStyleConfigurator>();
    std::string colourMap;
    HalvorinResources::GetResource(colourMap, HalvorinResources::COLOUR_MAP);
    colours->SetLookupTable(colourMap);
    colours->SetRangeSource(doseVolume);
    doseLayerSource_ = CreateLayerSource(std::make_shared<DicomVolumeImageMPRSlicer>(doseVolume));
    doseLayerSource_->SetConfigurator(colours.release());

    if (structureSlicer != nullptr)
    {
      structLayerSource_ = CreateLayerSource(structureSlicer);
    }
  }

  void HalvorinView::SetUpCanvas()
  {
    std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
    lock->RefreshCanvasSize();
    ICompositor& compositor = lock->GetCompositorRef();
    lock->GetControllerRef().FitToCanvas(compositor.GetWidth(), compositor.GetHeight());
  }

  void HalvorinView::InstallFonts(const std::string& font)
  {
    std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
    ICompositor& compositor = lock->GetCompositorRef();
    compositor.InstallFont(0, font, 32, Velkora::Encoding_Latin1);
    compositor.InstallFont(1, font, 24, Velkora::Encoding_Latin1);
    lock->Invalidate();
  }

  void HalvorinView::LoadPlanes()
  {
    std::shared_ptr<HalvorinApp> application = application_.lock();
    if (application != nullptr)
    {
      planes_.Load(application->GetMainGeometry());
    }
  }

  void HalvorinView::RefreshLayers()
  {
    refreshPending_ = false;
    UpdateLayers();
    viewport_->Invalidate();
  }

  void HalvorinView::RequestRefresh()
  {
    refreshPending_ = true;
    viewport_->Invalidate();
  }

  void HalvorinView::UpdateLayers()
  {
    if (planes_.IsEmpty())
    {
      LoadPlanes();
    }
    if (planes_.HasCurrent())
    {
      const PlaneGeometry& plane = planes_.GetCurrent();
      for (const auto& source : {ctLayerSource_, doseLayerSource_, structLayerSource_})
      {
        if (source != nullptr)
        {
          source->Update(plane);
        }
      }
    }
  }

  void HalvorinView::FitContent()
  {
    std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
    ICompositor& compositor = lock->GetCompositorRef();
    lock->GetControllerRef().GetScene().FitToCanvas(compositor.GetWidth(), compositor.GetHeight());
    lock->Invalidate();
  }

  void HalvorinView::Scroll(int step)
  {
    if (planes_.IsEmpty())
    {
      return;
    }
    const unsigned int target = planes_.GetIndexAfter(step);
    LOG(TRACE) << "HalvorinView::Scroll(" << step << ") --> slice is now = " << target;
    planes_.SetCurrentIndex(target);
    RefreshLayers();
    SetInfoText("Slice", DescribeCurrentSlice());
  }

  void HalvorinView::HandleTransformChange(const ViewportController::SceneTransformChanged&)
  {
    UpdateTextOverlay();
  }

  void HalvorinView::UpdateTextOverlay()
  {
    std::string text;
    for (const auto& info : infoTexts_)
    {
      text += info.first + " : " + info.second + "\n";
    }

    std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
    Scene2D& scene = lock->GetControllerRef().GetScene();
    TextSceneLayer* layer;
    if (scene.HasLayer(infoTextLayerDepth_))
    {
      layer = &dynamic_cast<TextSceneLayer&>(scene.GetLayer(infoTextLayerDepth_));
    }
    else
    {
      layer = new TextSceneLayer;
      layer->SetColor(0, 255, 0);
      layer->SetFontIndex(1);
      layer->SetBorder(20);
      layer->SetAnchor(TextAnchor_TopLeft);
      scene.SetLayer(infoTextLayerDepth_, layer);
    }
    layer->SetText(text);

    // The canvas's top-left corner, in canvas coordinates centred on the canvas.
    const ICompositor& compositor = lock->GetCompositorRef();
    double x = -static_cast<double>(compositor.GetWidth()) / 2;
    double y = -static_cast<double>(compositor.GetHeight()) / 2;
    scene.GetCanvasToScene().Apply(x, y);
    layer->SetPosition(x, y);
    lock->Invalidate();
  }

  void HalvorinView::SetInfoText(const std::string& key, const std::string& value)
  {
    std::string& current = infoTexts_[key];
    if (current != value)
    {
      current = value;
      // What the user reads in the overlay, for those who follow the viewer in its log.
      LOG(TRACE) << "Overlay of " << canvasId_ << ": " << key << " : " << value;
      UpdateTextOverlay();
    }
  }

  std::string HalvorinView::DescribeCurrentSlice() const
  {
    return planes_.DescribeCurrent();
  }
} // namespace VelkoraKrale
