// Measuring a text.
#include "Fonts/TextBoundingBox.h"

#include <algorithm>

namespace VelkoraKrale
{
  // Measures a text by laying it out with itself as the visitor; the bounds have to be zero before
  // Layout() starts, since each visit can only widen them.
  TextBoundingBox::TextBoundingBox(const GlyphAlphabet& alphabet, const std::string& utf8)
      : left_(0), top_(0), right_(0), bottom_(0), countCharacters_(0)
  {
    alphabet.Layout(*this, utf8);
  }

  void TextBoundingBox::Visit(uint32_t unicode, int x, int y, unsigned int width,
                              unsigned int height, const Velkora::IDynamicObject* payload)
  {
    left_ = std::min(left_, x);
    // Right and bottom are exclusive: a bitmap 5 wide at x = 2 gives 7.
    right_ = std::max(right_, x + static_cast<int>(width));
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y + static_cast<int>(height));
    countCharacters_++;
  }
} // namespace VelkoraKrale
