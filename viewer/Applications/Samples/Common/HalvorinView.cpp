/*
 * Holds the planes of one projection and the index of the current one, and hands that plane to the
 * CT, dose and structure layer sources. A wheel event moves the index and cuts at once, while
 * RequestRefresh() sets a flag that the before-paint callback turns into a single cut. The planes
 * come from the application's CT geometry when a cut finds the list empty. Overlay lines sit in a
 * map, and the text layer is rebuilt when a line changes or the controller reports a new scene
 * transform.
 */
#include "HalvorinView.h"

#include "HalvorinApp.h"
#include "HalvorinResources.h"
#include "Logging.h"
#include "Scene2D/Scene2D.h"
#include "Scene2D/TextSceneLayer.h"
#include "Volumes/DicomVolumeImageMPRSlicer.h"
#include "Volumes/GrayscaleStyleConfigurator.h"
#include "Volumes/LookupTableStyleConfigurator.h"

#include <algorithm>
#include <cstdio>

namespace VelkoraKrale
{
  HalvorinView::HalvorinView(const std::weak_ptr<HalvorinApp>& application,
                             const std::string& canvasId, ProjectionAxis projection)
      : application_(application), currentPlane_(0), projection_(projection),
        viewport_(WebGLViewport::Create(canvasId, true)), canvasId_(canvasId),
        refreshPending_(false)
  {
  }

  std::shared_ptr<HalvorinView> HalvorinView::Create(const std::weak_ptr<HalvorinApp>& application,
                                                     const std::string& canvasId,
                                                     ProjectionAxis projection)
  {
    std::shared_ptr<HalvorinView> view(new HalvorinView(application, canvasId, projection));
    // The callback holds a raw pointer to the view, so the destructor must unregister it under the
    // same selector.
    emscripten_set_wheel_callback(view->viewport_->GetCanvasCssSelector().c_str(), view.get(),
                                  false, OnWheel);
    // The view owns the viewport that keeps this callback: capturing a shared pointer would form a
    // cycle, and neither would be destroyed.
    std::weak_ptr<HalvorinView> weak = view;
    view->viewport_->SetBeforePaint(
        [weak]
        {
          std::shared_ptr<HalvorinView> that = weak.lock();
          if (that != nullptr && that->refreshPending_)
          {
            // Cleared before the cut, so that a request made during it survives for the next
            // paint.
            that->refreshPending_ = false;
            that->UpdateLayers();
          }
        });
    return view;
  }

  HalvorinView::~HalvorinView()
  {
    emscripten_set_wheel_callback(viewport_->GetCanvasCssSelector().c_str(), nullptr, false,
                                  nullptr);
  }

  void HalvorinView::SubscribeToController()
  {
    std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
    Subscribe(lock->GetControllerRef(), &HalvorinView::HandleTransformChange);
  }

  std::shared_ptr<VolumeSceneLayerSource>
  HalvorinView::CreateLayerSource(const std::shared_ptr<IVolumeSlicer>& slicer)
  {
    // An overlay already at depth 7 would put the next source at 8, over the text, so the layers
    // are built before any overlay text is set. The lock ends with the block, before the source is
    // constructed.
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
    if (application == nullptr)
    {
      return;
    }
    const VolumeImageGeometry geometry = application->GetMainGeometry();
    const unsigned int depth = geometry.GetSliceCount(projection_);
    // With 120 slices this is index 60, shown as 61 / 120; loading again drops the user's
    // position.
    currentPlane_ = depth / 2;
    planes_.clear();
    planes_.reserve(depth);
    for (unsigned int z = 0; z < depth; z++)
    {
      PlaneGeometry plane = geometry.GetSlicePlane(projection_, z);
      // The coronal and sagittal planes run down against the axial slices' normal, which points
      // to the feet in a series stored feet first: turned, their Y axis points to the feet
      // (patient -z), so that the head is at the top of the canvas whatever the patient position.
      if (projection_ != ProjectionAxis_Axial && plane.GetAxisY()[2] > 0)
      {
        // Only the Y axis is reversed, (0, 0, 1) becoming (0, 0, -1); the origin stays, so the
        // position shown in the overlay does not change.
        plane = PlaneGeometry(plane.GetOrigin(), plane.GetAxisX(), -plane.GetAxisY());
      }
      planes_.push_back(plane);
    }
  }

  void HalvorinView::RefreshLayers()
  {
    // This cut also answers a pending request, which would otherwise cut the same plane again at
    // the next paint.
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
    // Tried again at each update until the CT's geometry is known; until then index 0 fails the
    // test below and nothing is cut.
    if (planes_.empty())
    {
      LoadPlanes();
    }
    if (currentPlane_ < planes_.size())
    {
      const PlaneGeometry& plane = planes_[currentPlane_];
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
    // Called on the scene rather than the controller, so HandleTransformChange() does not run and
    // the overlay keeps its scene position until its next update.
    lock->GetControllerRef().GetScene().FitToCanvas(compositor.GetWidth(), compositor.GetHeight());
    lock->Invalidate();
  }

  void HalvorinView::Scroll(int step)
  {
    // Without planes `last` would be -1, and the clamp would turn it into a huge unsigned index.
    if (planes_.empty())
    {
      return;
    }
    // currentPlane_ is unsigned: clamp in signed arithmetic.
    const long last = static_cast<long>(planes_.size()) - 1;
    // With 120 planes, index 3 and step -10 give max(0, -7) = 0; index 115 and step 10 give
    // min(119, 125) = 119.
    const long target = std::min(last, std::max(0L, static_cast<long>(currentPlane_) + step));
    LOG(TRACE) << "HalvorinView::Scroll(" << step << ") --> slice is now = " << target;
    currentPlane_ = static_cast<unsigned int>(target);
    RefreshLayers();
    SetInfoText("Slice", DescribeCurrentSlice());
  }

  EM_BOOL HalvorinView::OnWheel(int /* eventType */, const EmscriptenWheelEvent* event,
                                void* userData)
  {
    HalvorinView& that = *static_cast<HalvorinView*>(userData);
    int step = 0;
    // Only the sign of deltaY counts, so an event moves one slice, or ten with Ctrl, however large
    // its delta; zero cuts the same slice again.
    if (event->deltaY < 0)
    {
      step = -1;
    }
    else if (event->deltaY > 0)
    {
      step = 1;
    }
    if (event->mouse.ctrlKey)
    {
      step *= 10;
    }
    // Exceptions are logged here instead of leaving the C callback for the browser's event code.
    try
    {
      that.Scroll(step);
    }
    catch (const Velkora::VelkoraException& e)
    {
      LOG(ERROR) << "HalvorinView::Scroll() failed: " << e.What();
    }
    catch (const std::exception& e)
    {
      LOG(ERROR) << "HalvorinView::Scroll() failed: " << e.what();
    }
    return true; // the page itself never scrolls
  }

  void HalvorinView::HandleTransformChange(const ViewportController::SceneTransformChanged&)
  {
    // The text is positioned in scene coordinates, so it must be placed again when the transform
    // changes to stay in the corner.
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
    // For an 800 by 600 canvas this is (-400, -300), which Apply() then turns into scene
    // coordinates in place.
    double x = -static_cast<double>(compositor.GetWidth()) / 2;
    double y = -static_cast<double>(compositor.GetHeight()) / 2;
    scene.GetCanvasToScene().Apply(x, y);
    layer->SetPosition(x, y);
    lock->Invalidate();
  }

  void HalvorinView::SetDoseRange(float minValue, float maxValue)
  {
    // Before BuildLayers() there is no dose source, and the range is dropped, not kept for later.
    if (doseLayerSource_ != nullptr)
    {
      dynamic_cast<LookupTableStyleConfigurator&>(doseLayerSource_->GetConfigurator())
          .SetRange(minValue, maxValue);
    }
  }

  void HalvorinView::SetInfoText(const std::string& key, const std::string& value)
  {
    // A new key starts with the empty text, so giving it an empty value redraws nothing; its line
    // appears at the next rebuild.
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
    if (currentPlane_ >= planes_.size())
    {
      return "";
    }
    // The patient axis each projection's slices move along.
    static const char* const AXES[] = {"z", "y", "x"};
    // Both tables are indexed by the projection's numeric value, so their entries must follow the
    // order of ProjectionAxis; z is component 2 of the origin.
    static const unsigned int COMPONENTS[] = {2, 1, 0};
    const double position = planes_[currentPlane_].GetOrigin()[COMPONENTS[projection_]];
    char text[96];
    snprintf(text, sizeof(text), "%u / %u (%s = %.1f mm)", currentPlane_ + 1,
             static_cast<unsigned int>(planes_.size()), AXES[projection_], position);
    return text;
  }
} // namespace VelkoraKrale
