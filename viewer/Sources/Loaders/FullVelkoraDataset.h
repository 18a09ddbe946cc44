// A DICOM dataset read from the server's full tag JSON ({"gggg,eeee": {"Name", "Type",
// "Value"}}, sequences as arrays of such objects), as the structure set loader receives it.
#pragma once

#include "Volumes/IDicomDataset.h"

#include <json/value.h>

#include <string>

namespace VelkoraKrale
{
  class FullVelkoraDataset : public IDicomDataset
  {
  private:
    Json::Value root_;

    // The member of the path's final tag in the item the path leads to; null if absent.
    // ErrorCode_BadFileFormat for a level that is not a well-formed sequence,
    // ErrorCode_ParameterOutOfRange for an index past its end, ErrorCode_BadSequenceOfCalls
    // for a universal level.
    const Json::Value* Lookup(const Velkora::DicomPath& path) const;

  public:
    // The text must be JSON whose root is an object, else ErrorCode_BadFileFormat.
    explicit FullVelkoraDataset(const std::string& content);

    virtual bool GetStringValue(std::string& result, const Velkora::DicomPath& path) const override;

    virtual bool GetSequenceSize(size_t& size, const Velkora::DicomPath& path) const override;
  };
} // namespace VelkoraKrale
