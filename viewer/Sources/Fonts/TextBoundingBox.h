// The extent in pixels of a text laid out with an alphabet.
#pragma once

#include "Fonts/GlyphAlphabet.h"

namespace VelkoraKrale
{
  class TextBoundingBox : protected GlyphAlphabet::ITextVisitor
  {
  private:
    int left_;
    int top_;
    int right_;
    int bottom_;
    unsigned int countCharacters_;

  protected:
    virtual void Visit(uint32_t unicode, int x, int y, unsigned int width, unsigned int height,
                       const Velkora::IDynamicObject* payload) override;

  public:
    // The box always holds the first pen position (0, 0), even for an empty text.
    TextBoundingBox(const GlyphAlphabet& alphabet, const std::string& utf8);

    int GetLeft() const { return left_; }

    int GetTop() const { return top_; }

    int GetRight() const { return right_; }

    int GetBottom() const { return bottom_; }

    unsigned int GetWidth() const { return static_cast<unsigned int>(right_ - left_); }

    unsigned int GetHeight() const { return static_cast<unsigned int>(bottom_ - top_); }

    unsigned int GetCharactersCount() const { return countCharacters_; }
  };
} // namespace VelkoraKrale
