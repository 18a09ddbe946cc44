// The windows that a CT series itself proposes (Window Center and Window Width, every pair of
// the multi-valued tags), the one it opens with, and the key that cycles through them.
#pragma once

#include "Volumes/GrayscaleWindow.h"

#include <vector>

namespace VelkoraKrale
{
  class DicomInstanceParameters;

  class SeriesWindowPresets
  {
  private:
    std::vector<GrayscaleWindow> presets_;
    size_t next_;

  public:
    // None: the series opens at soft tissue.
    SeriesWindowPresets();

    // Replaces the presets by those of `parameters` (a slice of the series), in their DICOM
    // order, without a pair whose width is 0 or below (which some writers put in) and without
    // repeats.
    void Load(const DicomInstanceParameters& parameters);

    size_t GetCount() const { return presets_.size(); }

    const GrayscaleWindow& GetPreset(size_t index) const; // ErrorCode_ParameterOutOfRange

    // The series' own window: its first preset, else soft tissue.
    GrayscaleWindow GetDefault() const;

    // The preset after the one last given (the first after the default), round and round: the W
    // key. Soft tissue again and again without presets.
    GrayscaleWindow Cycle();

    // The next Cycle() gives the preset after the default again.
    void Reset() { next_ = presets_.size() > 1 ? 1 : 0; }
  };
} // namespace VelkoraKrale
