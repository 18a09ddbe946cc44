// The three orthogonal projections of a volume, numbered as the views name them.
#pragma once

namespace VelkoraKrale
{
  enum ProjectionAxis
  {
    ProjectionAxis_Axial = 0,
    ProjectionAxis_Coronal = 1,
    ProjectionAxis_Sagittal = 2
  };
} // namespace VelkoraKrale
