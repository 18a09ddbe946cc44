// One canvas of the viewer: the CT, the dose and the structures cut by one plane of one
// projection, the wheel that moves that plane through the CT's slices, and the text overlay.
#pragma once

#include "ApplicationModel/SlicePlanes.h"
#include "Geometry/ProjectionAxis.h"
#include "Messages/ObserverBase.h"
#include "Platforms/WebAssembly/WebGLViewport.h"
#include "Scene2DViewport/ViewportController.h"
#include "Scene2DViewport/VolumeSceneLayerSource.h"

#include <map>
#include <memory>
#include <string>

namespace VelkoraKrale
{
  class DicomVolumeImage;
  class HalvorinApp;
  class IVolumeSlicer;

  class HalvorinView : public ObserverBase<HalvorinView>
  {
  private:
    std::weak_ptr<HalvorinApp> application_;
    std::shared_ptr<VolumeSceneLayerSource> ctLayerSource_;
    std::shared_ptr<VolumeSceneLayerSource> doseLayerSource_;
    std::shared_ptr<VolumeSceneLayerSource> structLayerSource_;
    SlicePlanes planes_;
    std::map<std::string, std::string> infoTexts_;
    const int infoTextLayerDepth_ = 7;
    std::shared_ptr<WebGLViewport> viewport_;
    std::string canvasId_;
    bool refreshPending_;

    HalvorinView(const std::weak_ptr<HalvorinApp>& application, const std::string& canvasId,
                 ProjectionAxis projection);

    std::shared_ptr<VolumeSceneLayerSource>
    CreateLayerSource(const std::shared_ptr<IVolumeSlicer>& slicer);

    void HandleTransformChange(const ViewportController::SceneTransformChanged& message);

    // Cuts every layer at the current plane.
    void UpdateLayers();

    // The overlay's text layer, kept at the canvas's top-left corner.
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

    // Fits the scene to the canvas without a SceneTransformChanged message.
    void FitContent();

    // Moves `step` slices (clamped to the volume) and refreshes.
    void Scroll(int step);

    unsigned int GetCurrentPlane() const { return planes_.GetCurrentIndex(); }

    size_t GetPlanesCount() const { return planes_.GetCount(); }

    // Shown in the overlay as "key : value" lines, in key order.
    void SetInfoText(const std::string& key, const std::string& value);

    // "61 / 120 (z = -12.5 mm)": the current slice and where it lies along the patient axis
    // that the projection looks along; empty before the CT's geometry is known.
    std::string DescribeCurrentSlice() const;
  };
} // namespace VelkoraKrale
