// Dose-volume histograms computed in slices of the page's animation frames.
#include "Platforms/WebAssembly/WebAssemblyDvhComputation.h"

#include "Volumes/DicomStructureSet.h"
#include "Volumes/DicomVolumeImage.h"
#include "Volumes/DoseGrid.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

#include <emscripten/emscripten.h>

#include <algorithm>

// clang-format off
EM_JS(void, KraleDispatchDvhEvent, (const char* name, double progress), {
  if (typeof window === 'undefined' || typeof window.dispatchEvent !== 'function' ||
      typeof CustomEvent !== 'function') {
    return;
  }
  window.dispatchEvent(new CustomEvent(UTF8ToString(name), {
    bubbles: false, cancelable: false, detail: { progress: progress }
  }));
});
// clang-format on

namespace VelkoraKrale
{
  const double WebAssemblyDvhComputation::FRAME_BUDGET_MS = 8;

  WebAssemblyDvhComputation::WebAssemblyDvhComputation()
      : structures_(nullptr), dose_(nullptr), longestTask_(0), started_(0), elapsed_(0)
  {
  }

  void WebAssemblyDvhComputation::Start(const DicomStructureSet& structures,
                                        const DicomVolumeImage& dose)
  {
    if (started_ > 0)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    // Both live as long as the page; the dose grid is read in a frame of its own, not in the
    // task of the answer that completed the loading.
    structures_ = &structures;
    dose_ = &dose;
    started_ = emscripten_get_now();
    emscripten_request_animation_frame(OnAnimationFrame, this);
  }

  EM_BOOL WebAssemblyDvhComputation::OnAnimationFrame(double, void* userData)
  {
    // The computation lives as long as the application, that is the page.
    static_cast<WebAssemblyDvhComputation*>(userData)->RunFrame();
    return EM_FALSE;
  }

  void WebAssemblyDvhComputation::RunFrame()
  {
    const double start = emscripten_get_now();
    try
    {
      if (!histograms_)
      {
        histograms_.reset(
            new DoseVolumeHistograms(*structures_, std::make_shared<DoseGrid>(*dose_)));
        LOG(INFO) << "Computing the dose-volume histograms of " << histograms_->GetCount()
                  << " structures";
      }
      while (!histograms_->IsDone() && emscripten_get_now() - start < FRAME_BUDGET_MS)
      {
        // A structure's set-up (or the dose grid's) takes a frame's budget on its own: at a
        // frame's start only.
        if (histograms_->IsNextStepASetUp() && emscripten_get_now() - start > 1)
        {
          break;
        }
        histograms_->Step();
      }
    }
    catch (const Velkora::VelkoraException& e)
    {
      LOG(ERROR) << "The dose-volume histograms cannot be computed: " << e.What();
      return;
    }
    const double now = emscripten_get_now();
    longestTask_ = std::max(longestTask_, now - start);
    KraleDispatchDvhEvent("DvhProgress", histograms_->GetProgress());
    if (histograms_->IsDone())
    {
      elapsed_ = now - started_;
      LOG(INFO) << "Dose-volume histograms computed in " << elapsed_ << " ms, longest frame's work "
                << longestTask_ << " ms";
      KraleDispatchDvhEvent("DvhComputed", 1);
    }
    else
    {
      emscripten_request_animation_frame(OnAnimationFrame, this);
    }
  }

  const DoseVolumeHistograms& WebAssemblyDvhComputation::GetHistograms() const
  {
    if (!IsDone())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    return *histograms_;
  }
} // namespace VelkoraKrale
