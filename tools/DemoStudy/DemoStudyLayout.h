// The fixed layout of the synthetic demo study: identities, grids, file names and structures.
#pragma once

#include <cstdint>
#include <string>

namespace KraleDemo
{
  // The structures of the demo structure set, in the order of its ROI sequences.
  enum DemoStructure
  {
    DemoStructure_External = 0,
    DemoStructure_LungRight = 1,
    DemoStructure_LungLeft = 2,
    DemoStructure_SpinalCord = 3,
    DemoStructure_Gtv = 4,
    DemoStructure_Ptv = 5
  };

  // What the structure set says of one structure.
  struct DemoStructureInfo
  {
    const char* name;            // ROI Name
    const char* interpretedType; // RT ROI Interpreted Type
    uint8_t red, green, blue;    // ROI Display Color
  };

  // Everything a test may want to name about the demo study. Patient coordinates are in mm (head
  // first supine: +x towards the patient's left, +y posterior, +z towards the head). The values
  // here are what the generator writes; its tests and the server's tests read them from here.
  class DemoStudyLayout
  {
  public:
    static constexpr const char* PATIENT_NAME = "KRALE^DEMO";
    static constexpr const char* PATIENT_ID = "KRALE-DEMO-0001";
    static constexpr const char* STUDY_DATE = "20240115";
    static constexpr const char* STUDY_TIME = "093000";
    static constexpr const char* STUDY_ID = "DEMO1";
    static constexpr const char* ACCESSION_NUMBER = "KRALE0001";

    // CT: unsigned 12-bit values in 16-bit words, HU = stored - 1024 (what most scanners write).
    static constexpr unsigned CT_COLUMNS = 512;
    static constexpr unsigned CT_ROWS = 512;
    static constexpr unsigned CT_SLICES = 120;
    static constexpr double CT_PIXEL_SPACING = 0.8984375; // a 460 mm field of view
    static constexpr double CT_SLICE_SPACING = 2.5;       // also the slice thickness
    static constexpr double CT_ORIGIN_X = -229.55078125;  // centre of the first pixel
    static constexpr double CT_ORIGIN_Y = -229.55078125;
    static constexpr double CT_LOWEST_Z = -150.0; // the most inferior slice
    static constexpr int CT_RESCALE_INTERCEPT = -1024;
    static constexpr unsigned CT_BITS_STORED = 12;

    // RT dose: 32-bit unsigned, dose in Gy = stored value x DOSE_GRID_SCALING.
    static constexpr unsigned DOSE_COLUMNS = 118;
    static constexpr unsigned DOSE_ROWS = 86;
    static constexpr unsigned DOSE_FRAMES = 51;
    static constexpr double DOSE_PIXEL_SPACING = 3.0;
    static constexpr double DOSE_FRAME_SPACING = 3.0; // offsets 0, 3, ..., 150, increasing
    static constexpr double DOSE_ORIGIN_X = -175.5;
    static constexpr double DOSE_ORIGIN_Y = -127.5;
    static constexpr double DOSE_ORIGIN_Z = -43.5; // the first frame
    static constexpr const char* DOSE_GRID_SCALING_TEXT = "2.5E-08";
    static constexpr double DOSE_GRID_SCALING = 2.5e-08;
    static constexpr double DOSE_AT_ISOCENTRE_GY = 62.0;

    // The tumour (GTV) centre, also the plan's isocentre; it lies in the right lung, on the CT
    // slice of instance number 46.
    static constexpr double TUMOUR_CENTRE_X = -68.0;
    static constexpr double TUMOUR_CENTRE_Y = -12.0;
    static constexpr double TUMOUR_CENTRE_Z = 35.0;
    static constexpr double PTV_MARGIN = 7.0;

    static constexpr unsigned STRUCTURES_COUNT = 6;

    static constexpr const char* STRUCTURE_SET_FILE = "RTSTRUCT.dcm";
    static constexpr const char* DOSE_FILE = "RTDOSE.dcm";

    static std::string GetStudyInstanceUid();
    static std::string GetFrameOfReferenceUid();
    static std::string GetCtSeriesInstanceUid();
    static std::string GetStructureSetSeriesInstanceUid();
    static std::string GetStructureSetSopInstanceUid();
    static std::string GetDoseSeriesInstanceUid();
    static std::string GetDoseSopInstanceUid();
    static std::string GetPlanSopInstanceUid(); // referenced by the dose, not written

    // instanceNumber: 1 to CT_SLICES; instance 1 is the most superior slice, as a head-first
    // scan acquires them. Out of range: std::out_of_range.
    static std::string GetCtSopInstanceUid(unsigned instanceNumber);
    static double GetCtSliceZ(unsigned instanceNumber);
    static std::string GetCtFileName(unsigned instanceNumber); // "CT_0001.dcm"

    // Out of range: std::out_of_range.
    static const DemoStructureInfo& GetStructureInfo(unsigned structure);

  private:
    static void CheckInstanceNumber(unsigned instanceNumber);
  };
} // namespace KraleDemo
