// Placement of a texture in the scene.
#include "Scene2D/TextureBaseSceneLayer.h"

#include "Core/VelkoraAssert.h"
#include "Geometry/PlaneGeometry.h"

namespace VelkoraKrale
{
  // Owns an image and works out the affine transform that places it in the scene. GetTransform()
  // returns the transform set by hand if there is one, and otherwise builds it from origin,
  // spacing, angle and flips; GetBounds() sends the image corners through that result.
  // PlaceOnCuttingPlane() derives a transform from 3D geometry and installs it as one set by hand.
  // The public setters raise the revision even when the value stays the same.
  TextureBaseSceneLayer::TextureBaseSceneLayer()
      : originX_(0), originY_(0), pixelSpacingX_(1), pixelSpacingY_(1), angle_(0),
        isLinearInterpolation_(false), flipX_(false), flipY_(false), revision_(0)
  {
  }

  void TextureBaseSceneLayer::SetTexture(std::unique_ptr<Velkora::Image> texture)
  {
    // A null texture is refused before the current image is released, so the layer keeps it on
    // failure.
    if (texture.get() == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
    texture_ = std::move(texture);
    IncrementRevision();
  }

  // The revision is deliberately left to the caller, as is the texture.
  void TextureBaseSceneLayer::CopyParameters(const TextureBaseSceneLayer& from)
  {
    originX_ = from.originX_;
    originY_ = from.originY_;
    pixelSpacingX_ = from.pixelSpacingX_;
    pixelSpacingY_ = from.pixelSpacingY_;
    angle_ = from.angle_;
    isLinearInterpolation_ = from.isLinearInterpolation_;
    flipX_ = from.flipX_;
    flipY_ = from.flipY_;
    if (from.transform_.get() != nullptr)
    {
      // A new object is allocated because each layer owns its transform; sharing the pointer would
      // free it twice.
      transform_.reset(new AffineTransform2D(*from.transform_));
    }
    else
    {
      // Drops any transform this layer already had, so that it follows the copied fields like the
      // source does.
      transform_.reset();
    }
  }

  void TextureBaseSceneLayer::SetOrigin(double x, double y)
  {
    originX_ = x;
    originY_ = y;
    IncrementRevision();
  }

  void TextureBaseSceneLayer::SetPixelSpacing(double dx, double dy)
  {
    // A spacing has no effect while a transform is set by hand, so it is refused. SetOrigin(),
    // SetAngle() and the flips are still accepted then, and show only after ClearTransform().
    if (transform_.get() != nullptr)
    {
      throw Velkora::VelkoraException(
          Velkora::ErrorCode_BadSequenceOfCalls,
          "A transform has been manually set, first call ClearTransform()", false);
    }
    if (dx <= 0 || dy <= 0)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    pixelSpacingX_ = dx;
    pixelSpacingY_ = dy;
    IncrementRevision();
  }

  void TextureBaseSceneLayer::SetAngle(double angle)
  {
    angle_ = angle;
    IncrementRevision();
  }

  void TextureBaseSceneLayer::SetLinearInterpolation(bool isLinearInterpolation)
  {
    isLinearInterpolation_ = isLinearInterpolation;
    IncrementRevision();
  }

  void TextureBaseSceneLayer::SetFlipX(bool flip)
  {
    flipX_ = flip;
    IncrementRevision();
  }

  void TextureBaseSceneLayer::SetFlipY(bool flip)
  {
    flipY_ = flip;
    IncrementRevision();
  }

  const Velkora::ImageAccessor& TextureBaseSceneLayer::GetTexture() const
  {
    VELKORA_THROW_IF("TextureBaseSceneLayer", !HasTexture(), Velkora::ErrorCode_BadSequenceOfCalls);
    return *texture_;
  }

  void TextureBaseSceneLayer::SetTransform(const AffineTransform2D& transform)
  {
    transform_.reset(new AffineTransform2D(transform));
    IncrementRevision();
  }

  void TextureBaseSceneLayer::ClearTransform()
  {
    transform_.reset();
    IncrementRevision();
  }

  void TextureBaseSceneLayer::PlaceOnCuttingPlane(const PlaneGeometry& plane, const Vector& origin,
                                                  const Vector& pixelOffsetX,
                                                  const Vector& pixelOffsetY)
  {
    // The outer corner of pixel (0, 0), moved by the plane's own origin so that the projection
    // gives coordinates relative to the plane anchored at the world origin.
    const Vector corner = origin + plane.GetOrigin() - 0.5 * pixelOffsetX - 0.5 * pixelOffsetY;

    // Three projected points fix the affine transform: the corner gives the translation, and the
    // steps to its two neighbours give the columns. With projections (10, 20), (10.5, 20) and (10,
    // 20.5), the rows are (0.5, 0, 10) and (0, 0.5, 20), so texture point (2, 0) lands on (11,
    // 20).
    double x0, y0, x1, y1, x2, y2;
    plane.ProjectToPlane(x0, y0, corner);
    plane.ProjectToPlane(x1, y1, corner + pixelOffsetX);
    plane.ProjectToPlane(x2, y2, corner + pixelOffsetY);

    SetTransform(AffineTransform2D(
        AffineTransform2D::Values{x1 - x0, x2 - x0, x0, y1 - y0, y2 - y0, y0, 0, 0, 1}));
  }

  AffineTransform2D TextureBaseSceneLayer::GetTransform() const
  {
    if (transform_.get() != nullptr)
    {
      return *transform_;
    }

    // The size only serves the flip, so the placement can be asked for before a texture is set.
    const unsigned int width = HasTexture() ? texture_->GetWidth() : 0;
    const unsigned int height = HasTexture() ? texture_->GetHeight() : 0;
    // Applied from the last factor to the first: flip within the image, shift by half a pixel,
    // scale, rotate, then move to the origin. The half-pixel shift makes the origin the centre of
    // the first displayed pixel and the pivot of the rotation. With spacing 2, origin 10 and no
    // angle or flip, texture x = 0 goes to -0.5, -1 and finally 9, while x = 0.5 lands on 10.
    return AffineTransform2D::Compose(AffineTransform2D::Translation(originX_, originY_),
                                      AffineTransform2D::Rotation(angle_),
                                      AffineTransform2D::Scaling(pixelSpacingX_, pixelSpacingY_),
                                      AffineTransform2D::Translation(-0.5, -0.5),
                                      AffineTransform2D::Flip(flipX_, flipY_, width, height));
  }

  void TextureBaseSceneLayer::GetBounds(BoundingBox2D& target) const
  {
    target.Clear();
    if (!HasTexture())
    {
      return;
    }

    const AffineTransform2D transform = GetTransform();
    const double width = texture_->GetWidth();
    const double height = texture_->GetHeight();
    // These are outer edges, hence width and not width - 1. All four corners are needed, since
    // after a rotation any of them can be an extreme.
    const double corners[4][2] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
    for (const auto& corner : corners)
    {
      double x = corner[0];
      double y = corner[1];
      transform.Apply(x, y);
      target.AddPoint(x, y);
    }
  }
} // namespace VelkoraKrale
