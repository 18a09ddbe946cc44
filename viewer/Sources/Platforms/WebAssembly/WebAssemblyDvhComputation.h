// The dose-volume histograms computed in the page between its frames, a few milliseconds of
// work per animation frame, with the page told of the progress and of the end.
#pragma once

#include "Volumes/DoseVolumeHistograms.h"

#include <emscripten/html5.h>

#include <memory>
#include <string>

namespace VelkoraKrale
{
  class DicomStructureSet;
  class DicomVolumeImage;

  class WebAssemblyDvhComputation
  {
  private:
    const DicomStructureSet* structures_;
    const DicomVolumeImage* dose_;
    std::unique_ptr<DoseVolumeHistograms> histograms_; // from the first frame on
    double longestTask_;                               // ms, of one frame's work
    double started_;
    double elapsed_;

    static EM_BOOL OnAnimationFrame(double time, void* userData);

    void RunFrame();

  public:
    // The work of one frame, in milliseconds: a frame lasts 16.7 ms, and the views draw too.
    static const double FRAME_BUDGET_MS;

    WebAssemblyDvhComputation();

    // Starts on the next animation frame; the page receives "DvhProgress" events (detail:
    // progress, from 0 to 1) and, at the end, "DvhComputed". Once only.
    void Start(const DicomStructureSet& structures, const DicomVolumeImage& dose);

    bool IsStarted() const { return started_ > 0; }

    bool IsDone() const { return histograms_ != nullptr && histograms_->IsDone(); }

    // ErrorCode_BadSequenceOfCalls before IsDone().
    const DoseVolumeHistograms& GetHistograms() const;

    // The longest work of a frame so far, and the time from the start to the end (ms).
    double GetLongestTask() const { return longestTask_; }

    double GetElapsed() const { return elapsed_; }
  };
} // namespace VelkoraKrale
