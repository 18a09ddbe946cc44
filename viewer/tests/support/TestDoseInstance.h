// A small RT dose for the dose loader's tests and benchmarks: its tags in the server's full tag
// JSON form and its pixel data as the server's raw route gives it.
#pragma once

#include "DicomFormat/DicomTag.h"
#include "Toolbox/Toolbox.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace VelkoraKrale
{
  namespace TestDoseInstance
  {
    typedef std::map<Velkora::DicomTag, std::string> Tags;

    const char* const RT_DOSE = "1.2.840.10008.5.1.4.1.1.481.2";

    // A dose of 4 x 3 voxels by `frames` frames 2.5 mm apart, 32-bit, with `changes` (an empty
    // text removes a tag).
    inline Tags MakeDoseTags(unsigned int frames, const Tags& changes = Tags())
    {
      std::string offsets;
      for (unsigned int i = 0; i < frames; i++)
      {
        offsets += (i == 0 ? "" : "\\") + std::to_string(-2.5 * i);
      }
      Tags tags = {
          {Velkora::DICOM_TAG_STUDY_INSTANCE_UID, "1.2.3"},
          {Velkora::DICOM_TAG_SERIES_INSTANCE_UID, "1.2.3.6"},
          {Velkora::DICOM_TAG_SOP_INSTANCE_UID, "1.2.3.6.1"},
          {Velkora::DICOM_TAG_SOP_CLASS_UID, RT_DOSE},
          {Velkora::DICOM_TAG_COLUMNS, "4"},
          {Velkora::DICOM_TAG_ROWS, "3"},
          {Velkora::DICOM_TAG_NUMBER_OF_FRAMES, std::to_string(frames)},
          {Velkora::DICOM_TAG_PIXEL_SPACING, "2\\2"},
          {Velkora::DICOM_TAG_IMAGE_POSITION_PATIENT, "-10\\-20\\5"},
          {Velkora::DICOM_TAG_IMAGE_ORIENTATION_PATIENT, "1\\0\\0\\0\\1\\0"},
          {Velkora::DICOM_TAG_FRAME_INCREMENT_POINTER, "3004,000c"},
          {Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR, offsets},
          {Velkora::DICOM_TAG_DOSE_GRID_SCALING, "1e-05"},
          {Velkora::DicomTag(0x3004, 0x0002), "GY"},
          {Velkora::DICOM_TAG_PHOTOMETRIC_INTERPRETATION, "MONOCHROME2"},
          {Velkora::DICOM_TAG_BITS_ALLOCATED, "32"},
          {Velkora::DICOM_TAG_BITS_STORED, "32"},
          {Velkora::DICOM_TAG_HIGH_BIT, "31"},
          {Velkora::DICOM_TAG_PIXEL_REPRESENTATION, "0"},
          {Velkora::DICOM_TAG_SAMPLES_PER_PIXEL, "1"},
      };
      for (const auto& change : changes)
      {
        tags[change.first] = change.second;
      }
      return tags;
    }

    // The server's full tag JSON of `tags`.
    inline std::string ToTagsJson(const Tags& tags)
    {
      Json::Value json(Json::objectValue);
      for (const auto& tag : tags)
      {
        if (!tag.second.empty())
        {
          Json::Value& member = json[tag.first.Format()];
          member["Name"] = "";
          member["Type"] = "String";
          member["Value"] = tag.second;
        }
      }
      json["7fe0,0010"]["Type"] = "TooLong";
      json["7fe0,0010"]["Value"] = Json::nullValue;
      std::string text;
      Velkora::Toolbox::WriteFastJson(text, json);
      return text;
    }

    // Little-endian 32-bit values, one after another.
    inline std::string ToPixelData(const std::vector<uint32_t>& values)
    {
      std::string bytes;
      for (uint32_t value : values)
      {
        for (int i = 0; i < 4; i++)
        {
          bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        }
      }
      return bytes;
    }
  } // namespace TestDoseInstance
} // namespace VelkoraKrale
