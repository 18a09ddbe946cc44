// Finds the CT slices that a structure set references among the tags of the CT series loaded
// beside it, and leaves only the others to the server's lookups.
#pragma once

#include "Loaders/DicomStructureSetLoader.h"
#include "Loaders/VelkoraSeriesVolumeProgressiveLoader.h"
#include "Messages/ObserverBase.h"
#include "Volumes/DicomVolumeImage.h"

#include <memory>
#include <set>
#include <string>

namespace VelkoraKrale
{
  class SeriesInstanceLookupHandler : public ObserverBase<SeriesInstanceLookupHandler>,
                                      public DicomStructureSetLoader::IInstanceLookupHandler
  {
  private:
    DicomStructureSetLoader& loader_;
    std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader> series_;
    std::shared_ptr<DicomStructureSetLoader::IInstanceLookupHandler> fallback_;
    std::set<std::string> waiting_; // referenced before the series' tags arrived
    bool hasWaiting_;

    SeriesInstanceLookupHandler(
        DicomStructureSetLoader& loader,
        const std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader>& series,
        const std::shared_ptr<DicomStructureSetLoader::IInstanceLookupHandler>& fallback);

    // Places the slices of the series, hands the other UIDs to the fallback.
    void Place(const std::set<std::string>& sopInstanceUids);

    void OnGeometryReady(const DicomVolumeImage::GeometryReadyMessage& message);

    void OnSeriesFailed(const VelkoraSeriesVolumeProgressiveLoader::SeriesFailed& message);

    void ReleaseWaiting();

  public:
    // Subscribed to the series loader's messages; `loader` outlives it (it owns it).
    static std::shared_ptr<SeriesInstanceLookupHandler>
    Create(DicomStructureSetLoader& loader,
           const std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader>& series,
           const std::shared_ptr<DicomStructureSetLoader::IInstanceLookupHandler>& fallback);

    // Waits for the series' tags when they have not arrived yet; looks every UID up when the
    // series failed.
    void RetrieveReferencedSlices(const std::set<std::string>& sopInstanceUids) override;
  };
} // namespace VelkoraKrale
