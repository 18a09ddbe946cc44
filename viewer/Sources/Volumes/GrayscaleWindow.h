// A grey-level window of the CT (centre and width, in the CT's values: Hounsfield units), the
// presets a user reaches by key, and how a left-button drag changes it.
#pragma once

#include <string>

namespace VelkoraKrale
{
  class GrayscaleWindow
  {
  private:
    double centre_;
    double width_;

  public:
    // The narrowest window a drag leaves: one value wide.
    static constexpr double MINIMUM_WIDTH = 1;

    // Soft tissue.
    GrayscaleWindow();

    // `width` below MINIMUM_WIDTH becomes MINIMUM_WIDTH.
    GrayscaleWindow(double centre, double width);

    double GetCentre() const { return centre_; }

    double GetWidth() const { return width_; }

    // W 400 / L 40, the window of the abdomen and mediastinum.
    static GrayscaleWindow SoftTissue();

    // The preset of a number key: '1' soft tissue (W 400 / L 40), '2' lung (W 1500 / L -600),
    // '3' bone (W 2000 / L 300), '4' brain (W 80 / L 40). False (target untouched) for any other
    // key.
    static bool FromPresetKey(GrayscaleWindow& target, char key);

    // The window after a drag of (dx, dy) canvas pixels from this one: to the right widens, down
    // raises the centre (the image darkens), `valuesPerPixel` values per pixel moved, as in the
    // common viewers. The width never goes below MINIMUM_WIDTH.
    GrayscaleWindow Dragged(double dx, double dy, double valuesPerPixel) const;

    // "W 1500 / L -600": both rounded to whole values (a window narrower than 10 with one
    // decimal), as the overlay shows it.
    std::string Format() const;

    bool operator==(const GrayscaleWindow& other) const
    {
      return centre_ == other.centre_ && width_ == other.width_;
    }

    bool operator!=(const GrayscaleWindow& other) const { return !(*this == other); }
  };
} // namespace VelkoraKrale
