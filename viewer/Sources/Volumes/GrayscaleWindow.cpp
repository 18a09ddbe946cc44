// The CT's window, its key presets and its drag.
#include "Volumes/GrayscaleWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VelkoraKrale
{
  GrayscaleWindow::GrayscaleWindow() : GrayscaleWindow(SoftTissue()) {}

  GrayscaleWindow::GrayscaleWindow(double centre, double width)
      : centre_(centre), width_(std::max(width, MINIMUM_WIDTH))
  {
  }

  GrayscaleWindow GrayscaleWindow::SoftTissue()
  {
    return GrayscaleWindow(40, 400);
  }

  bool GrayscaleWindow::FromPresetKey(GrayscaleWindow& target, char key)
  {
    switch (key)
    {
    case '1':
      target = SoftTissue();
      return true;
    case '2':
      target = GrayscaleWindow(-600, 1500);
      return true;
    case '3':
      target = GrayscaleWindow(300, 2000);
      return true;
    case '4':
      target = GrayscaleWindow(40, 80);
      return true;
    default:
      return false;
    }
  }

  GrayscaleWindow GrayscaleWindow::Dragged(double dx, double dy, double valuesPerPixel) const
  {
    return GrayscaleWindow(centre_ + dy * valuesPerPixel, width_ + dx * valuesPerPixel);
  }

  namespace
  {
    std::string FormatValue(double value, bool decimal)
    {
      char text[32];
      if (decimal)
      {
        snprintf(text, sizeof(text), "%.1f", value);
      }
      else
      {
        // Not "-0" for a centre just below zero.
        const double rounded = std::round(value);
        snprintf(text, sizeof(text), "%.0f", rounded == 0 ? 0.0 : rounded);
      }
      return text;
    }
  } // namespace

  std::string GrayscaleWindow::Format() const
  {
    const bool narrow = width_ < 10;
    return "W " + FormatValue(width_, narrow) + " / L " + FormatValue(centre_, narrow);
  }
} // namespace VelkoraKrale
