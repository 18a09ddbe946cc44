// The triangles of a polyline layer drawn as thick anti-aliased lines: two triangles per segment,
// whose vertices the lines program pushes off the centre line along their miter direction.
#pragma once

#include "Scene2D/PolylineSceneLayer.h"

#include <vector>

namespace VelkoraKrale
{
  class ThickLinesGeometry
  {
  private:
    std::vector<float> coords_; // x, y, side (+1 or -1) per vertex
    std::vector<float> miters_; // miter direction x, y per vertex, in half-widths
    std::vector<float> colors_; // red, green, blue from 0 to 1 per vertex
    double halfThickness_;      // Canvas pixels

  public:
    explicit ThickLinesGeometry(const PolylineSceneLayer& layer);

    size_t GetVerticesCount() const { return coords_.size() / 3; }

    const std::vector<float>& GetCoords() const { return coords_; }

    const std::vector<float>& GetMiterDirections() const { return miters_; }

    const std::vector<float>& GetColors() const { return colors_; }

    double GetHalfThickness() const { return halfThickness_; }

    // The uniforms of a draw at `zoom` pixels per scene unit: the band's half-width in scene
    // units (at least 2 pixels wide, so that thin lines still have room to fade), and the
    // fraction of it drawn opaque before the fade to the edge.
    void ComputeUniforms(float& thickness, float& antialiasingStart, double zoom) const;
  };
} // namespace VelkoraKrale
