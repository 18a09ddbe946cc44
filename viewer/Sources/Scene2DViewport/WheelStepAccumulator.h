// Turns the wheel events of one canvas into slice steps: one step per notch of a mouse wheel, and
// for a trackpad's stream of small deltas one step per notch's worth of accumulated movement,
// so that a flick moves a few slices rather than one per event.
#pragma once

namespace VelkoraKrale
{
  class WheelStepAccumulator
  {
  public:
    // The browser's units of a wheel event's delta (WheelEvent.deltaMode).
    enum DeltaMode
    {
      DeltaMode_Pixel = 0,
      DeltaMode_Line = 1,
      DeltaMode_Page = 2
    };

  private:
    double pending_; // pixels not yet turned into a step, signed

    int AddNotches(double delta, DeltaMode mode);

  public:
    // What one notch of a mouse wheel scrolls: 100 pixels in Chromium, 3 lines in Firefox.
    static constexpr double PIXELS_PER_STEP = 100;
    static constexpr double LINES_PER_STEP = 3;

    // A single pixel event at least this large is a mouse wheel's notch (some browsers report
    // 53 pixels a notch), never a trackpad's part of one.
    static constexpr double NOTCH_PIXELS = 50;

    WheelStepAccumulator() : pending_(0) {}

    // The steps (signed as the delta: positive when the wheel turns towards the user) that
    // `delta` in `mode` adds, ten times as many with `control`. A change of direction drops what
    // was pending in the other one.
    int Add(double delta, DeltaMode mode, bool control = false);

    void Reset() { pending_ = 0; }
  };
} // namespace VelkoraKrale
