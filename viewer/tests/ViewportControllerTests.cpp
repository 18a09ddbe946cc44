// Messages of the viewport controller and its routing of pointer input to trackers.
#include "Messages/ObserverBase.h"
#include "Scene2D/ColorTextureSceneLayer.h"
#include "Scene2DViewport/ViewportController.h"

#include "support/ViewerTestSupport.h"

using namespace VelkoraKrale;

namespace
{
  class ViewportControllerTest : public TestSupport::LoggedTest
  {
  };

  class Listener : public ObserverBase<Listener>
  {
  public:
    // A count and not a flag, so that a change broadcast twice would be noticed.
    int transformChanges = 0;
    double center = 0;
    double width = 0;

    void OnTransform(const ViewportController::SceneTransformChanged&) { transformChanges++; }

    void OnWindowing(const ViewportController::GrayscaleWindowingChanged& message)
    {
      center = message.GetWindowCenter();
      width = message.GetWindowWidth();
    }
  };

  // A gesture that counts what it receives and ends at its first release or a further press.
  class CountingTracker : public IFlexiblePointerTracker
  {
  public:
    int moves = 0;
    bool alive = true;

    void OnMove(const PointerInput&) override { moves++; }
    void OnRelease(const PointerInput&) override { alive = false; }
    void OnPress(const PointerInput&) override { alive = false; }
    bool IsActive() const override { return alive; }
    // Does nothing, not even ending the gesture; the tests end it by a press or a release.
    void Abort() override {}
  };

  class OneTrackerInteractor : public IViewportInteractor
  {
  public:
    int created = 0;
    // Shared with the controller, so a test can still read the counts of the latest tracker
    // whatever the controller does with its own pointer.
    std::shared_ptr<CountingTracker> last;

    std::shared_ptr<IFlexiblePointerTracker> CreateTracker(std::weak_ptr<IViewport>,
                                                           const ViewportController&,
                                                           const PointerInput& input, unsigned int,
                                                           unsigned int) override
    {
      // A null tracker means that the press starts no gesture, and created does not count it.
      if (input.GetMouseButton() == PointerButton_None)
      {
        return nullptr;
      }
      created++;
      last = std::make_shared<CountingTracker>();
      return last;
    }

    bool HasMouseHover() const override { return false; }
    void HandleMouseHover(IViewport&, const PointerInput&) override {}
  };
} // namespace

TEST_F(ViewportControllerTest, TransformChangesAreBroadcastWithTheScale)
{
  // The weak pointer is empty: what is tested here works without a viewport behind the controller.
  auto controller = std::make_shared<ViewportController>(std::weak_ptr<IViewport>());
  auto listener = std::make_shared<Listener>();
  listener->Subscribe<ViewportController::SceneTransformChanged>(*controller,
                                                                 &Listener::OnTransform);
  listener->Subscribe<ViewportController::GrayscaleWindowingChanged>(*controller,
                                                                     &Listener::OnWindowing);
  EXPECT_DOUBLE_EQ(1.0, controller->GetSceneUnitsPerPixel());

  // Four pixels per scene unit, so one pixel covers 1 / 4 = 0.25 units.
  controller->SetSceneToCanvas(AffineTransform2D::Scaling(4, 4));
  EXPECT_EQ(1, listener->transformChanges);
  EXPECT_DOUBLE_EQ(0.25, controller->GetSceneUnitsPerPixel());

  // 512 texels of 0.5 mm on a 600-pixel-high canvas: 256 mm over 600 pixels.
  Velkora::Image image(Velkora::PixelFormat_Grayscale8, 512, 512);
  ColorTextureSceneLayer* layer = new ColorTextureSceneLayer(image);
  layer->SetPixelSpacing(0.5, 0.5);
  controller->GetScene().SetLayer(1, layer);
  controller->FitToCanvas(800, 600);
  EXPECT_EQ(2, listener->transformChanges);
  // The height decides the fit: 256 mm need 256 / 600 = 0.427 mm per pixel, against 256 / 800 =
  // 0.32 for the width. The larger value is taken, as the smaller one would cut off the top and
  // bottom.
  EXPECT_NEAR(256.0 / 600.0, controller->GetSceneUnitsPerPixel(), 1e-12);

  controller->NotifyWindowingChanged(40, 400);
  EXPECT_DOUBLE_EQ(40, listener->center);
  EXPECT_DOUBLE_EQ(400, listener->width);
}

TEST_F(ViewportControllerTest, PointerRoutingFollowsTheActiveTracker)
{
  // The extra parentheses are needed: without them the line would declare a function named
  // controller instead of an object.
  ViewportController controller((std::weak_ptr<IViewport>()));
  OneTrackerInteractor interactor;
  const PointerInput middle(PointerButton_Middle, ScenePoint(1, 2));

  // The result tells whether a tracker received the move.
  EXPECT_FALSE(controller.PointerMoved(middle)); // no tracker yet

  controller.PointerPressed(interactor, PointerInput(PointerButton_None, ScenePoint()), 10, 10);
  // The interactor returned null for this press, so the controller must remain without a tracker
  // and accept the next press as a new start.
  EXPECT_FALSE(controller.HasActiveTracker());

  controller.PointerPressed(interactor, middle, 10, 10);
  ASSERT_TRUE(controller.HasActiveTracker());
  EXPECT_TRUE(controller.PointerMoved(middle));
  EXPECT_EQ(1, interactor.last->moves);

  // A further press while dragging goes to the tracker, which ends: no new tracker is made.
  controller.PointerPressed(interactor, PointerInput(PointerButton_Right, ScenePoint()), 10, 10);
  // OnPress makes the tracker inactive, and the controller must then let go of it. The right
  // button would get a tracker from this interactor if it were asked, so the count staying at 1
  // shows that it was not.
  EXPECT_FALSE(controller.HasActiveTracker());
  EXPECT_EQ(1, interactor.created);

  // Once the first gesture has ended, the same press starts another, which this time ends by its
  // release.
  controller.PointerPressed(interactor, middle, 10, 10);
  controller.PointerReleased(middle);
  EXPECT_FALSE(controller.HasActiveTracker());
  controller.PointerReleased(middle); // nothing active: nothing happens
}
