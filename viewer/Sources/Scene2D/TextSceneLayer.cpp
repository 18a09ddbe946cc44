// Setters of a text layer, which only count real changes.
#include "TextSceneLayer.h"

namespace VelkoraKrale
{
  namespace
  {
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
} // namespace VelkoraKrale
