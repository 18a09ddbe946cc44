// Read access to the attributes of one DICOM instance, nested sequences included, whatever
// form the instance came in.
#pragma once

#include "DicomFormat/DicomPath.h"

#include <cstddef>
#include <string>

namespace VelkoraKrale
{
  class IDicomDataset
  {
  public:
    virtual ~IDicomDataset() {}

    // False if the attribute is absent; a present attribute that is not a text raises
    // ErrorCode_BadFileFormat.
    virtual bool GetStringValue(std::string& result, const Velkora::DicomPath& path) const = 0;

    // The number of items of a sequence; false if it is absent, ErrorCode_BadFileFormat if the
    // attribute is not a sequence.
    virtual bool GetSequenceSize(size_t& size, const Velkora::DicomPath& path) const = 0;
  };
} // namespace VelkoraKrale
