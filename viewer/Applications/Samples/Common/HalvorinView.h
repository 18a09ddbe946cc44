// One canvas of the viewer: the CT, the dose and the structures cut by one plane of one
// projection, where the other views' planes cross it, the wheel that moves that plane through the
// CT's slices, the left button that windows the CT or moves the other planes, the text overlay
// (also the canvas's aria-label) and the orientation letters at its edges.
#pragma once

#include "ApplicationModel/SlicePlanes.h"
#include "Geometry/ProjectionAxis.h"
#include "Messages/ObserverBase.h"
#include "Platforms/WebAssembly/WebGLViewport.h"
#include "Scene2DViewport/IFlexiblePointerTracker.h"
#include "Scene2DViewport/ViewportController.h"
#include "Scene2DViewport/VolumeSceneLayerSource.h"
#include "Volumes/GrayscaleWindow.h"

#include <emscripten/html5.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VelkoraKrale
{
  class DicomVolumeImage;
  class HalvorinApp;
  class IVolumeSlicer;

  class HalvorinView : public ObserverBase<HalvorinView>
  {
  public:
    // Another view's cutting plane, drawn across this one in that view's colour.
    struct CrossReference
    {
      PlaneGeometry plane;
      uint8_t red, green, blue;
    };

  private:
    std::weak_ptr<HalvorinApp> application_;
    std::shared_ptr<VolumeSceneLayerSource> ctLayerSource_;
    std::shared_ptr<VolumeSceneLayerSource> doseLayerSource_;
    std::shared_ptr<VolumeSceneLayerSource> structLayerSource_;
    SlicePlanes planes_;
    std::map<std::string, std::string> infoTexts_;
    const int infoTextLayerDepth_ = 7;
    // The orientation letters: left, right, top and bottom edges.
    const int orientationLayerDepth_ = 8;
    std::shared_ptr<WebGLViewport> viewport_;
    std::string canvasId_;
    bool refreshPending_;
    int crossReferenceLayerDepth_;
    std::vector<CrossReference> crossReferences_;
    bool crossReferencesVisible_;
    // The user zoomed or panned: a resize then keeps the view as it is instead of refitting.
    bool sceneMovedByUser_;
    bool hovered_;
    // What the cross-reference layer holds (thickness, points and colours), to keep it when the
    // lines stay.
    std::vector<double> crossReferenceKey_;
    bool fontsInstalled_;

    HalvorinView(const std::weak_ptr<HalvorinApp>& application, const std::string& canvasId,
                 ProjectionAxis projection);

    std::shared_ptr<VolumeSceneLayerSource>
    CreateLayerSource(const std::shared_ptr<IVolumeSlicer>& slicer);

    static EM_BOOL OnMouseEnterOrLeave(int eventType, const EmscriptenMouseEvent* event,
                                       void* userData);

    // The left button's gesture: a drag windows the CT of every view, a click moves the other
    // views' planes through the clicked point.
    std::shared_ptr<IFlexiblePointerTracker>
    CreateLeftButtonTracker(std::weak_ptr<IViewport> viewport, const PointerInput& input,
                            unsigned int canvasWidth, unsigned int canvasHeight);

    // Sizes by the screen's pixel ratio: text and lines keep their size on a high-density screen.
    unsigned int ScaleToPixels(double cssPixels) const;

    void HandleResize();

    // The lines where the other views' planes cross this one, under the structures.
    void UpdateCrossReferenceLayer();

    // The letters at the canvas's edges, from the current plane's axes.
    void UpdateOrientationLabels();

    // The overlay and the letters back at their edges, after the scene moved or the canvas
    // changed size.
    void UpdateEdges();

    // Structure outlines at the same width on the screen whatever its pixel ratio.
    void ScaleStructureLines();

    void HandleTransformChange(const ViewportController::SceneTransformChanged& message);

    // Cuts every layer at the current plane.
    void UpdateLayers();

    // The overlay's text layer, kept at the canvas's top-left corner, its lines wrapped inside
    // the canvas; only once the fonts are installed (the text waits for them).
    void UpdateTextOverlay();

  public:
    static std::shared_ptr<HalvorinView> Create(const std::weak_ptr<HalvorinApp>& application,
                                                const std::string& canvasId,
                                                ProjectionAxis projection);

    ~HalvorinView() override;

    ProjectionAxis GetProjection() const { return planes_.GetProjection(); }

    void SubscribeToController();

    // The CT at depth 1, the dose at depth 2 (coloured over the dose volume's display range once
    // it has one), the structures (when given) at depth 3.
    void BuildLayers(const std::shared_ptr<IVolumeSlicer>& ctSlicer,
                     const std::shared_ptr<DicomVolumeImage>& doseVolume,
                     const std::shared_ptr<IVolumeSlicer>& structureSlicer);

    // Canvas size, first fit.
    void SetUpCanvas();

    // The overlay's fonts: `font` (TrueType) at 32 and 24 pixels, in Latin-1.
    void InstallFonts(const std::string& font);

    // One plane per CT slice of this projection; the middle one becomes current.
    void LoadPlanes();

    // Cuts the layers again at the current plane and repaints.
    void RefreshLayers();

    // The same on the next animation frame, once however often it is asked before: slices, dose
    // and structures arrive many to a frame, and each cut of the coronal and sagittal planes
    // goes through the whole volume and every contour.
    void RequestRefresh();

    // Fits the scene to the canvas without a SceneTransformChanged message (the overlay and the
    // letters follow).
    void FitContent();

    // Moves `step` slices (clamped to the volume) and refreshes.
    void Scroll(int step);

    unsigned int GetCurrentPlane() const { return planes_.GetCurrentIndex(); }

    size_t GetPlanesCount() const { return planes_.GetCount(); }

    // Shown in the overlay as "key : value" lines, in key order; an empty value removes the line.
    // The overlay's text is also the canvas's aria-label, so that screen readers and tests read
    // what the view shows.
    void SetInfoText(const std::string& key, const std::string& value);

    // The overlay's text, "key : value" lines.
    std::string GetOverlayText() const;

    // The CT's window in this view (and in the overlay's "Window" line).
    void SetWindow(const GrayscaleWindow& window);

    const std::string& GetCanvasId() const { return canvasId_; }

    bool IsHovered() const { return hovered_; }

    // The current cutting plane; false before the CT's geometry is known.
    bool GetCurrentPlaneGeometry(PlaneGeometry& plane) const;

    // The current plane becomes the one nearest `point` (patient coordinates); false, and nothing
    // changes, before the geometry is known or when it already is.
    bool MoveToPoint(const Vector& point);

    // The other views' planes; drawn at the next refresh.
    void SetCrossReferences(const std::vector<CrossReference>& references);

    void SetCrossReferencesVisible(bool visible);

    // The patient coordinates under a canvas point (canvas coordinates, centred); false before
    // the geometry is known.
    bool CanvasToPatient(Vector& point, const ScenePoint& canvasPoint) const;

    // Zoom and pan back to the fit of the content.
    void ResetZoomAndPan();

    // "61 / 120 (z = -12.5 mm)": the current slice and where it lies along the patient axis
    // that the projection looks along; empty before the CT's geometry is known.
    std::string DescribeCurrentSlice() const;
  };
} // namespace VelkoraKrale
