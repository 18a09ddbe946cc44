// The viewer URLs of the studies that hold a CT series, an RT dose and an RT structure set.
#include "dicom/ViewerLinks.h"

#include "dicom/DicomIndex.h"

namespace KraleDevServer
{
  namespace
  {
    // Builds viewer links from the index alone, without opening DICOM files. Collect walks the
    // studies, sorts each one's series by modality and joins every CT series with the one dose and
    // the one structure set it kept. Describe adds the patient's name and the study description,
    // and GetTag makes an absent tag an empty text, so both cases get the same placeholder.
    std::string GetTag(const DicomResource& resource, const std::string& keyword)
    {
      const auto found = resource.mainTags.find(keyword);
      return found == resource.mainTags.end() ? std::string() : found->second;
    }

    std::string Describe(const DicomIndex& index, const DicomResource& study)
    {
      DicomResource patient;
      std::string name;
      if (index.Lookup(patient, ResourceLevel_Patient, study.parentId))
        name = GetTag(patient, "PatientName");
      const std::string description = GetTag(study, "StudyDescription");
      return (name.empty() ? "(no patient name)" : name) + ", " +
             (description.empty() ? "(no study description)" : description);
    }
  } // namespace

  std::vector<ViewerLink> ViewerLinks::Collect(const DicomIndex& index, const std::string& base)
  {
    std::vector<ViewerLink> links;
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
        // Series without instances are passed over, which also keeps the front() calls below
        // valid.
        if (!index.Lookup(series, ResourceLevel_Series, seriesId) || series.children.empty())
          continue;
        const std::string modality = GetTag(series, "Modality");
        if (modality == "CT")
          ctSeries.push_back(seriesId);
        else if (modality == "RTDOSE" && dose.empty())
          dose = series.children.front();
        else if (modality == "RTSTRUCT" && structures.empty())
          structures = series.children.front();
      }

      // A study without CT needs no test: the loop below then adds nothing. With two CT series,
      // one dose and one structure set it adds two links that differ in ctseries only.
      if (dose.empty() || structures.empty())
        continue;
      for (const std::string& ct : ctSeries)
        links.push_back({base + "/krale-halvorin/index.html?ctseries=" + ct + "&rtdose=" + dose +
                             "&rtstruct=" + structures,
                         Describe(index, study)});
    }
    return links;
  }
} // namespace KraleDevServer
