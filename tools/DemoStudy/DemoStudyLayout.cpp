// The fixed layout of the synthetic demo study: identities, grids, file names and structures.
#include "DemoStudyLayout.h"

#include "DemoUidGenerator.h"

#include <cstdio>
#include <stdexcept>

namespace KraleDemo
{
  namespace
  {
    // Supplies the fixed facts of the study on demand and holds no changing state. The table's
    // rows must follow the order of DemoStructure, because GetStructureInfo indexes it directly.
    // Each UID is derived from a fixed name, so repeated calls agree, and two objects need
    // different names to get different UIDs. The functions for single slices validate the instance
    // number before they use it.
    const DemoStructureInfo STRUCTURES[DemoStudyLayout::STRUCTURES_COUNT] = {
        {"External", "EXTERNAL", 0, 255, 0}, {"Lung_R", "ORGAN", 0, 160, 255},
        {"Lung_L", "ORGAN", 255, 128, 255},  {"SpinalCord", "ORGAN", 255, 255, 0},
        {"GTV", "GTV", 255, 0, 0},           {"PTV", "PTV", 0, 64, 255},
    };
  }

  std::string DemoStudyLayout::GetStudyInstanceUid()
  {
    return DemoUidGenerator::MakeUid("study");
  }

  std::string DemoStudyLayout::GetFrameOfReferenceUid()
  {
    return DemoUidGenerator::MakeUid("frame-of-reference");
  }

  std::string DemoStudyLayout::GetCtSeriesInstanceUid()
  {
    return DemoUidGenerator::MakeUid("ct/series");
  }

  std::string DemoStudyLayout::GetStructureSetSeriesInstanceUid()
  {
    return DemoUidGenerator::MakeUid("rtstruct/series");
  }

  std::string DemoStudyLayout::GetStructureSetSopInstanceUid()
  {
    return DemoUidGenerator::MakeUid("rtstruct/instance");
  }

  std::string DemoStudyLayout::GetDoseSeriesInstanceUid()
  {
    return DemoUidGenerator::MakeUid("rtdose/series");
  }

  std::string DemoStudyLayout::GetDoseSopInstanceUid()
  {
    return DemoUidGenerator::MakeUid("rtdose/instance");
  }

  std::string DemoStudyLayout::GetPlanSopInstanceUid()
  {
    return DemoUidGenerator::MakeUid("rtplan/instance");
  }

  // Instance numbers start at 1, so 0 is refused as well as anything above CT_SLICES.
  void DemoStudyLayout::CheckInstanceNumber(unsigned instanceNumber)
  {
    if (instanceNumber < 1 || instanceNumber > CT_SLICES)
    {
      throw std::out_of_range("CT instance number out of range: " + std::to_string(instanceNumber));
    }
  }

  std::string DemoStudyLayout::GetCtSopInstanceUid(unsigned instanceNumber)
  {
    CheckInstanceNumber(instanceNumber);
    // The number is part of the hashed name, such as "ct/instance/46", which gives each slice its
    // own UID.
    return DemoUidGenerator::MakeUid("ct/instance/" + std::to_string(instanceNumber));
  }

  double DemoStudyLayout::GetCtSliceZ(unsigned instanceNumber)
  {
    CheckInstanceNumber(instanceNumber);
    // Instance numbers rise as z falls. Instance 46 gives -150 + 2.5 * 74 = 35, the tumour
    // centre's z. The check above also keeps the unsigned subtraction from wrapping.
    return CT_LOWEST_Z + CT_SLICE_SPACING * static_cast<double>(CT_SLICES - instanceNumber);
  }

  std::string DemoStudyLayout::GetCtFileName(unsigned instanceNumber)
  {
    CheckInstanceNumber(instanceNumber);
    char name[32];
    // Padding to four digits makes the alphabetical order of the files match their instance
    // numbers.
    std::snprintf(name, sizeof(name), "CT_%04u.dcm", instanceNumber);
    return name;
  }

  const DemoStructureInfo& DemoStudyLayout::GetStructureInfo(unsigned structure)
  {
    if (structure >= STRUCTURES_COUNT)
    {
      throw std::out_of_range("Structure index out of range: " + std::to_string(structure));
    }
    // The reference is to a static table, so it stays valid after the call.
    return STRUCTURES[structure];
  }
} // namespace KraleDemo
