// One canvas of the viewer.
#include "HalvorinView.h"

#include "Fonts/TextWrapper.h"

#include "ApplicationModel/HalvorinResources.h"
#include "Geometry/CrossReferenceLine.h"
#include "Geometry/OrientationLabels.h"
#include "HalvorinApp.h"
#include "Logging/Logging.h"
#include "Scene2D/FloatTextureSceneLayer.h"
#include "Scene2D/NullLayer.h"
#include "Scene2D/PolylineSceneLayer.h"
#include "Scene2D/Scene2D.h"
#include "Scene2D/TextSceneLayer.h"
#include "Scene2DViewport/LeftButtonInteractor.h"
#include "Scene2DViewport/PointerInput.h"
#include "Scene2DViewport/WindowingOrClickTracker.h"
#include "Volumes/DicomVolumeImageMPRSlicer.h"
#include "Volumes/GrayscaleStyleConfigurator.h"
#include "Volumes/LookupTableStyleConfigurator.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VelkoraKrale
{
  HalvorinView::HalvorinView(const std::weak_ptr<HalvorinApp>& application,
                             const std::string& canvasId, ProjectionAxis projection)
      : application_(application), planes_(projection),
        viewport_(WebGLViewport::Create(canvasId, true)), canvasId_(canvasId),
        refreshPending_(false), crossReferenceLayerDepth_(0), crossReferencesVisible_(true),
        sceneMovedByUser_(false), hovered_(false), fontsInstalled_(false)
  {
  }

  std::shared_ptr<HalvorinView> HalvorinView::Create(const std::weak_ptr<HalvorinApp>& application,
                                                     const std::string& canvasId,
                                                     ProjectionAxis projection)
  {
    std::shared_ptr<HalvorinView> view(new HalvorinView(application, canvasId, projection));
    emscripten_set_mouseenter_callback(view->viewport_->GetCanvasCssSelector().c_str(), view.get(),
                                       false, OnMouseEnterOrLeave);
    emscripten_set_mouseleave_callback(view->viewport_->GetCanvasCssSelector().c_str(), view.get(),
                                       false, OnMouseEnterOrLeave);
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
    view->viewport_->SetInteractor(new LeftButtonInteractor(
        [weak](std::weak_ptr<IViewport> viewport, const PointerInput& input, unsigned int width,
               unsigned int height) -> std::shared_ptr<IFlexiblePointerTracker>
        {
          std::shared_ptr<HalvorinView> that = weak.lock();
          return that == nullptr ? nullptr
                                 : that->CreateLeftButtonTracker(viewport, input, width, height);
        }));
    view->viewport_->SetAfterResize(
        [weak]
        {
          std::shared_ptr<HalvorinView> that = weak.lock();
          if (that != nullptr)
          {
            that->HandleResize();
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

  HalvorinView::~HalvorinView()
  {
    emscripten_set_mouseenter_callback(viewport_->GetCanvasCssSelector().c_str(), nullptr, false,
                                       nullptr);
    emscripten_set_mouseleave_callback(viewport_->GetCanvasCssSelector().c_str(), nullptr, false,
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
    colours->SetRangeSource(doseVolume);
    doseLayerSource_ = CreateLayerSource(std::make_shared<DicomVolumeImageMPRSlicer>(doseVolume));
    doseLayerSource_->SetConfigurator(colours.release());

    // The cross-reference lines go over the CT and the dose, under the structures' outlines.
    {
      std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
      Scene2D& scene = lock->GetControllerRef().GetScene();
      crossReferenceLayerDepth_ = scene.GetTopDepth() + 1;
      scene.SetLayer(crossReferenceLayerDepth_, new NullLayer);
    }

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

  unsigned int HalvorinView::ScaleToPixels(double cssPixels) const
  {
    return static_cast<unsigned int>(std::lround(cssPixels * viewport_->GetPixelRatio()));
  }

  void HalvorinView::InstallFonts(const std::string& font)
  {
    std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
    ICompositor& compositor = lock->GetCompositorRef();
    compositor.InstallFont(0, font, ScaleToPixels(32), Velkora::Encoding_Latin1);
    compositor.InstallFont(1, font, ScaleToPixels(24), Velkora::Encoding_Latin1);
    lock->Invalidate();
    lock.reset();
    fontsInstalled_ = true;
    UpdateTextOverlay();
  }

  void HalvorinView::HandleResize()
  {
    try
    {
      if (!sceneMovedByUser_)
      {
        std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
        ICompositor& compositor = lock->GetCompositorRef();
        lock->GetControllerRef().GetScene().FitToCanvas(compositor.GetWidth(),
                                                        compositor.GetHeight());
      }
      UpdateEdges();
    }
    catch (const Velkora::VelkoraException& e)
    {
      LOG(ERROR) << "HalvorinView::HandleResize() failed: " << e.What();
    }
  }

  void HalvorinView::ResetZoomAndPan()
  {
    sceneMovedByUser_ = false;
    FitContent();
  }

  void HalvorinView::UpdateEdges()
  {
    UpdateTextOverlay();
    UpdateOrientationLabels();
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
      ScaleStructureLines();
    }
    UpdateCrossReferenceLayer();
    UpdateOrientationLabels();
  }

  void HalvorinView::ScaleStructureLines()
  {
    if (structLayerSource_ == nullptr)
    {
      return;
    }
    std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
    Scene2D& scene = lock->GetControllerRef().GetScene();
    const int depth = structLayerSource_->GetLayerDepth();
    if (scene.HasLayer(depth) && scene.GetLayer(depth).GetLayerType() == ISceneLayer::Type_Polyline)
    {
      PolylineSceneLayer& lines = dynamic_cast<PolylineSceneLayer&>(scene.GetLayer(depth));
      // The loader draws its outlines 2 pixels wide.
      const double thickness = 2.0 * viewport_->GetPixelRatio();
      if (lines.GetThickness() != thickness)
      {
        lines.SetThickness(thickness);
      }
    }
  }

  void HalvorinView::SetCrossReferences(const std::vector<CrossReference>& references)
  {
    crossReferences_ = references;
  }

  void HalvorinView::SetCrossReferencesVisible(bool visible)
  {
    crossReferencesVisible_ = visible;
    RequestRefresh();
  }

  void HalvorinView::UpdateCrossReferenceLayer()
  {
    if (crossReferenceLayerDepth_ == 0)
    {
      return;
    }
    std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
    Scene2D& scene = lock->GetControllerRef().GetScene();
    // Across the CT's slice: the extent of its layer.
    BoundingBox2D extent;
    if (ctLayerSource_ != nullptr && scene.HasLayer(ctLayerSource_->GetLayerDepth()))
    {
      scene.GetLayer(ctLayerSource_->GetLayerDepth()).GetBounds(extent);
    }
    std::unique_ptr<PolylineSceneLayer> layer = std::make_unique<PolylineSceneLayer>();
    layer->SetThickness(viewport_->GetPixelRatio());
    if (crossReferencesVisible_ && planes_.HasCurrent())
    {
      const PlaneGeometry shown = PlaneGeometry::AnchorAtWorldOrigin(planes_.GetCurrent());
      for (const CrossReference& reference : crossReferences_)
      {
        CrossReferenceLine line;
        if (CrossReferenceLine::Compute(line, shown, reference.plane, extent))
        {
          layer->AppendChain(
              {ScenePoint(line.GetX1(), line.GetY1()), ScenePoint(line.GetX2(), line.GetY2())},
              false, reference.red, reference.green, reference.blue);
        }
      }
    }
    // The same lines as drawn: no new geometry for the renderer.
    std::vector<double> key = {layer->GetThickness()};
    for (size_t i = 0; i < layer->GetChainCount(); i++)
    {
      const PolylineSceneLayer::Chain& chain = layer->GetChain(i);
      for (const ScenePoint& point : chain.points)
      {
        key.push_back(point.GetX());
        key.push_back(point.GetY());
      }
      key.insert(key.end(), {static_cast<double>(chain.red), static_cast<double>(chain.green),
                             static_cast<double>(chain.blue)});
    }
    if (key != crossReferenceKey_ || !scene.HasLayer(crossReferenceLayerDepth_))
    {
      crossReferenceKey_ = key;
      scene.SetLayer(crossReferenceLayerDepth_, layer.release());
    }
  }

  void HalvorinView::UpdateOrientationLabels()
  {
    if (!planes_.HasCurrent())
    {
      return;
    }
    const OrientationLabels labels(planes_.GetCurrent());
    std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
    Scene2D& scene = lock->GetControllerRef().GetScene();
    const ICompositor& compositor = lock->GetCompositorRef();
    const double w = static_cast<double>(compositor.GetWidth()) / 2;
    const double h = static_cast<double>(compositor.GetHeight()) / 2;
    struct Edge
    {
      const std::string& text;
      double x, y;
      TextAnchor anchor;
    };
    const Edge edges[] = {{labels.GetLeft(), -w, 0, TextAnchor_CenterLeft},
                          {labels.GetRight(), w, 0, TextAnchor_CenterRight},
                          {labels.GetTop(), 0, -h, TextAnchor_TopCenter},
                          {labels.GetBottom(), 0, h, TextAnchor_BottomCenter}};
    for (int i = 0; i < 4; i++)
    {
      const int depth = orientationLayerDepth_ + i;
      TextSceneLayer* layer;
      if (scene.HasLayer(depth))
      {
        layer = &dynamic_cast<TextSceneLayer&>(scene.GetLayer(depth));
      }
      else
      {
        layer = new TextSceneLayer;
        layer->SetColor(0, 255, 0);
        layer->SetFontIndex(1);
        scene.SetLayer(depth, layer);
      }
      layer->SetText(edges[i].text);
      layer->SetAnchor(edges[i].anchor);
      layer->SetBorder(ScaleToPixels(6));
      double x = edges[i].x, y = edges[i].y;
      scene.GetCanvasToScene().Apply(x, y);
      layer->SetPosition(x, y);
    }
  }

  bool HalvorinView::GetCurrentPlaneGeometry(PlaneGeometry& plane) const
  {
    if (!planes_.HasCurrent())
    {
      return false;
    }
    plane = planes_.GetCurrent();
    return true;
  }

  bool HalvorinView::MoveToPoint(const Vector& point)
  {
    if (planes_.IsEmpty())
    {
      return false;
    }
    const unsigned int nearest = planes_.FindNearestIndex(point);
    if (nearest == planes_.GetCurrentIndex())
    {
      return false;
    }
    planes_.SetCurrentIndex(nearest);
    RequestRefresh();
    SetInfoText("Slice", DescribeCurrentSlice());
    return true;
  }

  bool HalvorinView::CanvasToPatient(Vector& point, const ScenePoint& canvasPoint) const
  {
    if (!planes_.HasCurrent())
    {
      return false;
    }
    double x = canvasPoint.GetX(), y = canvasPoint.GetY();
    {
      std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
      lock->GetControllerRef().GetCanvasToScene().Apply(x, y);
    }
    point = PlaneGeometry::AnchorAtWorldOrigin(planes_.GetCurrent()).MapToWorld(x, y);
    return true;
  }

  std::shared_ptr<IFlexiblePointerTracker>
  HalvorinView::CreateLeftButtonTracker(std::weak_ptr<IViewport> viewport,
                                        const PointerInput& input, unsigned int canvasWidth,
                                        unsigned int canvasHeight)
  {
    std::shared_ptr<HalvorinApp> application = application_.lock();
    if (application == nullptr)
    {
      return nullptr;
    }

    // As much of the slice's value range per pixel as lets a drag across the canvas span it.
    float minValue = -1024, maxValue = 3071;
    {
      std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
      Scene2D& scene = lock->GetControllerRef().GetScene();
      if (ctLayerSource_ != nullptr && scene.HasLayer(ctLayerSource_->GetLayerDepth()) &&
          scene.GetLayer(ctLayerSource_->GetLayerDepth()).GetLayerType() ==
              ISceneLayer::Type_FloatTexture)
      {
        dynamic_cast<FloatTextureSceneLayer&>(scene.GetLayer(ctLayerSource_->GetLayerDepth()))
            .GetValueRange(minValue, maxValue);
      }
    }
    const double size = std::max(4u, std::min(canvasWidth, canvasHeight)) - 1;
    const double valuesPerPixel = std::max(1.0f, maxValue - minValue) / size;

    std::weak_ptr<HalvorinApp> weakApplication = application_;
    std::weak_ptr<HalvorinView> weakView = shared_from_this();
    return std::make_shared<WindowingOrClickTracker>(
        viewport, input, application->GetWindow(), valuesPerPixel, ScaleToPixels(3),
        [weakApplication](const GrayscaleWindow& window)
        {
          std::shared_ptr<HalvorinApp> that = weakApplication.lock();
          if (that != nullptr)
          {
            that->SetWindow(window);
          }
        },
        [weakApplication, weakView](const ScenePoint& canvasPoint)
        {
          std::shared_ptr<HalvorinApp> that = weakApplication.lock();
          std::shared_ptr<HalvorinView> view = weakView.lock();
          if (that != nullptr && view != nullptr)
          {
            Vector point;
            if (view->CanvasToPatient(point, canvasPoint))
            {
              that->NavigateTo(point, view.get());
            }
          }
        });
  }

  void HalvorinView::FitContent()
  {
    {
      std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
      ICompositor& compositor = lock->GetCompositorRef();
      lock->GetControllerRef().GetScene().FitToCanvas(compositor.GetWidth(),
                                                      compositor.GetHeight());
      lock->Invalidate();
    }
    // The overlay and the letters sit at the canvas's edges, in scene coordinates: they move with
    // the fit, which sends no SceneTransformChanged.
    UpdateEdges();
  }

  void HalvorinView::Scroll(int step)
  {
    if (planes_.IsEmpty())
    {
      return;
    }
    const unsigned int target = planes_.GetIndexAfter(step);
    LOG(TRACE) << "HalvorinView::Scroll(" << step << ") --> slice is now = " << target;
    const bool moved = target != planes_.GetCurrentIndex();
    planes_.SetCurrentIndex(target);
    RefreshLayers();
    SetInfoText("Slice", DescribeCurrentSlice());
    std::shared_ptr<HalvorinApp> application = application_.lock();
    if (moved && application != nullptr)
    {
      application->HandlePlaneChanged();
    }
  }

  EM_BOOL HalvorinView::OnMouseEnterOrLeave(int eventType, const EmscriptenMouseEvent*,
                                            void* userData)
  {
    static_cast<HalvorinView*>(userData)->hovered_ = (eventType == EMSCRIPTEN_EVENT_MOUSEENTER);
    return false;
  }

  void HalvorinView::HandleTransformChange(const ViewportController::SceneTransformChanged&)
  {
    {
      // Moved by a drag (pan, zoom) rather than by a fit.
      std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
      if (lock->GetControllerRef().HasActiveTracker())
      {
        sceneMovedByUser_ = true;
      }
    }
    UpdateEdges();
  }

  std::string HalvorinView::GetOverlayText() const
  {
    std::string text;
    for (const auto& info : infoTexts_)
    {
      text += info.first + " : " + info.second + "\n";
    }
    return text;
  }

  void HalvorinView::UpdateTextOverlay()
  {
    const std::string text = GetOverlayText();
    // What the view shows, for screen readers and tests: the overlay's lines.
    // clang-format off
    EM_ASM({
      var element = document.getElementById(UTF8ToString($0));
      if (element) {
        element.setAttribute('aria-label', UTF8ToString($1).trim().split('\n').join('; '));
      }
    }, canvasId_.c_str(), text.c_str());
    // clang-format on

    // Without its font, a text layer would only be refused at every frame.
    if (!fontsInstalled_)
    {
      return;
    }

    std::unique_ptr<IViewport::ILock> lock = viewport_->OpenLock();
    Scene2D& scene = lock->GetControllerRef().GetScene();
    const ICompositor& compositor = lock->GetCompositorRef();
    const unsigned int OVERLAY_FONT = 1;
    const unsigned int border = ScaleToPixels(20);
    // The reason for a failure usually comes last on its line: it must not be cut at the edge.
    const unsigned int width = compositor.GetWidth();
    const std::string wrapped =
        TextWrapper::Wrap(text, width > 2 * border ? width - 2 * border : 1,
                          [&compositor](const std::string& piece)
                          { return compositor.MeasureText(OVERLAY_FONT, piece).GetWidth(); });
    TextSceneLayer* layer;
    if (scene.HasLayer(infoTextLayerDepth_))
    {
      layer = &dynamic_cast<TextSceneLayer&>(scene.GetLayer(infoTextLayerDepth_));
    }
    else
    {
      layer = new TextSceneLayer;
      layer->SetColor(0, 255, 0);
      layer->SetFontIndex(OVERLAY_FONT);
      layer->SetAnchor(TextAnchor_TopLeft);
      scene.SetLayer(infoTextLayerDepth_, layer);
    }
    layer->SetBorder(border);
    layer->SetText(wrapped);

    // The canvas's top-left corner, in canvas coordinates centred on the canvas.
    double x = -static_cast<double>(compositor.GetWidth()) / 2;
    double y = -static_cast<double>(compositor.GetHeight()) / 2;
    scene.GetCanvasToScene().Apply(x, y);
    layer->SetPosition(x, y);
    lock->Invalidate();
  }

  void HalvorinView::SetInfoText(const std::string& key, const std::string& value)
  {
    std::map<std::string, std::string>::iterator found = infoTexts_.find(key);
    if (value.empty())
    {
      if (found != infoTexts_.end())
      {
        infoTexts_.erase(found);
        UpdateTextOverlay();
      }
      return;
    }
    if (found == infoTexts_.end() || found->second != value)
    {
      infoTexts_[key] = value;
      // What the user reads in the overlay, for those who follow the viewer in its log.
      LOG(TRACE) << "Overlay of " << canvasId_ << ": " << key << " : " << value;
      UpdateTextOverlay();
    }
  }

  void HalvorinView::SetWindow(const GrayscaleWindow& window)
  {
    if (ctLayerSource_ != nullptr)
    {
      dynamic_cast<GrayscaleStyleConfigurator&>(ctLayerSource_->GetConfigurator())
          .SetCustomWindowing(static_cast<float>(window.GetCentre()),
                              static_cast<float>(window.GetWidth()));
    }
    SetInfoText("Window", window.Format());
    RequestRefresh();
  }

  std::string HalvorinView::DescribeCurrentSlice() const
  {
    return planes_.DescribeCurrent();
  }
} // namespace VelkoraKrale
