// The letters at the edges of a view, for the eight patient positions and oblique planes.
#include "Geometry/OrientationLabels.h"
#include "Geometry/VolumeImageGeometry.h"

#include <gtest/gtest.h>

using namespace VelkoraKrale;

TEST(OrientationLabels, LettersOfADirection)
{
  struct Case
  {
    Vector direction;
    const char* letters;
  };
  const Case cases[] = {
      {Vector(1, 0, 0), "L"},        {Vector(-1, 0, 0), "R"}, {Vector(0, 1, 0), "P"},
      {Vector(0, -1, 0), "A"},       {Vector(0, 0, 1), "H"},  {Vector(0, 0, -1), "F"},
      {Vector(-0.9, -0.3, 0), "RA"}, // mostly right, somewhat to the front
      {Vector(0.2, 0, -0.98), "F"},  // 12 degrees off: one letter
      {Vector(1, 1, 1), "LPH"},      {Vector(0, 0, 0), ""},   {Vector(0, 0, -7), "F"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.letters, OrientationLabels::GetLetters(c.direction)) << c.direction;
  }
}

TEST(OrientationLabels, TheAxialViewOfEachPatientPosition)
{
  // The rows and columns of the axial slices that scanners write for each position, and the
  // letters at the view's right and bottom edges (left and top are their opposites).
  struct Case
  {
    const char* position;
    Vector row, column;
    const char *right, *bottom, *left, *top;
  };
  const Case cases[] = {
      {"HFS", Vector(1, 0, 0), Vector(0, 1, 0), "L", "P", "R", "A"},
      {"HFP", Vector(-1, 0, 0), Vector(0, -1, 0), "R", "A", "L", "P"},
      {"FFS", Vector(-1, 0, 0), Vector(0, 1, 0), "R", "P", "L", "A"},
      {"FFP", Vector(1, 0, 0), Vector(0, -1, 0), "L", "A", "R", "P"},
      {"HFDR", Vector(0, -1, 0), Vector(1, 0, 0), "A", "L", "P", "R"},
      {"HFDL", Vector(0, 1, 0), Vector(-1, 0, 0), "P", "R", "A", "L"},
      {"FFDR", Vector(0, 1, 0), Vector(1, 0, 0), "P", "L", "A", "R"},
      {"FFDL", Vector(0, -1, 0), Vector(-1, 0, 0), "A", "R", "P", "L"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.position);
    VolumeImageGeometry geometry;
    geometry.SetVoxelCounts(4, 4, 4);
    geometry.SetAxialPlane(PlaneGeometry(Vector(-10, 20, 30), c.row, c.column));
    const OrientationLabels labels(geometry.GetSlicePlane(ProjectionAxis_Axial, 2));
    EXPECT_EQ(c.right, labels.GetRight());
    EXPECT_EQ(c.bottom, labels.GetBottom());
    EXPECT_EQ(c.left, labels.GetLeft());
    EXPECT_EQ(c.top, labels.GetTop());
  }
}

TEST(OrientationLabels, CoronalAndSagittalViewsWithTheHeadUp)
{
  // As the views show them: the screen's Y axis to the feet.
  const OrientationLabels coronal(
      PlaneGeometry(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, -1)));
  EXPECT_EQ("L", coronal.GetRight());
  EXPECT_EQ("R", coronal.GetLeft());
  EXPECT_EQ("H", coronal.GetTop());
  EXPECT_EQ("F", coronal.GetBottom());

  const OrientationLabels sagittal(
      PlaneGeometry(Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)));
  EXPECT_EQ("P", sagittal.GetRight());
  EXPECT_EQ("A", sagittal.GetLeft());
  EXPECT_EQ("H", sagittal.GetTop());

  // A prone patient's coronal view: the rows run to the patient's right.
  const OrientationLabels prone(PlaneGeometry(Vector(0, 0, 0), Vector(-1, 0, 0), Vector(0, 0, -1)));
  EXPECT_EQ("R", prone.GetRight());
  EXPECT_EQ("L", prone.GetLeft());
}
