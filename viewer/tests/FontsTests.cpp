// Glyphs, text layout and measurement, glyph texture packing and text quads; FreeType on the
// embedded font.
#include "Fonts/DefaultFont.h"
#include "Fonts/DynamicBitmap.h"
#include "Fonts/FontRenderer.h"
#include "Fonts/GlyphBitmapSet.h"
#include "Fonts/GlyphTextureAlphabet.h"
#include "Fonts/TextBoundingBox.h"
#include "Fonts/TextWrapper.h"
#include "OpenGL/OpenGLTextCoordinates.h"
#include "Scene2D/TextSceneLayer.h"

#include "Images/ImageProcessing.h"
#include "Toolbox/Toolbox.h"

#include "support/ViewerTestSupport.h"

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  class FontsTest : public TestSupport::LoggedTest
  {
  };

  // A glyph of width x height whose bitmap is filled with `coverage`.
  Glyph* MakeGlyph(unsigned int width, unsigned int height, int left, int top, int advance,
                   unsigned int lineHeight, uint8_t coverage)
  {
    Velkora::Image bitmap(Velkora::PixelFormat_Grayscale8, width, height);
    if (width > 0 && height > 0)
    {
      Velkora::SetImageValue(bitmap, coverage);
    }
    const Glyph metrics(width, height, left, top, advance, lineHeight);
    return new Glyph(metrics, new DynamicBitmap(bitmap));
  }

  // "a" 5 x 6 drawn 1 right of and 6 above the pen, advancing by 7; "b" taller; " " empty.
  void MakeAlphabet(GlyphAlphabet& alphabet)
  {
    alphabet.Register('a', MakeGlyph(5, 6, 1, -6, 7, 10, 200));
    alphabet.Register('b', MakeGlyph(4, 9, 0, -9, 5, 12, 100));
    alphabet.Register(' ', MakeGlyph(0, 0, 0, 0, 4, 10, 0));
  }

  struct Placed
  {
    uint32_t unicode;
    int x;
    int y;
  };

  class Recorder : public GlyphAlphabet::ITextVisitor
  {
  public:
    std::vector<Placed> placed;

    void Visit(uint32_t unicode, int x, int y, unsigned int, unsigned int,
               const Velkora::IDynamicObject*) override
    {
      placed.push_back(Placed{unicode, x, y});
    }
  };

  // The font file that the build cuts to the embedded font.
  std::string ReadWholeFont()
  {
    std::ifstream file(KRALE_VIEWER_FONT_ORIGINAL, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
  }

  // Every character that a one-byte character set of the framework gives, as GlyphBitmapSet
  // reads them.
  std::set<uint32_t> GetOneByteCharacters()
  {
    std::set<uint32_t> characters;
    for (int encoding = Velkora::Encoding_Ascii; encoding <= Velkora::Encoding_SimplifiedChinese;
         encoding++)
    {
      for (unsigned int byte = 0; byte < 256; byte++)
      {
        const std::string utf8 =
            Velkora::Toolbox::ConvertToUtf8(std::string(1, static_cast<char>(byte)),
                                            static_cast<Velkora::Encoding>(encoding), false);
        if (!utf8.empty())
        {
          uint32_t unicode;
          size_t length;
          Velkora::Toolbox::Utf8ToUnicodeCharacter(unicode, length, utf8, 0);
          characters.insert(unicode);
        }
      }
    }
    return characters;
  }

  bool IsSameGlyph(const Glyph& a, const Glyph& b)
  {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() ||
        a.GetOffsetLeft() != b.GetOffsetLeft() || a.GetOffsetTop() != b.GetOffsetTop() ||
        a.GetAdvanceX() != b.GetAdvanceX() || a.GetLineHeight() != b.GetLineHeight())
    {
      return false;
    }
    const Velkora::ImageAccessor& bitmapA =
        dynamic_cast<const DynamicBitmap&>(a.GetPayload()).GetBitmap();
    const Velkora::ImageAccessor& bitmapB =
        dynamic_cast<const DynamicBitmap&>(b.GetPayload()).GetBitmap();
    for (unsigned int y = 0; y < a.GetHeight(); y++)
    {
      if (memcmp(bitmapA.GetConstRow(y), bitmapB.GetConstRow(y), a.GetWidth()) != 0)
      {
        return false;
      }
    }
    return true;
  }
} // namespace

TEST_F(FontsTest, LayoutStartsEachLineAtTheLeftOneLineHeightLower)
{
  GlyphAlphabet alphabet;
  MakeAlphabet(alphabet);
  EXPECT_EQ(12u, alphabet.GetLineHeight());

  Recorder recorder;
  alphabet.Layout(recorder, "ab\r\nz a"); // no "z": skipped without moving the pen
  ASSERT_EQ(4u, recorder.placed.size());
  EXPECT_EQ('a', recorder.placed[0].unicode);
  EXPECT_EQ(1, recorder.placed[0].x);
  EXPECT_EQ(-6, recorder.placed[0].y);
  EXPECT_EQ(7, recorder.placed[1].x); // after the advance of "a"
  EXPECT_EQ(-9, recorder.placed[1].y);
  EXPECT_EQ(' ', recorder.placed[2].unicode);
  EXPECT_EQ(0, recorder.placed[2].x);
  EXPECT_EQ(12, recorder.placed[2].y);
  EXPECT_EQ(4 + 1, recorder.placed[3].x);
  EXPECT_EQ(12 - 6, recorder.placed[3].y);

  EXPECT_EQ(Velkora::ErrorCode_BadFileFormat,
            GetRaisedCode([&] { alphabet.Layout(recorder, std::string("a\xc3", 2)); }));
}

TEST_F(FontsTest, TextBoundingBoxHoldsThePenOrigin)
{
  GlyphAlphabet alphabet;
  MakeAlphabet(alphabet);

  const TextBoundingBox empty(alphabet, "");
  EXPECT_EQ(0u, empty.GetWidth());
  EXPECT_EQ(0u, empty.GetHeight());

  const TextBoundingBox box(alphabet, "ab\na");
  EXPECT_EQ(0, box.GetLeft());    // the pen, left of the first glyph at 1
  EXPECT_EQ(-9, box.GetTop());    // the top of "b"
  EXPECT_EQ(11, box.GetRight());  // "b" at 7, 4 wide
  EXPECT_EQ(12, box.GetBottom()); // the second line's "a": 12 - 6 + 6
  EXPECT_EQ(11u, box.GetWidth());
  EXPECT_EQ(21u, box.GetHeight());
  EXPECT_EQ(3u, box.GetCharactersCount());
}

TEST_F(FontsTest, PackingFillsRowsOfSquareRootCellsInCodePointOrder)
{
  GlyphAlphabet alphabet;
  for (uint32_t i = 0; i < 250; i++)
  {
    alphabet.Register(1000 - i,
                      MakeGlyph(1 + i % 3, 2 + i % 5, 0, 0, 1, 1, static_cast<uint8_t>(i)));
  }
  const GlyphTextureAlphabet packed(alphabet);
  // Cells of 3 x 6; sqrt(250) = 15.8 rounds to 16 columns, and 250 / 16 makes 16 rows.
  EXPECT_EQ(16u * 3u, packed.GetTextureWidth());
  EXPECT_EQ(16u * 6u, packed.GetTextureHeight());
  EXPECT_EQ(Velkora::PixelFormat_RGBA32, packed.GetTexture().GetFormat());

  // Code point 751 (i = 249) is the first in increasing order: cell (0, 0); 752 (i = 248) next.
  auto cellOf = [&packed](uint32_t unicode)
  {
    class Finder : public GlyphAlphabet::ITextVisitor
    {
    public:
      const GlyphTextureAlphabet::TextureLocation* location = nullptr;
      void Visit(uint32_t, int, int, unsigned int, unsigned int,
                 const Velkora::IDynamicObject* payload) override
      {
        location = dynamic_cast<const GlyphTextureAlphabet::TextureLocation*>(payload);
      }
    } finder;
    std::string utf8;
    utf8 += static_cast<char>(0xc0 | (unicode >> 6));
    utf8 += static_cast<char>(0x80 | (unicode & 0x3f));
    packed.GetAlphabet().Layout(finder, utf8);
    return finder.location;
  };
  ASSERT_NE(nullptr, cellOf(751));
  EXPECT_EQ(0u, cellOf(751)->GetX());
  EXPECT_EQ(3u, cellOf(752)->GetX());
  EXPECT_EQ(0u, cellOf(751 + 16)->GetX()); // second row
  EXPECT_EQ(6u, cellOf(751 + 16)->GetY());

  // Texels are (0, 0, 0, coverage); the rest of a cell is fully transparent. Glyph i = 249 is
  // 1 x 6 pixels.
  const uint8_t* first = static_cast<const uint8_t*>(packed.GetTexture().GetConstRow(0));
  EXPECT_EQ(0, first[0] + first[1] + first[2]);
  EXPECT_EQ(249, first[3]);
  EXPECT_EQ(0, first[4 + 3]);
  EXPECT_EQ(249, static_cast<const uint8_t*>(packed.GetTexture().GetConstRow(5))[3]);
}

TEST_F(FontsTest, PackingRefusesGlyphsWithoutBitmaps)
{
  GlyphAlphabet bare;
  bare.Register('a', new Glyph(Glyph(1, 1, 0, 0, 1, 1), nullptr));
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls,
            GetRaisedCode([&] { GlyphTextureAlphabet packed(bare); }));

  GlyphAlphabet wrong;
  wrong.Register(
      'a', new Glyph(Glyph(1, 1, 0, 0, 1, 1), new GlyphTextureAlphabet::TextureLocation(0, 0)));
  EXPECT_EQ(Velkora::ErrorCode_InternalError,
            GetRaisedCode([&] { GlyphTextureAlphabet packed(wrong); }));
}

TEST_F(FontsTest, TextQuadsStartAtTheTopLeftCornerOfTheText)
{
  GlyphAlphabet alphabet;
  MakeAlphabet(alphabet);
  const GlyphTextureAlphabet packed(alphabet); // 3 glyphs: 2 columns of 5 x 9 cells, 2 rows
  ASSERT_EQ(10u, packed.GetTextureWidth());
  ASSERT_EQ(18u, packed.GetTextureHeight());

  const OpenGLTextCoordinates coordinates(packed, "a b");
  ASSERT_EQ(2u * 12u, coordinates.GetRenderingCoords().size()); // the space draws nothing
  EXPECT_EQ(coordinates.GetTextureCoords().size(), coordinates.GetRenderingCoords().size());

  // The box runs from (0, -9) to (15, 0): "a" (at x 1, y -6) starts 1 right, 3 down.
  EXPECT_EQ(15u, coordinates.GetTextWidth());
  EXPECT_EQ(9u, coordinates.GetTextHeight());
  const std::vector<float> firstQuad(coordinates.GetRenderingCoords().begin(),
                                     coordinates.GetRenderingCoords().begin() + 12);
  EXPECT_EQ((std::vector<float>{1, 3, 1, 9, 6, 3, 6, 3, 1, 9, 6, 9}), firstQuad);

  // "a" is the second code point (after " "): the cell at (5, 0).
  EXPECT_FLOAT_EQ(5.0f / 10.0f, coordinates.GetTextureCoords()[0]);
  EXPECT_FLOAT_EQ(0.0f, coordinates.GetTextureCoords()[1]);
  EXPECT_FLOAT_EQ(10.0f / 10.0f, coordinates.GetTextureCoords()[10]);
  EXPECT_FLOAT_EQ(6.0f / 18.0f, coordinates.GetTextureCoords()[11]);

  GlyphAlphabet none;
  const GlyphTextureAlphabet empty(none);
  EXPECT_EQ(Velkora::ErrorCode_InternalError,
            GetRaisedCode([&] { OpenGLTextCoordinates c(empty, "a"); }));
}

TEST_F(FontsTest, AnchorsPlaceTheTextAroundItsPoint)
{
  struct Case
  {
    TextAnchor anchor;
    double dx;
    double dy;
  };
  // A 40 x 10 text with a border of 20 pixels.
  const Case cases[] = {
      {TextAnchor_BottomLeft, 20, -30},   {TextAnchor_BottomCenter, -20, -30},
      {TextAnchor_BottomRight, -60, -30}, {TextAnchor_CenterLeft, 20, -5},
      {TextAnchor_Center, -20, -5},       {TextAnchor_CenterRight, -60, -5},
      {TextAnchor_TopLeft, 20, 20},       {TextAnchor_TopCenter, -20, 20},
      {TextAnchor_TopRight, -60, 20},
  };
  for (const Case& c : cases)
  {
    double dx, dy;
    TextSceneLayer::ComputeAnchorTranslation(dx, dy, c.anchor, 40, 10, 20);
    EXPECT_DOUBLE_EQ(c.dx, dx) << "anchor " << c.anchor;
    EXPECT_DOUBLE_EQ(c.dy, dy) << "anchor " << c.anchor;
  }

  double dx, dy;
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode(
                [&] {
                  TextSceneLayer::ComputeAnchorTranslation(dx, dy, static_cast<TextAnchor>(9), 1, 1,
                                                           0);
                }));
}

TEST_F(FontsTest, FreeTypeRendersTheEmbeddedFont)
{
  std::string font;
  DefaultFont::GetTrueType(font);

  FontRenderer renderer;
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { renderer.Render('A'); }));
  EXPECT_EQ("First call LoadFont()", TestSupport::GetRaisedDetails([&] { renderer.Render('A'); }));

  renderer.LoadFont(font, 24);
  std::unique_ptr<Glyph> glyph(renderer.Render('A'));
  EXPECT_GT(glyph->GetWidth(), 10u);
  EXPECT_GT(glyph->GetHeight(), 10u);
  EXPECT_LT(glyph->GetOffsetTop(), -10); // above the baseline
  EXPECT_GT(glyph->GetAdvanceX(), 10);
  EXPECT_GE(glyph->GetLineHeight(), 24u);
  const Velkora::ImageAccessor& bitmap =
      dynamic_cast<const DynamicBitmap&>(glyph->GetPayload()).GetBitmap();
  EXPECT_EQ(Velkora::PixelFormat_Grayscale8, bitmap.GetFormat());
  EXPECT_EQ(glyph->GetWidth(), bitmap.GetWidth());

  // Latin-1: every byte is a character.
  GlyphBitmapSet set;
  set.LoadCharacterSet(renderer, Velkora::Encoding_Latin1);
  EXPECT_EQ(256u, set.GetAlphabet().GetSize());
  const TextBoundingBox box(set.GetAlphabet(), "Slice 60 / 120\n\xc3\xa9t\xc3\xa9"); // "été"
  EXPECT_EQ(14u + 3u, box.GetCharactersCount());
  EXPECT_GT(box.GetHeight(), set.GetAlphabet().GetLineHeight());

  FontRenderer broken;
  EXPECT_EQ(Velkora::ErrorCode_InternalError,
            GetRaisedCode([&] { broken.LoadFont("not a font", 24); }));
  EXPECT_NE(std::string::npos, error_.str().find("Error in FreeType: "));
}

// The build embeds the font cut to the characters of the one-byte character sets: each of them,
// and a character that neither font has, renders as from the whole font at the overlay's sizes.
TEST_F(FontsTest, EmbeddedFontRendersTheOneByteCharacterSetsAsTheWholeFont)
{
  std::string embedded;
  DefaultFont::GetTrueType(embedded);
  const std::string whole = ReadWholeFont();
  EXPECT_LT(embedded.size(), whole.size() / 4);

  std::set<uint32_t> characters = GetOneByteCharacters();
  EXPECT_GT(characters.size(), 700u);
  characters.insert(0x4E00); // a CJK ideograph: the missing glyph of both

  for (unsigned int size : {24u, 32u})
  {
    FontRenderer fromEmbedded;
    fromEmbedded.LoadFont(embedded, size);
    FontRenderer fromWhole;
    fromWhole.LoadFont(whole, size);
    for (uint32_t unicode : characters)
    {
      const std::unique_ptr<Glyph> glyph(fromEmbedded.Render(unicode));
      const std::unique_ptr<Glyph> expected(fromWhole.Render(unicode));
      ASSERT_TRUE(IsSameGlyph(*expected, *glyph))
          << "U+" << std::hex << unicode << std::dec << " at " << size;
    }
  }
}

TEST(TextWrapper, LongLinesGoOnOverIndentedLinesBrokenAtBlanks)
{
  // Every character (every UTF-8 sequence) one unit wide.
  const TextWrapper::Measure measure = [](const std::string& text)
  {
    unsigned int width = 0;
    for (char c : text)
      width += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return width;
  };
  const struct
  {
    const char* text;
    unsigned int width;
    const char* wrapped;
  } cases[] = {
      {"CT : 120 slices\nDose : up to 62.3 GY", 20, "CT : 120 slices\nDose : up to 62.3 GY"},
      {"Structures : no structure set in this study", 20,
       "Structures : no\n  structure set in\n  this study"},
      {"CT : failed, server unreachable", 31, "CT : failed, server unreachable"},
      {"a verylongidentifierwithoutblanks", 10, "a\n  verylong\n  identifi\n  erwithou\n  tblanks"},
      {"Dose : Ä Ö Ü ééééééééé", 8, "Dose : Ä\n  Ö Ü\n  éééééé\n  ééé"},
      {"", 5, ""},
      {"x\n\ny", 5, "x\n\ny"},
  };
  for (const auto& c : cases)
  {
    const std::string wrapped = TextWrapper::Wrap(c.text, c.width, measure);
    EXPECT_EQ(c.wrapped, wrapped) << c.text;
    std::istringstream lines(wrapped);
    for (std::string line; std::getline(lines, line);)
      EXPECT_LE(measure(line), c.width) << line;
  }
}
