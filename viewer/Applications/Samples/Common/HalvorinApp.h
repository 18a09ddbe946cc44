// The viewer's single application object: the page's arguments and, from Initialize() on, the
// loaders context, the loaders and the three views.
#pragma once

#include "ApplicationModel/ViewerArguments.h"
#include "ApplicationModel/ViewerLoaders.h"
#include "Geometry/ProjectionAxis.h"
#include "Geometry/VolumeImageGeometry.h"
#include "Loaders/PatientBannerLoader.h"
#include "Messages/ObserverBase.h"
#include "Platforms/WebAssembly/WebAssemblyDvhComputation.h"
#include "Volumes/GrayscaleWindow.h"
#include "Volumes/SeriesWindowPresets.h"

#include <emscripten/html5.h>

#include <memory>
#include <string>
#include <vector>

namespace VelkoraKrale
{
  class HalvorinView;
  class IGeometryProvider;
  class WebAssemblyLoadersContext;

  class HalvorinApp : public ObserverBase<HalvorinApp>
  {
  private:
    ViewerArguments arguments_;
    std::vector<std::shared_ptr<HalvorinView>> views_;
    // The volumes and the loaders, from Initialize() on.
    std::unique_ptr<ViewerLoaders> loaders_;
    std::shared_ptr<WebAssemblyLoadersContext> context_;
    std::shared_ptr<IGeometryProvider> geometryProvider_;
    bool fitPending_;
    bool fontsInstalled_;
    unsigned int infoTicks_;
    WebAssemblyDvhComputation dvh_;
    std::shared_ptr<PatientBannerLoader> bannerLoader_;
    // The CT's window, the same in the three views.
    GrayscaleWindow window_;
    SeriesWindowPresets windowPresets_;
    bool crossReferencesVisible_;
    // Where the three planes meet: the dose's maximum once known, else the CT's middle. Kept
    // until the user moves a plane.
    bool hasFocus_;
    Vector focus_;
    bool userNavigated_;
    bool doseInBanner_;

    HalvorinApp();

    void BuildLoaders();

    void AddView(const std::string& canvasId, ProjectionAxis projection);

    // ErrorCode_InternalError without "ctseries"; a missing dose or structure set is not loaded.
    void LaunchLoading();

    // Each view cuts its layers again on its next animation frame; the overlay now.
    void RefreshAllViews();

    // The overlay's lines: each view's slice, and how far each loader got (or why it failed).
    void UpdateInfoTexts();

    // Once the CT, the dose and the structures are loaded (the CT also when it failed or is not
    // given), the dose-volume histograms start, between the frames.
    void StartDvhOnceLoaded();

    // Keeps the overlay's progress lines fresh while loading (a failure sends no message).
    static void OnInfoTimer(void* userData);

    // Rasterises the overlay's fonts (about 90 ms, the main thread's whole attention), the first
    // time only.
    void InstallFonts();

    // On the animation frame that draws the first CT slice, after its painting: the fonts next.
    static EM_BOOL OnFirstCtFrame(double time, void* userData);

    static void OnFontsTimeout(void* userData);

    void HandleGeometryReady(const DicomVolumeImage::GeometryReadyMessage& message);

    void HandleCTContentUpdated(const DicomVolumeImage::ContentUpdatedMessage& message);

    void HandleDoseContentUpdated(const DicomVolumeImage::ContentUpdatedMessage& message);

    void HandleStructuresReady(const DicomStructureSetLoader::StructuresReady& message);

    void HandleStructuresUpdated(const DicomStructureSetLoader::StructuresUpdated& message);

    void HandleCTReadyInHighQuality(
        const VelkoraSeriesVolumeProgressiveLoader::VolumeImageReadyInHighQuality& message);

    void HandleBannerUpdated(const PatientBannerLoader::BannerUpdated& message);

    // The page's banner (created at the first call) and the document's title.
    void ShowBanner();

    static EM_BOOL OnKeyDown(int eventType, const EmscriptenKeyboardEvent* event, void* userData);

    // True if `key` (a KeyboardEvent.key) is one of the viewer's.
    bool HandleKey(const std::string& key);

    // The view under the mouse, else the axial one.
    HalvorinView& GetTargetView() const;

    // Every view's lines where the other two planes cross it.
    void UpdateCrossReferences();

    // Every view through the focus point, if there is one; the cross-reference lines follow.
    void ApplyFocus();

  public:
    HalvorinApp(const HalvorinApp&) = delete;
    HalvorinApp& operator=(const HalvorinApp&) = delete;

    ~HalvorinApp() override;

    // The application is always owned by a shared pointer: the objects that observe it hold
    // weak pointers to it.
    static std::shared_ptr<HalvorinApp> Create();

    // Stores `value` under `name`, replacing an earlier value.
    void SetArgument(const std::string& name, const std::string& value);

    bool HasArgument(const std::string& name) const;

    // The empty text when the argument was not given.
    std::string GetArgumentValue(const std::string& name) const;

    // The CT's geometry once known, an empty geometry before.
    VolumeImageGeometry GetMainGeometry() const;

    // The dose-volume histograms, computed once everything is loaded.
    const WebAssemblyDvhComputation& GetDvh() const { return dvh_; }
    // One line of every view's overlay (and aria-label), "key : value", in key order among the
    // others; an empty value removes it. For a line that differs by view, HalvorinView's
    // SetInfoText().
    void SetOverlayLine(const std::string& key, const std::string& value);

    const GrayscaleWindow& GetWindow() const { return window_; }

    // The CT's window in every view.
    void SetWindow(const GrayscaleWindow& window);

    // The views but `from` (null: all of them) move their planes through `point` (patient
    // coordinates).
    void NavigateTo(const Vector& point, const HalvorinView* from);

    // A view's plane moved: the others' cross-reference lines follow.
    void HandlePlaneChanged();

    // Called once, after every argument is set. Fails with ErrorCode_InternalError when
    // "ctseries" is missing; without "rtdose" or "rtstruct" (or with an empty value) nothing is
    // loaded for it.
    void Initialize();
  };
} // namespace VelkoraKrale
