// Setters of a text layer, which only count real changes.
#include "Scene2D/TextSceneLayer.h"

#include "Core/VelkoraException.h"

namespace VelkoraKrale
{
  namespace
  {
    // Holds a text with its style and position, and computes where the text starts relative to its
    // anchor. The setters go through Change(), which assigns and counts only when the value
    // differs, so setting the same text again gives renderers nothing to redo. The field and the
    // value must have the same type for T to be deduced.
    template <typename T>
    void Change(uint64_t& revision, T& field, const T& value)
    {
      if (!(field == value))
      {
        field = value;
        revision++;
      }
    }
  } // namespace

  TextSceneLayer::TextSceneLayer()
      : red_(255), green_(255), blue_(255), x_(0), y_(0), fontIndex_(0), anchor_(TextAnchor_Center),
        border_(0), revision_(0)
  {
  }

  // Each channel is compared separately, so one call can raise the revision by up to three; what
  // matters is that it rises.
  void TextSceneLayer::SetColor(uint8_t red, uint8_t green, uint8_t blue)
  {
    Change(revision_, red_, red);
    Change(revision_, green_, green);
    Change(revision_, blue_, blue);
  }

  void TextSceneLayer::SetPosition(double x, double y)
  {
    Change(revision_, x_, x);
    Change(revision_, y_, y);
  }

  void TextSceneLayer::SetText(const std::string& utf8)
  {
    Change(revision_, text_, utf8);
  }

  void TextSceneLayer::SetFontIndex(unsigned int index)
  {
    Change(revision_, fontIndex_, index);
  }

  void TextSceneLayer::SetAnchor(TextAnchor anchor)
  {
    Change(revision_, anchor_, anchor);
  }

  void TextSceneLayer::SetBorder(unsigned int border)
  {
    Change(revision_, border_, border);
  }

  // Y grows downwards. For a text of 100 x 20 pixels and a border of 10, TopLeft gives (10, 10),
  // BottomRight gives (-110, -30) and Center gives (-50, -10).
  void TextSceneLayer::ComputeAnchorTranslation(double& deltaX, double& deltaY, TextAnchor anchor,
                                                unsigned int width, unsigned int height,
                                                unsigned int border)
  {
    // Converted to double before any negation, because negating an unsigned int would wrap to a
    // large positive number.
    const double w = width;
    const double h = height;
    const double b = border;
    switch (anchor)
    {
    case TextAnchor_BottomLeft:
      deltaX = b;
      deltaY = -h - b;
      break;
    case TextAnchor_BottomCenter:
      // The border does not act along an axis on which the text is centred; here it only moves the
      // text vertically.
      deltaX = -w / 2.0;
      deltaY = -h - b;
      break;
    case TextAnchor_BottomRight:
      deltaX = -w - b;
      deltaY = -h - b;
      break;
    case TextAnchor_CenterLeft:
      deltaX = b;
      deltaY = -h / 2.0;
      break;
    case TextAnchor_Center:
      deltaX = -w / 2.0;
      deltaY = -h / 2.0;
      break;
    case TextAnchor_CenterRight:
      deltaX = -w - b;
      deltaY = -h / 2.0;
      break;
    case TextAnchor_TopLeft:
      deltaX = b;
      deltaY = b;
      break;
    case TextAnchor_TopCenter:
      deltaX = -w / 2.0;
      deltaY = b;
      break;
    case TextAnchor_TopRight:
      deltaX = -w - b;
      deltaY = b;
      break;
    default:
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
  }
} // namespace VelkoraKrale
