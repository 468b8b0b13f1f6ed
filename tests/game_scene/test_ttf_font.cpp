// TrueType texts with DejaVu Sans: measuring into lines (wrapping between
// words and CJK characters, words wider than the line, three dots), the
// raster (clipped at every side, colour, alignment, custom symbols), the
// shared faces and the failures of font files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "file.h"
#include "game_system_text.h"
#include "mono_bdf.h"
#include "pack_builder.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "stream.h"
#include "support_device.h"
#include "support_fonts.h"
#include "support_models.h"
#include "support_text.h"
#include "texture.h"
#include "ttf_font.h"

namespace {

class TTFFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Open(64, 64, GlApi::Gles2)) << m_dev.LastError();
        RegisterGraphicsTypesAsDevice();
        cGameSystemText::Register();
        ASSERT_TRUE(LinkDejaVu(m_dir.path()));
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(m_dir.path()));
    }

    int Advance(TTFFont& font, const std::wstring& text)
    {
        int width = 0;
        for (wchar_t c : text) {
            TTFFont::sGlyphMetrics m;
            EXPECT_TRUE(font.GetCharMetrics(c, m)) << static_cast<int>(c);
            width += m.advance;
        }
        return width;
    }

    struct sMeasure {
        std::vector<TTFFont::LineParams> lines;
        int width = 0;
        int height = 0;
    };
    sMeasure Measure(TTFFont& font, const std::wstring& text, int flags, int limit)
    {
        sMeasure m;
        m.width = limit;
        EXPECT_TRUE(font.CountSizeParams(text, m.lines, flags, m.width, m.height));
        return m;
    }
    // The characters each line draws.
    static std::vector<std::wstring> LineTexts(const std::wstring& text, const sMeasure& m)
    {
        std::vector<std::wstring> out;
        for (const TTFFont::LineParams& line : m.lines) {
            std::wstring s;
            for (int i = line.begin; i < line.end && i < static_cast<int>(text.size()); ++i)
                if (text[static_cast<std::size_t>(i)] != L'\n')
                    s += text[static_cast<std::size_t>(i)];
            out.push_back(s);
        }
        return out;
    }

    // The alpha of image pixel (x, y) of a raster in `stream`.
    static int Alpha(const cMemoryStream& stream, int imageWidth, int x, int y)
    {
        return stream.data()[(static_cast<std::size_t>(y) * imageWidth + x) * 4 + 3];
    }

    ScratchDir m_dir{"ttf_fonts"};
    cTestDevice m_dev;
};

const std::wstring kHexagrams = L"\x4DC0\x4DC1\x4DC2\x4DC3\x4DC4";  // CJK to the word splitter, drawn by DejaVu

TEST_F(TTFFontTest, LinesBreakBetweenWordsAndBetweenCJKCharacters)
{
    TTFFont font("dejavu", 18);
    const int space = Advance(font, L" ");
    const int hexagram = Advance(font, L"\x4DC0");
    const struct {
        const char* what;
        std::wstring text;
        int limit;
        std::vector<std::wstring> lines;
    } cases[] = {
        {"empty", L"", 1000, {L""}},
        {"all fits", L"ab cd", 1000, {L"ab cd"}},
        {"a word goes down whole", L"ab cd ef", Advance(font, L"ab cd") + 1, {L"ab cd", L"ef"}},
        {"a word wider than the line stays whole", L"a abcdefghij b", Advance(font, L"abc"),
         {L"a ", L"abcdefghij", L"b"}},
        {"a Latin word is never broken", L"abcdefgh", Advance(font, L"ab"), {L"abcdefgh"}},
        {"CJK breaks between any two", kHexagrams, 3 * hexagram + 1, {L"\x4DC0\x4DC1\x4DC2", L"\x4DC3\x4DC4"}},
        {"a CJK character wider than the line takes a line of its own", L"\x4DC0\x4DC1", hexagram / 2,
         {L"\x4DC0", L"\x4DC1"}},
        {"CJK after a word fills the line first", L"ab " + kHexagrams, Advance(font, L"ab ") + 2 * hexagram,
         {L"ab \x4DC0\x4DC1", L"\x4DC2\x4DC3\x4DC4"}},
        {"line breaks", L"ab\ncd", 1000, {L"ab", L"cd"}},
        {"an empty line", L"ab\n\ncd", 1000, {L"ab", L"", L"cd"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const sMeasure m = Measure(font, c.text, 0, c.limit);
        EXPECT_EQ(LineTexts(c.text, m), c.lines);
        int widest = 0;
        for (const std::wstring& line : c.lines)
            widest = std::max(widest, Advance(font, line));
        EXPECT_EQ(m.width, widest);
    }
    EXPECT_GT(space, 0);
    // Only the word wider than the line makes the text wider than it.
    EXPECT_GT(Measure(font, L"a abcdefghij b", 0, Advance(font, L"abc")).width, Advance(font, L"abc"));
}

TEST_F(TTFFontTest, LineHeightsReachFromTheHighestGlyphToTheLowestPlusTheSpacing)
{
    TTFFont font("dejavu", 18);
    TTFFont::sGlyphMetrics a, g, h;
    ASSERT_TRUE(font.GetCharMetrics(L'a', a) && font.GetCharMetrics(L'g', g) && font.GetCharMetrics(L'h', h));
    const int descentG = g.height - g.bearing_y;
    ASSERT_GT(descentG, 0);
    ASSERT_GT(h.bearing_y, a.bearing_y);

    EXPECT_EQ(Measure(font, L"a", 0, 1000).height, a.height);
    EXPECT_EQ(Measure(font, L"ag", 0, 1000).height, std::max(a.bearing_y, g.bearing_y) + descentG);
    EXPECT_EQ(Measure(font, L"hg", 0, 1000).height, h.bearing_y + descentG);
    // Two lines, each with its own height and the spacing once.
    font.SetLineSpacing(5);
    const sMeasure two = Measure(font, L"h\ng", 0, 1000);
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_EQ(two.height, h.height + 5 + g.height + 5);
    // An empty line between two others is as tall as the font's line.
    const sMeasure gap = Measure(font, L"h\n\ng", 0, 1000);
    ASSERT_EQ(gap.lines.size(), 3u);
    EXPECT_GT(gap.lines[1].height, h.height);
    EXPECT_EQ(gap.height, two.height + gap.lines[1].height);
}

TEST_F(TTFFontTest, ShortTextEndsWithThreeDotsWhereItDoesNotFit)
{
    TTFFont font("dejavu", 18);
    const int dots = 3 * Advance(font, L".");
    const struct {
        const char* what;
        std::wstring text;
        int limit;
        std::wstring drawn;  // the characters before the dots
        bool cut;
    } cases[] = {
        {"fits: no dots", L"abc", 1000, L"abc", false},
        {"cut after the last that fits", L"abcdefghij", Advance(font, L"abcd") + dots, L"abcd", true},
        {"line breaks are ignored", L"ab\ncdefgh", Advance(font, L"abc") + dots, L"abc", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const sMeasure m = Measure(font, c.text, TTFFont::FLAG_SHORT, c.limit);
        ASSERT_EQ(m.lines.size(), 1u);
        EXPECT_EQ(LineTexts(c.text, m).front(), c.drawn);
        EXPECT_EQ(m.width, Advance(font, c.drawn) + (c.cut ? dots : 0));
        EXPECT_LE(m.width, c.limit);
    }

    // The dots are drawn after the last character that fits; the font's
    // own switch asks for the same.
    font.SetShortText(true);
    cMemoryStream image;
    int width = Advance(font, L"abcd") + dots;
    int height = 0;
    cTexture* texture = font.GetFontImage(image, L"abcdefghij", 0, width, height);
    ASSERT_NE(texture, nullptr);
    const int imageWidth = static_cast<int>(texture->GetWidth());
    bool dotSeen = false;
    for (int x = Advance(font, L"abcd"); x < width; ++x)
        for (int y = 0; y < height; ++y)
            dotSeen = dotSeen || Alpha(image, imageWidth, x, y) > 0;
    EXPECT_TRUE(dotSeen);
    delete texture;
}

TEST_F(TTFFontTest, TheRasterIsAPowerOfTwoImageOfTheTextInItsColour)
{
    TTFFont font("dejavu", 18);
    font.SetColor(sColor(1.f, 0.5f, 0.f, 1.f));
    cMemoryStream image;
    int width = 1000;
    int height = 0;
    cTexture* texture = font.GetFontImage(image, L"Hello", 0, width, height);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(width, Advance(font, L"Hello"));
    EXPECT_EQ(texture->GetWidth(), math_lib::GetPowerOfTwo(static_cast<unsigned long>(width)));
    EXPECT_EQ(texture->GetHeight(), math_lib::GetPowerOfTwo(static_cast<unsigned long>(height)));
    EXPECT_EQ(image.size(), texture->GetWidth() * texture->GetHeight() * 4);
    int lit = 0;
    for (unsigned long i = 0; i < image.size(); i += 4) {
        if (image.data()[i + 3] == 0)
            continue;
        ++lit;
        EXPECT_EQ(image.data()[i], 255);
        EXPECT_EQ(image.data()[i + 1], 127);
        EXPECT_EQ(image.data()[i + 2], 0);
    }
    EXPECT_GT(lit, 50);
    delete texture;

    // An empty text: nothing measured, a texture of one texel.
    width = 100;
    texture = font.GetFontImage(image, L"", 0, width, height);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    delete texture;
}

TEST_F(TTFFontTest, GlyphsReachingPastTheImageAreClippedAtEverySide)
{
    // Each text has glyph pixels outside its image: DejaVu's "j" starts one
    // column left of the pen, "A" is a column wider than its advance, and a
    // negative line spacing makes lines lower than their glyphs (the text's
    // image then ends above the glyphs' bottom, and a second line starts
    // above the image's top).  Without the clipping these writes land in the
    // neighbouring row or outside the image's memory.
    const struct {
        const char* what;
        std::wstring text;
        int spacing;
    } cases[] = {
        {"left", L"j", 0},
        {"right", L"A", 0},
        {"bottom", L"Af", -10},
        {"top", L"a\na", -40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTFFont font("dejavu", 18);
        font.SetLineSpacing(c.spacing);
        cMemoryStream image;
        int width = 1000;
        int height = 0;
        cTexture* texture = font.GetFontImage(image, c.text, 0, width, height);
        ASSERT_NE(texture, nullptr);
        const int w = static_cast<int>(texture->GetWidth());
        const int h = static_cast<int>(texture->GetHeight());
        ASSERT_EQ(image.size(), static_cast<unsigned long>(w) * h * 4);
        if (std::string(c.what) == "left") {
            // Column -1 would wrap to the end of the row above.
            for (int y = 0; y < h; ++y)
                EXPECT_EQ(Alpha(image, w, w - 1, y), 0) << "row " << y;
        } else if (std::string(c.what) == "right") {
            // The column past the right edge would wrap to the row below:
            // below the glyph's last row everything stays clear.
            ASSERT_EQ(w, width);
            TTFFont::sGlyphMetrics a;
            ASSERT_TRUE(font.GetCharMetrics(L'A', a));
            for (int y = a.height; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    EXPECT_EQ(Alpha(image, w, x, y), 0) << x << ", " << y;
        }
        delete texture;
    }
}

// A bitmap font hands its glyphs out as 1-bit rows (nine pixels in two
// bytes here): they are read bit by bit, not as a byte a pixel past the
// end of their rows.
TEST_F(TTFFontTest, OneBitGlyphsAreReadBitByBit)
{
    ScratchDir fonts("ttf_mono");
    fonts.Write("mono.ttf", MonoBdfFont());
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(fonts.path()));
    TTFFont font("mono", kMonoPoints);
    font.SetColor(sColor(0.f, 1.f, 0.f, 1.f));
    cMemoryStream image;
    int width = 100, height = 0, imageWidth = 0, imageHeight = 0;
    ASSERT_TRUE(font.RenderImage(image, L"A", 0, width, height, imageWidth, imageHeight));
    EXPECT_EQ(width, kMonoGlyphWidth + 1);
    EXPECT_EQ(height, kMonoGlyphHeight);
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x) {
            const bool lit = x < kMonoGlyphWidth && y < kMonoGlyphHeight && MonoGlyphLit(x, y);
            const unsigned char* px = image.data() + (static_cast<std::size_t>(y) * imageWidth + x) * 4;
            EXPECT_EQ(px[3], lit ? 255 : 0) << x << ", " << y;
            EXPECT_EQ(px[1], lit ? 255 : 0) << x << ", " << y;
        }
}

// DejaVu Sans with its em cut to 16 font units: every glyph is 128 times
// its size, thousands of pixels across at a text size, as in a damaged font
// the fuzzer made.  The work of a glyph is bounded by the size asked for:
// such a glyph is left out (logged once) and FreeType is never asked for
// its picture, which the glyph slot would hold afterwards.
TEST_F(TTFFontTest, AGlyphFarLargerThanItsSizeIsLeftOut)
{
    std::string bytes;
    {
        cFileStream file(DejaVuFile(), FILE_OPEN_EXISTING, FILE_ACCESS_READ);
        bytes.resize(file.size());
        ASSERT_EQ(file.read(&bytes[0], static_cast<unsigned long>(bytes.size())), bytes.size());
    }
    auto u16 = [&](std::size_t at) { return unsigned(uint8_t(bytes[at])) << 8 | uint8_t(bytes[at + 1]); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    std::size_t head = 0;
    for (unsigned i = 0; i < u16(4); ++i)
        if (bytes.compare(12 + 16 * i, 4, "head") == 0)
            head = u32(12 + 16 * i + 8);
    ASSERT_NE(head, 0u);
    bytes[head + 18] = 0;  // units per em: 16
    bytes[head + 19] = 16;
    ScratchDir fonts("ttf_huge");
    fonts.Write("huge.ttf", bytes);
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(fonts.path()));

    TTFFont font("huge", 18);
    cMemoryStream image;
    int width = 100, height = 0, imageWidth = 0, imageHeight = 0;
    StderrCapture capture;
    ASSERT_TRUE(font.RenderImage(image, L"A", 0, width, height, imageWidth, imageHeight));
    ASSERT_TRUE(font.RenderImage(image, L"A", 0, width, height, imageWidth, imageHeight));
    const std::string log = capture.Text();
    const std::size_t first = log.find("a glyph of ");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("a glyph of ", first + 1), std::string::npos) << "reported once: " << log;
    // The glyph slot holds the picture of the last glyph rendered: none.
    TTFLibrary::TTFFace* face = TTFFont::s_library.FindExistingFace("huge", 18);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->face->glyph->bitmap.buffer, nullptr);
    for (unsigned long i = 3; i < image.size(); i += 4)
        ASSERT_EQ(image.data()[i], 0) << "nothing drawn";

    // The same glyphs of the font as it comes are drawn.
    TTFFont plain("dejavu", 18);
    ASSERT_TRUE(plain.RenderImage(image, L"AB", 0, width, height, imageWidth, imageHeight));
    face = TTFFont::s_library.FindExistingFace("dejavu", 18);
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face->face->glyph->bitmap.buffer, nullptr);
    EXPECT_LE(face->face->glyph->bitmap.rows, 8u * 24);  // eight ems of 24 pixels
}

TEST_F(TTFFontTest, LinesAreAlignedWithinTheWidestLine)
{
    TTFFont font("dejavu", 18);
    const std::wstring text = L"ii\nmmmm";
    const int narrow = Advance(font, L"ii");
    const int wide = Advance(font, L"mmmm");
    const struct {
        int flags;
        int narrowStart;  // pen start of the first line
    } cases[] = {{0, 0}, {TTFFont::FLAG_RIGHT, wide - narrow}, {TTFFont::FLAG_CENTER, (wide - narrow) / 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        cMemoryStream image;
        int width = 1000;
        int height = 0;
        cTexture* texture = font.GetFontImage(image, text, c.flags, width, height);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(width, wide);
        const int w = static_cast<int>(texture->GetWidth());
        const sMeasure m = Measure(font, text, 0, 1000);
        auto firstLitColumn = [&](int top, int bottom) {
            for (int x = 0; x < w; ++x)
                for (int y = top; y < bottom; ++y)
                    if (Alpha(image, w, x, y) > 0)
                        return x;
            return -1;
        };
        TTFFont::sGlyphMetrics i, mm;
        ASSERT_TRUE(font.GetCharMetrics(L'i', i) && font.GetCharMetrics(L'm', mm));
        EXPECT_EQ(firstLitColumn(0, m.lines[0].height), c.narrowStart + i.bearing_x);
        // The widest line always starts at 0.
        EXPECT_EQ(firstLitColumn(m.lines[0].height, height), mm.bearing_x);
        delete texture;
    }
}

TEST_F(TTFFontTest, CustomSymbolsStandForCharactersWithTheirTexturesPixels)
{
    cTestModelResources textures;
    textures.AddTexture("star", 4, 4, std::vector<uint8_t>(4 * 4 * 4, 0));
    std::vector<uint8_t> red;
    for (int i = 0; i < 8 * 8; ++i)
        red.insert(red.end(), {255, 0, 0, 255});
    textures.AddTexture("red_box", 8, 8, red);

    TTFFont font("dejavu", 18);
    font.SetCustomSymbols({{L'*', "red_box"}, {L'#', "no_such_texture"}});
    ASSERT_EQ(font.GetCustomSymbols().size(), 1u);
    font.SetCustomSymbols({{L'+', "star"}});
    EXPECT_EQ(font.GetCustomSymbols().size(), 2u) << "earlier symbols stay";

    const int a = Advance(font, L"a");
    const sMeasure m = Measure(font, L"a*a", 0, 1000);
    EXPECT_EQ(m.width, 2 * a + 8);
    cMemoryStream image;
    int width = 1000;
    int height = 0;
    cTexture* texture = font.GetFontImage(image, L"a*a", 0, width, height);
    ASSERT_NE(texture, nullptr);
    const int w = static_cast<int>(texture->GetWidth());
    // The symbol stands on the baseline, its pixels copied as they are.
    const int baseline = m.lines[0].ascent;
    const unsigned char* px = image.data() + (static_cast<std::size_t>(baseline - 1) * w + a + 2) * 4;
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[3], 255);
    delete texture;
}

TEST_F(TTFFontTest, FontsOfOneNameAndSizeShareAFaceAndTheLastOneShutsFreeTypeDown)
{
    TTFLibrary& library = TTFFont::s_library;
    {
        TTFFont first("dejavu", 18);
        TTFFont second("dejavu", 18);
        TTFFont larger("dejavu", 24);
        cMemoryStream image;
        int width = 100, height = 0;
        for (TTFFont* font : {&first, &second, &larger}) {
            delete font->GetFontImage(image, L"x", 0, width, height);
            EXPECT_TRUE(font->HasFace());
        }
        EXPECT_TRUE(library.IsInitialised());
        EXPECT_EQ(library.GetFaceCount(), 2u);
        first.Reset();
        larger.Reset();
        EXPECT_EQ(library.GetFaceCount(), 1u) << "the second font still holds the shared face";
        EXPECT_TRUE(library.IsInitialised());
    }
    EXPECT_EQ(library.GetFaceCount(), 0u);
    EXPECT_FALSE(library.IsInitialised());
    // And it starts again for the next face.
    TTFFont again("dejavu", 18);
    std::vector<TTFFont::LineParams> lines;
    int width = 100, height = 0;
    EXPECT_TRUE(again.CountSizeParams(L"x", lines, 0, width, height));
    EXPECT_TRUE(library.IsInitialised());
}

TEST_F(TTFFontTest, FontFilesThatGiveNoFaceAreReportedAndGiveNoTexture)
{
    ScratchDir bad("ttf_bad");
    bad.Write("broken.ttf", std::string(1000, 'x'));  // long enough for every font driver to refuse it
    bad.Write("short.ttf", "not a font");
    bad.Write("empty.ttf", "");
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(bad.path()));
    const struct {
        const char* name;
        int size;
        const char* message;
    } cases[] = {
        {"nothing", 18, "Error: freetype create face error because file not found nothing"},
        {"empty", 18, "Error: freetype create face error because file is empty empty"},
        {"broken", 18, "Error: FT_Err_Unknown_File_Format broken"},
        {"short", 18, "Error: freetype create face error short"},
        {"dejavu", 0, "FreeType Error: FT_Set_Char_Size dejavu, 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTFFont font(c.name, c.size);
        cMemoryStream image;
        int width = 100, height = 0;
        StderrCapture capture;
        EXPECT_EQ(font.GetFontImage(image, L"abc", 0, width, height), nullptr);
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
        EXPECT_FALSE(font.HasFace());
        EXPECT_EQ(width, 100) << "nothing measured";
    }
    EXPECT_EQ(TTFFont::s_library.GetFaceCount(), 0u);
}

TEST_F(TTFFontTest, FontsComeFromPacksByName)
{
    ScratchDir source("ttf_pack_source");
    ASSERT_TRUE(LinkDejaVu(source.path(), "packed_sans"));
    cPackBuilder builder;
    ASSERT_TRUE(builder.AddFolder(source.path()));
    const std::string pack = m_dir.Abs("fonts.pack");
    ASSERT_TRUE(builder.Write(pack));
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(pack));
    TTFFont font("packed_sans", 18);
    std::vector<TTFFont::LineParams> lines;
    int width = 1000, height = 0;
    ASSERT_TRUE(font.CountSizeParams(L"packed", lines, 0, width, height));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
}

}  // namespace
