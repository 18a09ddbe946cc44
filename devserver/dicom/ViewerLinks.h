// The viewer URLs of the studies that hold a CT series, an RT dose and an RT structure set.
#pragma once

#include <string>
#include <vector>

namespace KraleDevServer
{
  class DicomIndex;

  struct ViewerLink
  {
    std::string url;
    // The study as a user tells it from the others: "Patient^Name, Study description".
    std::string description;
  };

  class ViewerLinks
  {
  public:
    // One link per CT series of a study that also has an RT dose and an RT structure set: the
    // first instance of the first series of each of these modalities, in the study's series
    // order, as the explorer's button picks them. `base` is "http://host:port".
    static std::vector<ViewerLink> Collect(const DicomIndex& index, const std::string& base);
  };
} // namespace KraleDevServer
