// A CT series' own windows.
#include "Volumes/SeriesWindowPresets.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Volumes/DicomInstanceParameters.h"

#include <algorithm>

namespace VelkoraKrale
{
  SeriesWindowPresets::SeriesWindowPresets() : next_(0) {}

  void SeriesWindowPresets::Load(const DicomInstanceParameters& parameters)
  {
    presets_.clear();
    for (size_t i = 0; i < parameters.GetWindowingPresetsCount(); i++)
    {
      const double width = parameters.GetWindowingPresetWidth(i);
      if (width <= 0)
      {
        LOG(WARNING) << "Ignoring the DICOM window preset of width " << width;
        continue;
      }
      const GrayscaleWindow preset(parameters.GetWindowingPresetCenter(i), width);
      if (std::find(presets_.begin(), presets_.end(), preset) == presets_.end())
      {
        presets_.push_back(preset);
      }
    }
    Reset();
  }

  const GrayscaleWindow& SeriesWindowPresets::GetPreset(size_t index) const
  {
    if (index >= presets_.size())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    return presets_[index];
  }

  GrayscaleWindow SeriesWindowPresets::GetDefault() const
  {
    return presets_.empty() ? GrayscaleWindow::SoftTissue() : presets_.front();
  }

  GrayscaleWindow SeriesWindowPresets::Cycle()
  {
    if (presets_.empty())
    {
      return GrayscaleWindow::SoftTissue();
    }
    const GrayscaleWindow preset = presets_[next_];
    next_ = (next_ + 1) % presets_.size();
    return preset;
  }
} // namespace VelkoraKrale
