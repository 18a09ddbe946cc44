// The common part of the texture layers: an owned image placed in the scene by an origin,
// spacing, angle and flips, or by a transform set by hand (a cutting plane's, for instance).
#pragma once

#include "Geometry/AffineTransform2D.h"
#include "Scene2D/ISceneLayer.h"

#include "Images/Image.h"

#include <memory>

namespace VelkoraKrale
{
  class PlaneGeometry;
  class Vector;

  class TextureBaseSceneLayer : public ISceneLayer
  {
  private:
    std::unique_ptr<Velkora::Image> texture_;
    double originX_;
    double originY_;
    double pixelSpacingX_;
    double pixelSpacingY_;
    double angle_;
    bool isLinearInterpolation_;
    bool flipX_;
    bool flipY_;
    uint64_t revision_;
    std::unique_ptr<AffineTransform2D> transform_; // Set by hand, overrides the fields above

  protected:
    // ErrorCode_NullPointer for a null texture; revision + 1.
    void SetTexture(std::unique_ptr<Velkora::Image> texture);

    void IncrementRevision() { revision_++; }

    // Every field but the texture and the revision, for Clone() of the subclasses.
    void CopyParameters(const TextureBaseSceneLayer& from);

  public:
    TextureBaseSceneLayer();

    void SetOrigin(double x, double y);

    double GetOriginX() const { return originX_; }

    double GetOriginY() const { return originY_; }

    // In scene units per texel, both > 0 (else ErrorCode_ParameterOutOfRange);
    // ErrorCode_BadSequenceOfCalls while a transform is set by hand.
    void SetPixelSpacing(double dx, double dy);

    double GetPixelSpacingX() const { return pixelSpacingX_; }

    double GetPixelSpacingY() const { return pixelSpacingY_; }

    // Radians.
    void SetAngle(double angle);

    double GetAngle() const { return angle_; }

    void SetLinearInterpolation(bool isLinearInterpolation);

    bool IsLinearInterpolation() const { return isLinearInterpolation_; }

    void SetFlipX(bool flip);

    void SetFlipY(bool flip);

    bool IsFlipX() const { return flipX_; }

    bool IsFlipY() const { return flipY_; }

    bool HasTexture() const { return texture_.get() != nullptr; }

    // ErrorCode_BadSequenceOfCalls without texture.
    const Velkora::ImageAccessor& GetTexture() const;

    // Replaces the placement from the fields by `transform`, until ClearTransform().
    void SetTransform(const AffineTransform2D& transform);

    void ClearTransform();

    // Places the texture on `plane` as its content sits in 3D: `origin` is the centre of pixel
    // (0, 0), `pixelOffsetX` and `pixelOffsetY` go from one pixel centre to the next along a row
    // and along a column (3-vectors, millimetres). Scene coordinates are those of the plane
    // anchored at the world origin, so that every layer cut by the same plane superimposes.
    void PlaceOnCuttingPlane(const PlaneGeometry& plane, const Vector& origin,
                             const Vector& pixelOffsetX, const Vector& pixelOffsetY);

    // Texture coordinates (0, 0 at the outer corner of the first pixel, width, height at the
    // opposite one) to scene coordinates.
    AffineTransform2D GetTransform() const;

    virtual void GetBounds(BoundingBox2D& target) const override;

    virtual uint64_t GetRevision() const override { return revision_; }
  };
} // namespace VelkoraKrale
