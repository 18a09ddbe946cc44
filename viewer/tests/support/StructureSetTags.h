// Builds the server's full tag JSON of small RT structure sets, for the tests of their
// parsing and geometry.
#pragma once

#include "Toolbox/Toolbox.h"

#include <json/value.h>

#include <sstream>
#include <string>
#include <vector>

namespace VelkoraKrale
{
  namespace TestSupport
  {
    inline Json::Value TextTag(const std::string& value)
    {
      Json::Value tag(Json::objectValue);
      tag["Name"] = "";
      tag["Type"] = "String";
      tag["Value"] = value;
      return tag;
    }

    inline Json::Value SequenceTag(const std::vector<Json::Value>& items)
    {
      Json::Value tag(Json::objectValue);
      tag["Name"] = "";
      tag["Type"] = "Sequence";
      tag["Value"] = Json::Value(Json::arrayValue);
      for (const Json::Value& item : items)
      {
        tag["Value"].append(item);
      }
      return tag;
    }

    // "x\y\z\x\y\z...", with all the digits of the values.
    inline std::string FormatPoints(const std::vector<double>& coordinates)
    {
      std::ostringstream text;
      text.precision(17);
      for (size_t i = 0; i < coordinates.size(); i++)
      {
        text << (i == 0 ? "" : "\\") << coordinates[i];
      }
      return text.str();
    }

    // An item of the Contour Sequence: a closed planar contour on one referenced image.
    inline Json::Value Contour(const std::string& referencedSopInstanceUid,
                               const std::vector<double>& coordinates)
    {
      Json::Value image(Json::objectValue);
      image["0008,1155"] = TextTag(referencedSopInstanceUid);
      Json::Value contour(Json::objectValue);
      contour["3006,0016"] = SequenceTag({image});
      contour["3006,0042"] = TextTag("CLOSED_PLANAR");
      contour["3006,0046"] = TextTag(std::to_string(coordinates.size() / 3));
      contour["3006,0050"] = TextTag(FormatPoints(coordinates));
      return contour;
    }

    struct Roi
    {
      std::string name;
      std::string color; // empty: no ROI Display Color
      std::vector<Json::Value> contours;
    };

    // The three sequences of a structure set, one item per ROI in each, ROI numbers from 1.
    inline Json::Value StructureSet(const std::vector<Roi>& rois)
    {
      std::vector<Json::Value> observations;
      std::vector<Json::Value> contours;
      std::vector<Json::Value> names;
      for (size_t i = 0; i < rois.size(); i++)
      {
        const Roi& roi = rois[i];
        const std::string number = std::to_string(i + 1);
        Json::Value observation(Json::objectValue);
        observation["3006,0084"] = TextTag(number);
        observation["3006,00a4"] = TextTag("ORGAN");
        observations.push_back(observation);

        Json::Value contour(Json::objectValue);
        contour["3006,0084"] = TextTag(number);
        if (!roi.color.empty())
        {
          contour["3006,002a"] = TextTag(roi.color);
        }
        contour["3006,0040"] = SequenceTag(roi.contours);
        contours.push_back(contour);

        Json::Value name(Json::objectValue);
        name["3006,0022"] = TextTag(number);
        name["3006,0026"] = TextTag(roi.name);
        names.push_back(name);
      }
      Json::Value tags(Json::objectValue);
      tags["3006,0080"] = SequenceTag(observations);
      tags["3006,0039"] = SequenceTag(contours);
      tags["3006,0020"] = SequenceTag(names);
      return tags;
    }

    inline std::string ToText(const Json::Value& tags)
    {
      std::string text;
      Velkora::Toolbox::WriteFastJson(text, tags);
      return text;
    }

    // An axial square of side 2 * half centred on (cx, cy) at height z, counter-clockwise.
    inline std::vector<double> AxialSquare(double cx, double cy, double half, double z)
    {
      return {cx - half, cy - half, z, cx + half, cy - half, z,
              cx + half, cy + half, z, cx - half, cy + half, z};
    }
  } // namespace TestSupport
} // namespace VelkoraKrale
