// Gives the geometry of the volume that the views are laid out on (the CT).
#pragma once

namespace VelkoraKrale
{
  class VolumeImageGeometry;

  class IGeometryProvider
  {
  public:
    virtual ~IGeometryProvider() = default;

    virtual bool HasGeometry() const = 0;

    // ErrorCode_BadSequenceOfCalls without a geometry.
    virtual const VolumeImageGeometry& GetImageGeometry() const = 0;
  };
} // namespace VelkoraKrale
