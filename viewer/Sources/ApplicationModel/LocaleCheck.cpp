// The module's start-up check of decimal number reading.
#include "ApplicationModel/LocaleCheck.h"

#include "Geometry/VectorMath.h"

#include "Core/VelkoraException.h"
#include "DicomFormat/DicomMap.h"
#include "DicomFormat/DicomTag.h"

#include <json/value.h>

namespace VelkoraKrale
{
  namespace LocaleCheck
  {
    namespace
    {
      bool IsPair(const Vector& values, double first, double second)
      {
        return values.GetSize() == 2 && VectorMath::IsNear(values[0], first) &&
               VectorMath::IsNear(values[1], second);
      }

      bool ReadsNumberList()
      {
        Vector values;
        return VectorMath::ParseNumberList(values, "1.3671875\\-1.3671875") &&
               IsPair(values, 1.3671875, -1.3671875);
      }

      // The JSON reader writes real numbers back as text, which the number list reads again.
      bool ReadsDicomWebNumbers()
      {
        Json::Value values(Json::arrayValue);
        values.append(static_cast<double>(1.2f));
        values.append(-1.5);
        Json::Value attribute(Json::objectValue);
        attribute["vr"] = "DS";
        attribute["Value"] = values;
        Json::Value document(Json::objectValue);
        document["00280030"] = attribute;

        Velkora::DicomMap map;
        map.ReadFromDicomWebJson(document);
        Vector spacing;
        return VectorMath::ParseVector(spacing, map, Velkora::DICOM_TAG_PIXEL_SPACING) &&
               IsPair(spacing, 1.2, -1.5);
      }
    } // namespace

    void Run()
    {
      if (!ReadsNumberList() || !ReadsDicomWebNumbers())
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError,
                                        "Error in the locale settings, giving up", false);
      }
    }
  } // namespace LocaleCheck
} // namespace VelkoraKrale
