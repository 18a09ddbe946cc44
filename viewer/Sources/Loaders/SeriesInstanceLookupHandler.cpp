// The referenced slices placed from the CT series' own tags, the others looked up.
#include "Loaders/SeriesInstanceLookupHandler.h"

#include "Volumes/DicomInstanceParameters.h"

#include "Logging/Logging.h"

#include <map>

namespace VelkoraKrale
{
  SeriesInstanceLookupHandler::SeriesInstanceLookupHandler(
      DicomStructureSetLoader& loader,
      const std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader>& series,
      const std::shared_ptr<DicomStructureSetLoader::IInstanceLookupHandler>& fallback)
      : loader_(loader), series_(series), fallback_(fallback), hasWaiting_(false)
  {
  }

  std::shared_ptr<SeriesInstanceLookupHandler> SeriesInstanceLookupHandler::Create(
      DicomStructureSetLoader& loader,
      const std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader>& series,
      const std::shared_ptr<DicomStructureSetLoader::IInstanceLookupHandler>& fallback)
  {
    std::shared_ptr<SeriesInstanceLookupHandler> handler(
        new SeriesInstanceLookupHandler(loader, series, fallback));
    handler->Subscribe<DicomVolumeImage::GeometryReadyMessage>(
        *series, &SeriesInstanceLookupHandler::OnGeometryReady);
    handler->Subscribe<VelkoraSeriesVolumeProgressiveLoader::SeriesFailed>(
        *series, &SeriesInstanceLookupHandler::OnSeriesFailed);
    return handler;
  }

  void SeriesInstanceLookupHandler::RetrieveReferencedSlices(
      const std::set<std::string>& sopInstanceUids)
  {
    if (series_->HasGeometry() || series_->HasFailed())
    {
      Place(sopInstanceUids);
    }
    else
    {
      waiting_ = sopInstanceUids;
      hasWaiting_ = true;
    }
  }

  void SeriesInstanceLookupHandler::Place(const std::set<std::string>& sopInstanceUids)
  {
    std::map<std::string, const DicomInstanceParameters*> known;
    if (series_->HasGeometry())
    {
      const VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry& slices =
          series_->GetSeriesGeometry();
      // Slices left out of the volume (another orientation, size...) are looked up like others.
      for (size_t i = 0; i < slices.GetSlicesCount(); i++)
      {
        if (!slices.HasSlice(i))
        {
          continue; // a gap
        }
        const DicomInstanceParameters& parameters = slices.GetSliceParameters(i);
        known.emplace(parameters.GetSopInstanceUid(), &parameters);
      }
    }

    std::set<std::string> others;
    std::vector<const DicomInstanceParameters*> found;
    for (const std::string& uid : sopInstanceUids)
    {
      const auto slice = known.find(uid);
      if (slice == known.end())
      {
        others.insert(uid);
      }
      else
      {
        found.push_back(slice->second);
      }
    }
    LOG(INFO) << "SeriesInstanceLookupHandler: " << found.size() << " referenced slices in the "
              << "CT series, " << others.size() << " to look up";

    // The lookups first, so that the last slice placed here cannot make the structures ready
    // while others are still to come.
    if (!others.empty())
    {
      fallback_->RetrieveReferencedSlices(others);
    }
    for (const DicomInstanceParameters* parameters : found)
    {
      loader_.AddSeriesSlice(*parameters);
    }
  }

  void SeriesInstanceLookupHandler::ReleaseWaiting()
  {
    if (hasWaiting_)
    {
      hasWaiting_ = false;
      const std::set<std::string> uids = std::move(waiting_);
      waiting_.clear();
      Place(uids);
    }
  }

  void SeriesInstanceLookupHandler::OnGeometryReady(const DicomVolumeImage::GeometryReadyMessage&)
  {
    ReleaseWaiting();
  }

  void SeriesInstanceLookupHandler::OnSeriesFailed(
      const VelkoraSeriesVolumeProgressiveLoader::SeriesFailed&)
  {
    ReleaseWaiting();
  }
} // namespace VelkoraKrale
