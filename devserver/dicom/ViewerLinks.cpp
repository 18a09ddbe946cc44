// The viewer URLs of the studies that hold a CT series, an RT dose and an RT structure set.
#include "dicom/ViewerLinks.h"

#include "dicom/DicomIndex.h"

namespace KraleDevServer
{
  namespace
  {
    std::string GetModality(const DicomResource& series)
    {
      const auto found = series.mainTags.find("Modality");
      return found == series.mainTags.end() ? std::string() : found->second;
    }
  } // namespace

  std::vector<std::string> ViewerLinks::Collect(const DicomIndex& index, const std::string& base)
  {
    std::vector<std::string> urls;
    for (const std::string& studyId : index.List(ResourceLevel_Study))
    {
      DicomResource study;
      if (!index.Lookup(study, ResourceLevel_Study, studyId))
        continue;

      std::vector<std::string> ctSeries;
      std::string dose, structures;
      for (const std::string& seriesId : study.children)
      {
        DicomResource series;
        if (!index.Lookup(series, ResourceLevel_Series, seriesId) || series.children.empty())
          continue;
        const std::string modality = GetModality(series);
        if (modality == "CT")
          ctSeries.push_back(seriesId);
        else if (modality == "RTDOSE" && dose.empty())
          dose = series.children.front();
        else if (modality == "RTSTRUCT" && structures.empty())
          structures = series.children.front();
      }

      if (dose.empty() || structures.empty())
        continue;
      for (const std::string& ct : ctSeries)
        urls.push_back(base + "/krale-halvorin/index.html?ctseries=" + ct + "&rtdose=" + dose +
                       "&rtstruct=" + structures);
    }
    return urls;
  }
} // namespace KraleDevServer
