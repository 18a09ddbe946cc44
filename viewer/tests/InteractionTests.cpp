// The drags of a canvas (pan, zoom, windowing), the interactor's choice of tracker, the browser's
// mouse events as pointer input, and the undo stack.
#include "Scene2D/FloatTextureSceneLayer.h"
#include "Scene2DViewport/DefaultViewportInteractor.h"
#include "Scene2DViewport/GrayscaleWindowingSceneTracker.h"
#include "Scene2DViewport/PanSceneTracker.h"
#include "Scene2DViewport/UndoStack.h"
#include "Scene2DViewport/ViewportController.h"
#include "Scene2DViewport/ZoomSceneTracker.h"

#include "Messages/ObserverBase.h"

#include "support/FakeViewport.h"
#include "support/ViewerTestSupport.h"

#include <cmath>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

using TestSupport::FakeViewport;

namespace
{
  class InteractionTest : public TestSupport::LoggedTest
  {
  };

  PointerInput At(double x, double y, PointerButton button = PointerButton_Left)
  {
    return PointerInput(button, ScenePoint(x, y));
  }

  // Where scene point (x, y) shows on the canvas.
  ScenePoint OnCanvas(const ViewportController& controller, double x, double y)
  {
    // This is the opposite direction of GetCanvasToScene(). The tests take a scene point under the
    // press first, then map it back here to see where a drag has moved it.
    return ScenePoint(x, y).Apply(controller.GetSceneToCanvas());
  }

  // A float texture of 2 texels, -1000 and 3000, at `depth`.
  void AddCtLayer(ViewportController& controller, int depth)
  {
    Velkora::Image image(Velkora::PixelFormat_Float32, 2, 1);
    // The rows are raw memory; the cast to float fits only because the image is Float32. The two
    // values span 4000 units, the range from which the windowing test derives its speed.
    static_cast<float*>(image.GetRow(0))[0] = -1000;
    static_cast<float*>(image.GetRow(0))[1] = 3000;
    FloatTextureSceneLayer* layer = new FloatTextureSceneLayer(image);
    // Centre 40 and width 400 are the starting values to which the expected drags are added and to
    // which Abort() must return.
    layer->SetWindowCentreWidth(40, 400);
    controller.GetScene().SetLayer(depth, layer);
  }

  // Keeps the values of the last message and the number of messages, so a test can check both what
  // was announced and how often.
  class WindowingListener : public ObserverBase<WindowingListener>
  {
  public:
    int count = 0;
    double center = 0;
    double width = 0;

    void OnWindowing(const ViewportController::GrayscaleWindowingChanged& message)
    {
      count++;
      center = message.GetWindowCenter();
      width = message.GetWindowWidth();
    }
  };
} // namespace

TEST_F(InteractionTest, ZoomDoublesTwiceOverHalfTheHeightAroundThePressedPoint)
{
  std::shared_ptr<FakeViewport> viewport = FakeViewport::Create();
  ViewportController& controller = viewport->GetController();
  // The start is neither the identity nor centred: a tracker that ignored the earlier zoom of 2 or
  // the offset would miss the expected values.
  controller.SetSceneToCanvas(AffineTransform2D::Compose(AffineTransform2D::Translation(5, -7),
                                                         AffineTransform2D::Scaling(2, 2)));
  const ScenePoint pressed(30, 100);
  // Taken before the tracker exists, because each move changes the transform it is computed from.
  const ScenePoint underPress = pressed.Apply(controller.GetCanvasToScene());

  // 501 rows leave 500 steps between the first and the last, which keeps the fractions in the
  // table exact.
  const unsigned int height = 501;
  ZoomSceneTracker tracker(viewport, At(pressed.GetX(), pressed.GetY()), height);

  struct Case
  {
    double y;
    double zoom;
  };
  // The factor is 2 to the power of 4 * dy / 500, with dy the distance below the press. So 125
  // pixels give 2, 250 give 4, 500 give 16, and 250 upwards give 0.25. Beyond 500 pixels either
  // way it is held at 16 or 1/16, as the rows with 5000 show.
  const Case cases[] = {
      {100, 1},        {100 + 500.0 / 2, 4}, {100 + 500.0 / 4, 2},   {100 - 500.0 / 2, 0.25},
      {100 + 500, 16}, {100 + 5000, 16},     {100 - 5000, 1.0 / 16},
  };
  for (const Case& c : cases)
  {
    tracker.OnMove(At(999, c.y)); // only the vertical drag counts
    // The rows jump back and forth, yet each factor applies to the zoom of 2 at the press. A move
    // is therefore measured from the press and does not build on the move before it.
    EXPECT_NEAR(2 * c.zoom, controller.GetSceneToCanvas().ZoomFactor(), 1e-9) << "y = " << c.y;
    // The scene point under the press must stay at the same canvas position whatever the zoom, or
    // the picture would slide away while zooming.
    const ScenePoint p = OnCanvas(controller, underPress.GetX(), underPress.GetY());
    EXPECT_NEAR(pressed.GetX(), p.GetX(), 1e-9);
    EXPECT_NEAR(pressed.GetY(), p.GetY(), 1e-9);
  }
  // One repaint for each of the seven moves, including those held at a limit.
  EXPECT_EQ(7, viewport->invalidations);

  // Abort() gives back the transform from the time of the press, not that of the last move.
  tracker.Abort();
  EXPECT_NEAR(2, controller.GetSceneToCanvas().ZoomFactor(), 1e-12);

  // A canvas under 4 pixels high does not zoom.
  ZoomSceneTracker flat(viewport, At(0, 0), 3);
  // Two pixels are the whole span of a canvas 3 pixels high, so by the table's rule this drag
  // would multiply the zoom by 16.
  flat.OnMove(At(0, 2));
  EXPECT_NEAR(2, controller.GetSceneToCanvas().ZoomFactor(), 1e-12);
}

TEST_F(InteractionTest, PanKeepsThePressedScenePointUnderThePointer)
{
  std::shared_ptr<FakeViewport> viewport = FakeViewport::Create();
  ViewportController& controller = viewport->GetController();
  // With a rotation and a scale, a canvas shift differs from a scene shift in both direction and
  // length. A tracker that mixed up the two would fail here but pass on an unrotated view.
  controller.SetSceneToCanvas(AffineTransform2D::Compose(AffineTransform2D::Rotation(0.5),
                                                         AffineTransform2D::Scaling(3, 3)));
  const ScenePoint underPress = ScenePoint(10, 20).Apply(controller.GetCanvasToScene());

  PanSceneTracker tracker(viewport, At(10, 20, PointerButton_Middle));
  // The pointer goes from (10, 20) to (-40, 65), and the scene point picked up at the press must
  // end exactly there.
  tracker.OnMove(At(-40, 65));
  const ScenePoint p = OnCanvas(controller, underPress.GetX(), underPress.GetY());
  EXPECT_NEAR(-40, p.GetX(), 1e-9);
  EXPECT_NEAR(65, p.GetY(), 1e-9);
  // Panning only shifts: the scale of 3 is still there after the move.
  EXPECT_NEAR(3, controller.GetSceneToCanvas().ZoomFactor(), 1e-9);

  tracker.Abort();
  const ScenePoint back = OnCanvas(controller, underPress.GetX(), underPress.GetY());
  EXPECT_NEAR(10, back.GetX(), 1e-9);
  EXPECT_NEAR(20, back.GetY(), 1e-9);
}

TEST_F(InteractionTest, WindowingFollowsTheValueRangePerPixel)
{
  std::shared_ptr<FakeViewport> viewport = FakeViewport::Create();
  ViewportController& controller = viewport->GetController();
  AddCtLayer(controller, 0);
  auto listener = std::make_shared<WindowingListener>();
  // Subscribed before the first move, so that the count below covers every message the drag sends.
  listener->Subscribe<ViewportController::GrayscaleWindowingChanged>(
      controller, &WindowingListener::OnWindowing);

  // 4000 units over 500 pixels: 8 per pixel.
  GrayscaleWindowingSceneTracker tracker(viewport, 0, At(0, 0), 501, 501);
  // 10 pixels to the right add 10 * 8 = 80 to the centre, and 5 pixels down add 5 * 8 = 40 to the
  // width.
  tracker.OnMove(At(10, 5));
  float center, width;
  dynamic_cast<FloatTextureSceneLayer&>(controller.GetScene().GetLayer(0))
      .GetWindowCentreWidth(center, width);
  EXPECT_FLOAT_EQ(40 + 80, center);
  EXPECT_FLOAT_EQ(400 + 40, width);
  // One move gives one message, with the values already applied to the layer.
  EXPECT_EQ(1, listener->count);
  EXPECT_DOUBLE_EQ(120, listener->center);

  // The pointer is back at x = 0, so the centre returns to 40: moves count from the press. The
  // width would be 400 - 8000, which is negative, and is held at 1.
  tracker.OnMove(At(0, -1000)); // the width never goes below 1
  dynamic_cast<FloatTextureSceneLayer&>(controller.GetScene().GetLayer(0))
      .GetWindowCentreWidth(center, width);
  EXPECT_FLOAT_EQ(40, center);
  EXPECT_FLOAT_EQ(1, width);

  // Abort() also sends a message, so listeners follow the window back to its starting values and
  // do not keep those of the cancelled drag.
  tracker.Abort();
  EXPECT_DOUBLE_EQ(40, listener->center);
  EXPECT_DOUBLE_EQ(400, listener->width);
}

TEST_F(InteractionTest, InteractorChoosesByButton)
{
  std::shared_ptr<FakeViewport> viewport = FakeViewport::Create();
  ViewportController& controller = viewport->GetController();
  AddCtLayer(controller, 1); // the CT of the views, at depth 1
  const AffineTransform2D before = controller.GetSceneToCanvas();
  DefaultViewportInteractor interactor;

  // Left: windowing of depth 0, which holds no float texture: no tracker, nothing changes.
  EXPECT_EQ(nullptr, interactor.CreateTracker(viewport, controller, At(0, 0), 100, 100));
  // The same refusal through the controller: when the interactor gives no tracker, the press is
  // ignored and no drag becomes active.
  controller.PointerPressed(interactor, At(0, 0), 100, 100);
  EXPECT_FALSE(controller.HasActiveTracker());

  // The dynamic_cast yields null both for a missing tracker and for one of another type, so one
  // check covers both.
  EXPECT_NE(
      nullptr,
      dynamic_cast<PanSceneTracker*>(
          interactor.CreateTracker(viewport, controller, At(0, 0, PointerButton_Middle), 100, 100)
              .get()));
  EXPECT_NE(
      nullptr,
      dynamic_cast<ZoomSceneTracker*>(
          interactor.CreateTracker(viewport, controller, At(0, 0, PointerButton_Right), 100, 100)
              .get()));
  EXPECT_EQ(nullptr,
            interactor.CreateTracker(viewport, controller, At(0, 0, PointerButton_None), 100, 100));

  // Same button and position as in the first check. Only the layer depth differs, and depth 1 does
  // hold the float texture.
  interactor.SetWindowingLayer(1);
  EXPECT_NE(nullptr, dynamic_cast<GrayscaleWindowingSceneTracker*>(
                         interactor.CreateTracker(viewport, controller, At(0, 0), 100, 100).get()));
  // The two settings fail differently: None is a valid choice that gives no tracker, while Rotate
  // is refused with an exception because this interactor has no tracker for it.
  interactor.SetLeftButtonAction(DragAction_None);
  EXPECT_EQ(nullptr, interactor.CreateTracker(viewport, controller, At(0, 0), 100, 100));
  interactor.SetLeftButtonAction(DragAction_Rotate);
  EXPECT_EQ(
      Velkora::ErrorCode_ParameterOutOfRange,
      GetRaisedCode([&] { interactor.CreateTracker(viewport, controller, At(0, 0), 100, 100); }));
  EXPECT_FALSE(interactor.HasMouseHover());

  // Creating trackers must not move the view by itself; only their moves may.
  const ScenePoint p = OnCanvas(controller, 3, 4);
  const ScenePoint q = ScenePoint(3, 4).Apply(before);
  EXPECT_DOUBLE_EQ(q.GetX(), p.GetX());
}

TEST_F(InteractionTest, ADragEndsAtItsReleaseOrAtAnotherPress)
{
  std::shared_ptr<FakeViewport> viewport = FakeViewport::Create();
  ViewportController& controller = viewport->GetController();
  DefaultViewportInteractor interactor;

  // The right button during a middle-button pan ends the pan; the pan stays where it was.
  controller.PointerPressed(interactor, At(0, 0, PointerButton_Middle), 100, 100);
  ASSERT_TRUE(controller.HasActiveTracker());
  EXPECT_TRUE(controller.PointerMoved(At(10, 0, PointerButton_Middle)));
  // This press finds the pan still active. It is used up by ending the pan, so no zoom starts
  // although the right button normally gives one.
  controller.PointerPressed(interactor, At(10, 0, PointerButton_Right), 100, 100);
  EXPECT_FALSE(controller.HasActiveTracker());
  EXPECT_NEAR(10, OnCanvas(controller, 0, 0).GetX(), 1e-12);

  // Release ends a drag; a second release of the same tracker is a broken state.
  PanSceneTracker tracker(viewport, At(0, 0));
  // This tracker is driven directly, without the controller. It begins with one touch, so a single
  // release brings its count to zero and makes it inactive.
  tracker.OnRelease(At(0, 0));
  EXPECT_FALSE(tracker.IsActive());
  EXPECT_EQ("Assertion failed. Condition = \"currentTouchCount_ > 0\" Message = \"Wrong state in "
            "tracker\"",
            TestSupport::GetRaisedDetails([&] { tracker.OnRelease(At(0, 0)); }));
}

TEST_F(InteractionTest, TrackersOfAGoneViewportDoNothing)
{
  // The test has no expectations: it passes if none of the calls below raises or crashes. The
  // trackers must therefore look up their viewport at each call and cope with its absence.
  std::shared_ptr<FakeViewport> viewport = FakeViewport::Create();
  PanSceneTracker pan(viewport, At(0, 0));
  ZoomSceneTracker zoom(viewport, At(0, 0), 100);
  // No layer was added at depth 0, so this tracker must also be constructible when there is
  // nothing to window.
  GrayscaleWindowingSceneTracker windowing(viewport, 0, At(0, 0), 100, 100);
  // Drops the test's own reference, so the viewport can go while the three trackers are still in
  // use.
  viewport.reset();
  pan.OnMove(At(5, 5));
  zoom.OnMove(At(5, 50));
  windowing.OnMove(At(5, 5));
  pan.Abort();
  zoom.Abort();
}

TEST_F(InteractionTest, MouseEventsBecomeCanvasCoordinatesOfPixelCentres)
{
  struct Case
  {
    int domButton;
    PointerButton button;
  };
  // Browsers number the buttons 0, 1 and 2 from left to right. Other numbers must give None and
  // not raise, including -1, which browsers send when no button changed.
  const Case cases[] = {{0, PointerButton_Left},
                        {1, PointerButton_Middle},
                        {2, PointerButton_Right},
                        {3, PointerButton_None},
                        {-1, PointerButton_None}};
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.button, PointerInput::FromMouseEvent(c.domButton, 0, 0, 10, 10, false, false, false)
                            .GetMouseButton());
  }

  const PointerInput corner = PointerInput::FromMouseEvent(0, 0, 0, 800, 600, true, false, true);
  // The origin is the middle of the canvas and a pixel counts at its centre: 0 + 0.5 - 400 =
  // -399.5, and 0 + 0.5 - 300 = -299.5.
  EXPECT_DOUBLE_EQ(-399.5, corner.GetMainPosition().GetX());
  EXPECT_DOUBLE_EQ(-299.5, corner.GetMainPosition().GetY());
  EXPECT_TRUE(corner.IsAltModifier());
  EXPECT_FALSE(corner.IsControlModifier());
  EXPECT_TRUE(corner.IsShiftModifier());
  const PointerInput last = PointerInput::FromMouseEvent(0, 799, 599, 800, 600, false, true, false);
  // 799 + 0.5 - 400 = 399.5, the mirror image of the first pixel. Without the half pixel the two
  // corners would not be symmetric.
  EXPECT_DOUBLE_EQ(399.5, last.GetMainPosition().GetX());
  EXPECT_DOUBLE_EQ(299.5, last.GetMainPosition().GetY());
}

TEST_F(InteractionTest, UndoStackUndoesAndRedoesInOrder)
{
  // Writes "-" and its name when undone and "+" and its name when redone, so the log shows which
  // commands ran and in what order.
  class Append : public UndoStack::ICommand
  {
  private:
    std::string& log_;
    char name_;

  public:
    Append(std::string& log, char name) : log_(log), name_(name) {}
    void Undo() const override { log_ += std::string("-") + name_; }
    void Redo() const override { log_ += std::string("+") + name_; }
  };

  // Declared before the stack, so it is destroyed after it: the commands hold a reference to this
  // string.
  std::string log;
  UndoStack stack;
  EXPECT_FALSE(stack.CanUndo());
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { stack.Undo(); }));
  stack.PushCommand(std::make_shared<Append>(log, 'a'));
  stack.PushCommand(std::make_shared<Append>(log, 'b'));
  stack.Undo();
  stack.Undo();
  stack.Redo();
  // The log starts with an undo, so pushing a command does not run it; whoever pushes has already
  // made the change. The undos run from the newest back, and the redo starts with the last one
  // undone.
  EXPECT_EQ("-b-a+a", log);

  // A new command drops the undone ones.
  stack.PushCommand(std::make_shared<Append>(log, 'c'));
  EXPECT_FALSE(stack.CanRedo());
  // At the time of the push only a was applied and b was undone. The stack is now a, c, so the two
  // undos log c and then a, and b does not come back.
  stack.Undo();
  stack.Undo();
  EXPECT_FALSE(stack.CanUndo());
  EXPECT_EQ("-b-a+a-c-a", log);
  EXPECT_EQ(Velkora::ErrorCode_NullPointer, GetRaisedCode([&] { stack.PushCommand(nullptr); }));
}
