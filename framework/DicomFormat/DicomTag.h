// The name of a DICOM attribute (group, element), the framework's named tags and module lists.
#pragma once

#include "Core/Enumerations.h"

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

namespace Velkora
{
  // A plain value, ordered by group then element, so that tags can key ordered sets and maps.
  class DicomTag
  {
  private:
    uint16_t group_;
    uint16_t element_;

  public:
    constexpr DicomTag(uint16_t group, uint16_t element) : group_(group), element_(element) {}

    constexpr uint16_t GetGroup() const { return group_; }

    constexpr uint16_t GetElement() const { return element_; }

    // Odd groups are the private ones.
    constexpr bool IsPrivate() const { return (group_ % 2) == 1; }

    constexpr bool operator<(const DicomTag& other) const
    {
      return group_ < other.group_ || (group_ == other.group_ && element_ < other.element_);
    }

    constexpr bool operator>(const DicomTag& other) const { return other < *this; }

    constexpr bool operator<=(const DicomTag& other) const { return !(other < *this); }

    constexpr bool operator>=(const DicomTag& other) const { return !(*this < other); }

    constexpr bool operator==(const DicomTag& other) const
    {
      return group_ == other.group_ && element_ == other.element_;
    }

    constexpr bool operator!=(const DicomTag& other) const { return !(*this == other); }

    // "gggg,eeee" in lower-case hexadecimal, the form the server's REST routes use
    // ("content/3004,000c").
    std::string Format() const;

    // "(gggg,eeee)" in lower-case hexadecimal; the stream's flags are kept as they were.
    void FormatStream(std::ostream& o) const;

    // Exactly "gggg,eeee", "gggg-eeee" or "ggggeeee", hexadecimal digits of either case.
    // False (and `tag` unchanged) for anything else: parentheses, spaces, fewer digits.
    static bool ParseHexadecimal(DicomTag& tag, const char* value);

    // Adds the tags of a patient, study, series or instance module to `target` (the set is not
    // cleared, so modules can be merged). ErrorCode_ParameterOutOfRange for any other module.
    static void AddTagsForModule(std::set<DicomTag>& target, DicomModule module);
  };

  std::ostream& operator<<(std::ostream& o, const DicomTag& tag);

  // The standard data-dictionary tags of the same names.
  constexpr DicomTag DICOM_TAG_ACCESSION_NUMBER(0x0008, 0x0050);
  constexpr DicomTag DICOM_TAG_SOP_INSTANCE_UID(0x0008, 0x0018);
  constexpr DicomTag DICOM_TAG_PATIENT_ID(0x0010, 0x0020);
  constexpr DicomTag DICOM_TAG_SERIES_INSTANCE_UID(0x0020, 0x000e);
  constexpr DicomTag DICOM_TAG_STUDY_INSTANCE_UID(0x0020, 0x000d);
  constexpr DicomTag DICOM_TAG_PIXEL_DATA(0x7fe0, 0x0010);
  constexpr DicomTag DICOM_TAG_TRANSFER_SYNTAX_UID(0x0002, 0x0010);
  constexpr DicomTag DICOM_TAG_IMAGE_INDEX(0x0054, 0x1330);
  constexpr DicomTag DICOM_TAG_INSTANCE_NUMBER(0x0020, 0x0013);
  constexpr DicomTag DICOM_TAG_NUMBER_OF_SLICES(0x0054, 0x0081);
  constexpr DicomTag DICOM_TAG_NUMBER_OF_TIME_SLICES(0x0054, 0x0101);
  constexpr DicomTag DICOM_TAG_NUMBER_OF_FRAMES(0x0028, 0x0008);
  constexpr DicomTag DICOM_TAG_CARDIAC_NUMBER_OF_IMAGES(0x0018, 0x1090);
  constexpr DicomTag DICOM_TAG_IMAGES_IN_ACQUISITION(0x0020, 0x1002);
  constexpr DicomTag DICOM_TAG_PATIENT_NAME(0x0010, 0x0010);
  constexpr DicomTag DICOM_TAG_ENCAPSULATED_DOCUMENT(0x0042, 0x0011);
  constexpr DicomTag DICOM_TAG_STUDY_DESCRIPTION(0x0008, 0x1030);
  constexpr DicomTag DICOM_TAG_SERIES_DESCRIPTION(0x0008, 0x103e);
  constexpr DicomTag DICOM_TAG_MODALITY(0x0008, 0x0060);
  constexpr DicomTag DICOM_TAG_SOP_CLASS_UID(0x0008, 0x0016);
  constexpr DicomTag DICOM_TAG_MEDIA_STORAGE_SOP_CLASS_UID(0x0002, 0x0002);
  constexpr DicomTag DICOM_TAG_MEDIA_STORAGE_SOP_INSTANCE_UID(0x0002, 0x0003);
  constexpr DicomTag DICOM_TAG_DEIDENTIFICATION_METHOD(0x0012, 0x0063);
  constexpr DicomTag DICOM_TAG_NUMBER_OF_TEMPORAL_POSITIONS(0x0020, 0x0105);
  constexpr DicomTag DICOM_TAG_TEMPORAL_POSITION_IDENTIFIER(0x0020, 0x0100);
  constexpr DicomTag DICOM_TAG_MESSAGE_ID(0x0000, 0x0110);
  constexpr DicomTag DICOM_TAG_SPECIFIC_CHARACTER_SET(0x0008, 0x0005);
  constexpr DicomTag DICOM_TAG_QUERY_RETRIEVE_LEVEL(0x0008, 0x0052);
  constexpr DicomTag DICOM_TAG_MODALITIES_IN_STUDY(0x0008, 0x0061);
  constexpr DicomTag DICOM_TAG_RETRIEVE_AE_TITLE(0x0008, 0x0054);
  constexpr DicomTag DICOM_TAG_INSTANCE_AVAILABILITY(0x0008, 0x0056);
  constexpr DicomTag DICOM_TAG_COLUMNS(0x0028, 0x0011);
  constexpr DicomTag DICOM_TAG_ROWS(0x0028, 0x0010);
  constexpr DicomTag DICOM_TAG_SAMPLES_PER_PIXEL(0x0028, 0x0002);
  constexpr DicomTag DICOM_TAG_BITS_ALLOCATED(0x0028, 0x0100);
  constexpr DicomTag DICOM_TAG_BITS_STORED(0x0028, 0x0101);
  constexpr DicomTag DICOM_TAG_HIGH_BIT(0x0028, 0x0102);
  constexpr DicomTag DICOM_TAG_PIXEL_REPRESENTATION(0x0028, 0x0103);
  constexpr DicomTag DICOM_TAG_PLANAR_CONFIGURATION(0x0028, 0x0006);
  constexpr DicomTag DICOM_TAG_PHOTOMETRIC_INTERPRETATION(0x0028, 0x0004);
  constexpr DicomTag DICOM_TAG_IMAGE_ORIENTATION_PATIENT(0x0020, 0x0037);
  constexpr DicomTag DICOM_TAG_IMAGE_POSITION_PATIENT(0x0020, 0x0032);
  constexpr DicomTag DICOM_TAG_LARGEST_IMAGE_PIXEL_VALUE(0x0028, 0x0107);
  constexpr DicomTag DICOM_TAG_SMALLEST_IMAGE_PIXEL_VALUE(0x0028, 0x0106);
  constexpr DicomTag DICOM_TAG_ACQUISITION_DATE(0x0008, 0x0022);
  constexpr DicomTag DICOM_TAG_ACQUISITION_TIME(0x0008, 0x0032);
  constexpr DicomTag DICOM_TAG_CONTENT_DATE(0x0008, 0x0023);
  constexpr DicomTag DICOM_TAG_CONTENT_TIME(0x0008, 0x0033);
  constexpr DicomTag DICOM_TAG_INSTANCE_CREATION_DATE(0x0008, 0x0012);
  constexpr DicomTag DICOM_TAG_INSTANCE_CREATION_TIME(0x0008, 0x0013);
  constexpr DicomTag DICOM_TAG_PATIENT_BIRTH_DATE(0x0010, 0x0030);
  constexpr DicomTag DICOM_TAG_PATIENT_BIRTH_TIME(0x0010, 0x0032);
  constexpr DicomTag DICOM_TAG_SERIES_DATE(0x0008, 0x0021);
  constexpr DicomTag DICOM_TAG_SERIES_TIME(0x0008, 0x0031);
  constexpr DicomTag DICOM_TAG_STUDY_DATE(0x0008, 0x0020);
  constexpr DicomTag DICOM_TAG_STUDY_TIME(0x0008, 0x0030);
  constexpr DicomTag DICOM_TAG_SERIES_TYPE(0x0054, 0x1000);
  constexpr DicomTag DICOM_TAG_REQUESTED_PROCEDURE_DESCRIPTION(0x0032, 0x1060);
  constexpr DicomTag DICOM_TAG_INSTITUTION_NAME(0x0008, 0x0080);
  constexpr DicomTag DICOM_TAG_REQUESTING_PHYSICIAN(0x0032, 0x1032);
  constexpr DicomTag DICOM_TAG_REFERRING_PHYSICIAN_NAME(0x0008, 0x0090);
  constexpr DicomTag DICOM_TAG_OPERATOR_NAME(0x0008, 0x1070);
  constexpr DicomTag DICOM_TAG_PERFORMED_PROCEDURE_STEP_DESCRIPTION(0x0040, 0x0254);
  constexpr DicomTag DICOM_TAG_IMAGE_COMMENTS(0x0020, 0x4000);
  constexpr DicomTag DICOM_TAG_ACQUISITION_DEVICE_PROCESSING_DESCRIPTION(0x0018, 0x1400);
  constexpr DicomTag DICOM_TAG_ACQUISITION_DEVICE_PROCESSING_CODE(0x0018, 0x1401);
  constexpr DicomTag DICOM_TAG_CASSETTE_ORIENTATION(0x0018, 0x1402);
  constexpr DicomTag DICOM_TAG_CASSETTE_SIZE(0x0018, 0x1403);
  constexpr DicomTag DICOM_TAG_CONTRAST_BOLUS_AGENT(0x0018, 0x0010);
  constexpr DicomTag DICOM_TAG_STUDY_ID(0x0020, 0x0010);
  constexpr DicomTag DICOM_TAG_SERIES_NUMBER(0x0020, 0x0011);
  constexpr DicomTag DICOM_TAG_PATIENT_SEX(0x0010, 0x0040);
  constexpr DicomTag DICOM_TAG_LATERALITY(0x0020, 0x0060);
  constexpr DicomTag DICOM_TAG_BODY_PART_EXAMINED(0x0018, 0x0015);
  constexpr DicomTag DICOM_TAG_SEQUENCE_NAME(0x0018, 0x0024);
  constexpr DicomTag DICOM_TAG_PROTOCOL_NAME(0x0018, 0x1030);
  constexpr DicomTag DICOM_TAG_VIEW_POSITION(0x0018, 0x5101);
  constexpr DicomTag DICOM_TAG_MANUFACTURER(0x0008, 0x0070);
  constexpr DicomTag DICOM_TAG_STATION_NAME(0x0008, 0x1010);
  constexpr DicomTag DICOM_TAG_PATIENT_ORIENTATION(0x0020, 0x0020);
  constexpr DicomTag DICOM_TAG_PATIENT_COMMENTS(0x0010, 0x4000);
  constexpr DicomTag DICOM_TAG_PATIENT_SPECIES_DESCRIPTION(0x0010, 0x2201);
  constexpr DicomTag DICOM_TAG_STUDY_COMMENTS(0x0032, 0x4000);
  constexpr DicomTag DICOM_TAG_OTHER_PATIENT_IDS(0x0010, 0x1000);
  constexpr DicomTag DICOM_TAG_PER_FRAME_FUNCTIONAL_GROUP_SEQUENCE(0x5200, 0x9230);
  constexpr DicomTag DICOM_TAG_PIXEL_VALUE_TRANSFORMATION_SEQUENCE(0x0028, 0x9145);
  constexpr DicomTag DICOM_TAG_FRAME_VOI_LUT_SEQUENCE(0x0028, 0x9132);
  constexpr DicomTag DICOM_TAG_ACQUISITION_NUMBER(0x0020, 0x0012);
  constexpr DicomTag DICOM_TAG_FRAME_INCREMENT_POINTER(0x0028, 0x0009);
  constexpr DicomTag DICOM_TAG_GRID_FRAME_OFFSET_VECTOR(0x3004, 0x000c);
  constexpr DicomTag DICOM_TAG_PIXEL_SPACING(0x0028, 0x0030);
  constexpr DicomTag DICOM_TAG_RESCALE_INTERCEPT(0x0028, 0x1052);
  constexpr DicomTag DICOM_TAG_RESCALE_SLOPE(0x0028, 0x1053);
  constexpr DicomTag DICOM_TAG_SLICE_THICKNESS(0x0018, 0x0050);
  constexpr DicomTag DICOM_TAG_WINDOW_CENTER(0x0028, 0x1050);
  constexpr DicomTag DICOM_TAG_WINDOW_WIDTH(0x0028, 0x1051);
  constexpr DicomTag DICOM_TAG_DOSE_GRID_SCALING(0x3004, 0x000e);
  constexpr DicomTag DICOM_TAG_RED_PALETTE_COLOR_LOOKUP_TABLE_DATA(0x0028, 0x1201);
  constexpr DicomTag DICOM_TAG_GREEN_PALETTE_COLOR_LOOKUP_TABLE_DATA(0x0028, 0x1202);
  constexpr DicomTag DICOM_TAG_BLUE_PALETTE_COLOR_LOOKUP_TABLE_DATA(0x0028, 0x1203);
  constexpr DicomTag DICOM_TAG_RED_PALETTE_COLOR_LOOKUP_TABLE_DESCRIPTOR(0x0028, 0x1101);
  constexpr DicomTag DICOM_TAG_GREEN_PALETTE_COLOR_LOOKUP_TABLE_DESCRIPTOR(0x0028, 0x1102);
  constexpr DicomTag DICOM_TAG_BLUE_PALETTE_COLOR_LOOKUP_TABLE_DESCRIPTOR(0x0028, 0x1103);
  constexpr DicomTag DICOM_TAG_CONTOUR_DATA(0x3006, 0x0050);
  constexpr DicomTag DICOM_TAG_CINE_RATE(0x0018, 0x0040);
  constexpr DicomTag DICOM_TAG_NUMBER_OF_PATIENT_RELATED_STUDIES(0x0020, 0x1200);
  constexpr DicomTag DICOM_TAG_NUMBER_OF_PATIENT_RELATED_SERIES(0x0020, 0x1202);
  constexpr DicomTag DICOM_TAG_NUMBER_OF_PATIENT_RELATED_INSTANCES(0x0020, 0x1204);
  constexpr DicomTag DICOM_TAG_NUMBER_OF_STUDY_RELATED_SERIES(0x0020, 0x1206);
  constexpr DicomTag DICOM_TAG_NUMBER_OF_STUDY_RELATED_INSTANCES(0x0020, 0x1208);
  constexpr DicomTag DICOM_TAG_NUMBER_OF_SERIES_RELATED_INSTANCES(0x0020, 0x1209);
  constexpr DicomTag DICOM_TAG_SOP_CLASSES_IN_STUDY(0x0008, 0x0062);
  constexpr DicomTag DICOM_TAG_REFERENCED_IMAGE_SEQUENCE(0x0008, 0x1140);
  constexpr DicomTag DICOM_TAG_REFERENCED_SOP_INSTANCE_UID(0x0008, 0x1155);
  constexpr DicomTag DICOM_TAG_SOURCE_IMAGE_SEQUENCE(0x0008, 0x2112);
  constexpr DicomTag DICOM_TAG_FRAME_OF_REFERENCE_UID(0x0020, 0x0052);
  constexpr DicomTag DICOM_TAG_REFERENCED_FRAME_OF_REFERENCE_UID(0x3006, 0x0024);
  constexpr DicomTag DICOM_TAG_RELATED_FRAME_OF_REFERENCE_UID(0x3006, 0x00c2);
  constexpr DicomTag DICOM_TAG_CURRENT_REQUESTED_PROCEDURE_EVIDENCE_SEQUENCE(0x0040, 0xa375);
  constexpr DicomTag DICOM_TAG_REFERENCED_SERIES_SEQUENCE(0x0008, 0x1115);
  constexpr DicomTag DICOM_TAG_REFERENCED_FRAME_OF_REFERENCE_SEQUENCE(0x3006, 0x0010);
  constexpr DicomTag DICOM_TAG_RT_REFERENCED_STUDY_SEQUENCE(0x3006, 0x0012);
  constexpr DicomTag DICOM_TAG_RT_REFERENCED_SERIES_SEQUENCE(0x3006, 0x0014);
  constexpr DicomTag DICOM_TAG_DIRECTORY_RECORD_TYPE(0x0004, 0x1430);
  constexpr DicomTag DICOM_TAG_OFFSET_OF_THE_NEXT_DIRECTORY_RECORD(0x0004, 0x1400);
  constexpr DicomTag DICOM_TAG_OFFSET_OF_REFERENCED_LOWER_LEVEL_DIRECTORY_ENTITY(0x0004, 0x1420);
  constexpr DicomTag DICOM_TAG_REFERENCED_SOP_INSTANCE_UID_IN_FILE(0x0004, 0x1511);
  constexpr DicomTag DICOM_TAG_REFERENCED_FILE_ID(0x0004, 0x1500);
  constexpr DicomTag DICOM_TAG_RETRIEVE_URL(0x0008, 0x1190);
} // namespace Velkora
