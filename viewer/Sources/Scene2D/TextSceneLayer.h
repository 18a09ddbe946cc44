// A text drawn in canvas pixels at a scene position: it keeps its size whatever the zoom.
#pragma once

#include "Scene2D/ISceneLayer.h"

#include "KraleEnumerations.h"

#include <string>

namespace VelkoraKrale
{
  class TextSceneLayer : public ISceneLayer
  {
  private:
    uint8_t red_;
    uint8_t green_;
    uint8_t blue_;
    double x_;
    double y_;
    std::string text_; // UTF-8
    unsigned int fontIndex_;
    TextAnchor anchor_;
    unsigned int border_; // Pixels between the anchor and the text
    uint64_t revision_;

  public:
    TextSceneLayer();

    // Every setter changes the revision only when the value changes.
    void SetColor(uint8_t red, uint8_t green, uint8_t blue);

    void SetPosition(double x, double y);

    void SetText(const std::string& utf8);

    void SetFontIndex(unsigned int index);

    void SetAnchor(TextAnchor anchor);

    void SetBorder(unsigned int border);

    uint8_t GetRed() const { return red_; }

    uint8_t GetGreen() const { return green_; }

    uint8_t GetBlue() const { return blue_; }

    double GetX() const { return x_; }

    double GetY() const { return y_; }

    const std::string& GetText() const { return text_; }

    unsigned int GetFontIndex() const { return fontIndex_; }

    TextAnchor GetAnchor() const { return anchor_; }

    unsigned int GetBorder() const { return border_; }

    // Where a text of width x height pixels starts (its top-left corner), relative to the pixel
    // of its anchor point; a border moves it that many pixels inward, except for a centred text.
    // ErrorCode_ParameterOutOfRange for an anchor outside the enumeration.
    static void ComputeAnchorTranslation(double& deltaX, double& deltaY, TextAnchor anchor,
                                         unsigned int width, unsigned int height,
                                         unsigned int border);

    virtual ISceneLayer* Clone() const override { return new TextSceneLayer(*this); }

    virtual Type GetLayerType() const override { return Type_Text; }

    // Always empty: a text does not count when the view is fitted to the content.
    virtual void GetBounds(BoundingBox2D& target) const override { target.Clear(); }

    virtual uint64_t GetRevision() const override { return revision_; }
  };
} // namespace VelkoraKrale
