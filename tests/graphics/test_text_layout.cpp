// Text layout and drawing: line breaking, alignment and anchoring, advances
// and scale, overflow and ellipsis, CJK breaking, fallback characters, the
// font table of the renderer; then text drawn through the headless device
// under OpenGL ES 2 and 1.1 and read back, including a text of more glyphs
// than 16-bit indices can address in one draw.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <string>
#include <vector>

#include "file.h"
#include "font_resource.h"
#include "graphics.h"
#include "graphics_text.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "support_device.h"
#include "support_fonts.h"

namespace {

// Grid font metrics (support_fonts.h).
constexpr float kStep = 24.0f;
constexpr float kCell = 20.0f;

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Open(64, 64, GlApi::Gles2)) << m_dev.LastError();
        RegisterGraphicsTypesAsDevice();
        ASSERT_TRUE(WriteGridFont(m_dir.path(), "grid"));
        ASSERT_TRUE(WriteGridFont(m_dir.path(), "grid2", 2.0f));
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(m_dir.path()));
        m_text = Singletone<cGraphicsText>::instance();
        m_text->SetCJKWrap(false);
        m_text->SetSkipWrap(false);
        m_text->SetInvertHorizontal(false);
        SetCurrentLocalization("en");
    }
    void TearDown() override { SetCurrentLocalization(""); }

    // Lays `str` out with the grid font in a rectangle W x H.
    std::vector<std::wstring> Layout(sParsedText& t, const std::wstring& str, int w, int h = 1000,
                                     unsigned long flags = 0, unsigned long parseFlags = 0,
                                     const char* font = "grid")
    {
        t.m_font = font;
        t.m_flags = flags;
        const sRect rect(0, 0, w, h);
        m_text->ParseText(&rect, &t, str.c_str(), parseFlags);
        return GlyphLines(DecodeGlyphs(t));
    }

    ScratchDir m_dir{"text"};
    cTestDevice m_dev;
    cGraphicsText* m_text = nullptr;
};

TEST_F(TextTest, WordsWrapAtTheRectangleWidth)
{
    struct Case {
        const char* what;
        std::wstring text;
        int width;
        std::vector<std::wstring> lines;
        float firstX;  // x of the first glyph, right-aligned
    };
    const Case cases[] = {
        {"the blank stays at the end of the line it fits on", L"ab cd", 30, {L"ab", L"cd"}, 30 - 25},
        {"a blank that does not fit is dropped", L"ab cd", 22, {L"ab", L"cd"}, 22 - 20},
        {"a word wider than the rectangle stays whole", L"abcdef", 30, {L"abcdef"}, 30 - 60},
        {"the overlong word gets a line of its own", L"ab abcdef cd", 30, {L"ab", L"abcdef", L"cd"}, 30 - 25},
        {"fitting is strict", L"ab c", 35, {L"ab", L"c"}, 35 - 25},
        {"a run of blanks is one item", L"a    b", 40, {L"a", L"b"}, 40 - 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sParsedText t;
        EXPECT_EQ(Layout(t, c.text, c.width), c.lines);
        sParsedText right;
        Layout(right, c.text, c.width, 1000, TEXT_ALIGN_RIGHT);
        const std::vector<sPlacedGlyph> g = DecodeGlyphs(right);
        ASSERT_FALSE(g.empty());
        EXPECT_FLOAT_EQ(g.front().x0, c.firstX);
    }
}

TEST_F(TextTest, LineBreaksStackLinesUpwardsFromTheLastLine)
{
    sParsedText t;
    EXPECT_EQ(Layout(t, L"a\r\nb", 100), (std::vector<std::wstring>{L"a", L"b"}));
    std::vector<sPlacedGlyph> g = DecodeGlyphs(t);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_FLOAT_EQ(g[0].y0, 2 * kStep);  // three lines: CR and LF break once each
    EXPECT_FLOAT_EQ(g[1].y0, 0.0f);
    EXPECT_FLOAT_EQ(g[0].y1 - g[0].y0, kCell);
    EXPECT_FLOAT_EQ(t.m_step, kStep);
    EXPECT_FLOAT_EQ(t.m_bbox.max.y, 2 * kStep + kCell);

    // Centred lines of different widths: the box spans the widest.
    sParsedText c;
    EXPECT_EQ(Layout(c, L"ab\ncde", 100, 1000, TEXT_ALIGN_CENTER), (std::vector<std::wstring>{L"ab", L"cde"}));
    EXPECT_FLOAT_EQ(c.m_bbox.min.x, 35.0f);
    EXPECT_FLOAT_EQ(c.m_bbox.max.x, 65.0f);
    EXPECT_FLOAT_EQ(c.m_bbox.min.y, 0.0f);
    EXPECT_FLOAT_EQ(c.m_bbox.max.y, kStep + kCell);
    g = DecodeGlyphs(c);
    EXPECT_FLOAT_EQ(g[0].x0, 40.0f);
    EXPECT_FLOAT_EQ(g[2].x0, 35.0f);
}

TEST_F(TextTest, AdvancesAreScaledRectanglesPlusUnscaledSpacing)
{
    struct Case {
        const char* font;
        std::vector<float> x0, x1;
        float spaceAfter;  // x of the glyph after "W "
    };
    // 'W': rectangle 14 wide, left 1, right 2.
    const Case cases[] = {
        {"grid", {0, 11, 27}, {10, 25, 37}, 27 + 10 + 5},
        {"grid2", {0, 21, 51}, {20, 49, 71}, 51 + 20 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        sParsedText t;
        Layout(t, L"aWa", 1000, 1000, 0, 0, c.font);
        const std::vector<sPlacedGlyph> g = DecodeGlyphs(t);
        ASSERT_EQ(g.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(g[i].x0, c.x0[i]) << i;
            EXPECT_FLOAT_EQ(g[i].x1, c.x1[i]) << i;
        }
        sParsedText s;
        Layout(s, L"aWa b", 1000, 1000, 0, 0, c.font);
        EXPECT_FLOAT_EQ(DecodeGlyphs(s).back().x0, c.spaceAfter);
    }
    // A character the font lacks takes no room; the one-line layout looks
    // tabs up like any character and skips them the same way.
    sParsedText missing;
    Layout(missing, L"a\u00A7b", 100);
    EXPECT_FLOAT_EQ(DecodeGlyphs(missing).back().x0, 10.0f);
    sParsedText line;
    Layout(line, L"a\tb c", 1000, 1000, 0, TEXT_SINGLE_LINE);
    const std::vector<sPlacedGlyph> g = DecodeGlyphs(line);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_FLOAT_EQ(g[1].x0, 10.0f);
    EXPECT_FLOAT_EQ(g[2].x0, 25.0f);
    EXPECT_FLOAT_EQ(line.m_bbox.max.x, 35.0f);
    EXPECT_FLOAT_EQ(line.m_bbox.max.y, kCell);
}

TEST_F(TextTest, TextureRowsOfTheTwoLayouts)
{
    // The multi-line layout samples down to the row below a cell; the
    // one-line layout stops at the cell's bottom.
    for (unsigned long parseFlags : {0ul, static_cast<unsigned long>(TEXT_SINGLE_LINE)}) {
        sParsedText t;
        Layout(t, L"a", 100, 100, 0, parseFlags);
        ASSERT_EQ(t.m_render.size(), 1u);
        const float* v0 = reinterpret_cast<const float*>(t.m_vb.data());
        const float bottomRow = parseFlags ? kCell : kCell + 1;
        EXPECT_FLOAT_EQ(v0[4] * 128.0f, bottomRow) << parseFlags;  // the grid page is 128 texels high
        EXPECT_FLOAT_EQ(v0[2], 0.0f);
    }
}

TEST_F(TextTest, OverflowEllipsisAndNoWrap)
{
    // Two line steps of room for four lines.
    sParsedText clip;
    EXPECT_EQ(Layout(clip, L"aa bb cc dd", 25, 48, TEXT_CLIP_HEIGHT), (std::vector<std::wstring>{L"aa", L"bb"}));
    EXPECT_EQ(clip.m_overflow, L"cc dd");
    // Laid out again with room: nothing overflows.
    EXPECT_EQ(Layout(clip, L"aa bb", 25, 48, TEXT_CLIP_HEIGHT), (std::vector<std::wstring>{L"aa", L"bb"}));
    EXPECT_EQ(clip.m_overflow, L"");
    // Without the flag every line is kept.
    sParsedText all;
    EXPECT_EQ(Layout(all, L"aa bb cc dd", 25, 48).size(), 4u);

    struct Case {
        const char* what;
        std::wstring text;
        int width;
        std::wstring line;
    };
    const Case cases[] = {
        {"a word that does not fit", L"ab cd ef", 45, L"ab..."},
        {"a line break", L"ab\ncd", 100, L"ab..."},
        {"an overlong first word", L"abcdefgh ij", 30, L"abcdefgh..."},
        {"everything fits", L"ab cd", 100, L"abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sParsedText t;
        EXPECT_EQ(Layout(t, c.text, c.width, 1000, 0, TEXT_ONE_LINE_ELLIPSIS), std::vector<std::wstring>{c.line});
    }

    m_text->SetSkipWrap(true);
    sParsedText nowrap;
    EXPECT_EQ(Layout(nowrap, L"ab cd ef", 10), std::vector<std::wstring>{L"abcdef"});
}

TEST_F(TextTest, CjkWordsBreakBetweenCharactersInJapaneseAndChinese)
{
    const std::wstring six = L"\u4E00\u4E01\u4E02\u4E03\u4E04\u4E05";
    struct Case {
        const char* what;
        const char* language;
        std::wstring text;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {"between any two ideographs", "ja", six, {L"\u4E00\u4E01\u4E02", L"\u4E03\u4E04\u4E05"}},
        {"never before an ideographic comma", "ja", L"\u4E00\u4E01\u4E02\u3001\u4E03",
         {L"\u4E00\u4E01", L"\u4E02\u3001\u4E03"}},
        {"never before an ideographic full stop", "zh", L"\u4E00\u4E01\u4E02\u3002",
         {L"\u4E00\u4E01", L"\u4E02\u3002"}},
        {"a run of ASCII letters stays whole", "zhcn", L"\u4E00abcd\u4E01", {L"\u4E00", L"abcd\u4E01"}},
        {"other languages keep words whole", "en", six, {six}},
    };
    m_text->SetCJKWrap(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCurrentLocalization(c.language);
        sParsedText t;
        EXPECT_EQ(Layout(t, c.text, 35), c.lines);
    }
    m_text->SetCJKWrap(false);
    SetCurrentLocalization("ja");
    sParsedText off;
    EXPECT_EQ(Layout(off, six, 35), std::vector<std::wstring>{six});

    EXPECT_FALSE(cGraphicsTextBase::IsCJK(L"abc", 3));
    EXPECT_TRUE(cGraphicsTextBase::IsCJK(L"a\u3042", 2));
    EXPECT_FALSE(cGraphicsTextBase::IsCJK(L"a\u3042", 1));
}

TEST_F(TextTest, FallbackFlagsDrawWhatTheFontHasAndMeasureIt)
{
    // U+00C0 (A grave) falls back to 'A', U+03A9 to '?'; the width follows.
    for (unsigned long flags : {static_cast<unsigned long>(TEXT_FALLBACK_CHARS),
                                static_cast<unsigned long>(TEXT_SINGLE_LINE)}) {
        sParsedText t;
        EXPECT_EQ(Layout(t, L"\u00C0\u03A9b cd", 35, 1000, flags), (std::vector<std::wstring>{L"A?b", L"cd"}))
            << flags;
    }
    sParsedText plain;
    EXPECT_EQ(Layout(plain, L"\u00C0\u03A9b cd", 35), (std::vector<std::wstring>{L"b", L"cd"}));
}

TEST_F(TextTest, AnchoringMovesTheTextAgainstTheLayoutRectangle)
{
    // A 30 x 20 one-line text at the origin of its frame.
    sParsedText t;
    Layout(t, L"abc", 200, 100, 0, TEXT_SINGLE_LINE);
    struct Case {
        unsigned long flags;
        bool invert;
        sRect rect;
        float h, v;
    };
    const sRect r(0, 0, 200, 100);
    const sRect shifted(0, 10, 200, 110);
    const Case cases[] = {
        {0x0, false, r, 0, 0},     {0x0, true, r, 0, 0},       {0x1, false, r, 170, 0},
        {0x1, true, r, 0, 0},      {0x2, false, r, 85, 0},     {0x3, false, r, 170, 0},
        {0x8, false, r, 0, 0},     {0x8, true, r, 170, 0},     {0x4, false, r, 0, 80},
        {0xC, false, r, 0, 40},    {0x4, false, shifted, 0, 90}, {0xC, false, shifted, 0, 40},
        {0x6, false, r, 85, 80},
    };
    for (const Case& c : cases) {
        t.m_flags = c.flags;
        m_text->SetInvertHorizontal(c.invert);
        m_text->SetRect(c.rect);
        const cVector3d o = m_text->GetAlignmentOffset(&t);
        EXPECT_FLOAT_EQ(o.x, c.h) << c.flags << " " << c.invert;
        EXPECT_FLOAT_EQ(o.y, c.v) << c.flags << " " << c.invert;
    }
    m_text->SetInvertHorizontal(false);

    // In a multi-line layout the inversion swaps left and right alignment.
    sParsedText inv;
    m_text->SetInvertHorizontal(true);
    Layout(inv, L"ab", 100);
    EXPECT_FLOAT_EQ(DecodeGlyphs(inv).front().x0, 80.0f);
    Layout(inv, L"ab", 100, 1000, TEXT_ALIGN_RIGHT);
    EXPECT_FLOAT_EQ(DecodeGlyphs(inv).front().x0, 0.0f);
    m_text->SetInvertHorizontal(false);
}

TEST_F(TextTest, FontsByIdFallBackToTheSmallestId)
{
    cGraphicsTextBase renderer;
    EXPECT_EQ(renderer.font(3), nullptr);
    EXPECT_EQ(renderer.AddFont(7, "grid2"), 7);
    EXPECT_EQ(renderer.AddFont(3, "grid"), 3);
    EXPECT_EQ(renderer.AddFont(9, "no such font"), 0);
    cFontResource* grid = Singletone<cResourceManager>::instance()->GetRawPtr<cFontResource>("grid");
    EXPECT_EQ(renderer.font(3), grid);
    StderrCapture log;
    EXPECT_EQ(renderer.font(5), grid);
    EXPECT_NE(log.Text().find("Font : 5 , wasn't found"), std::string::npos);

    renderer.SelectFont(7);
    EXPECT_EQ(renderer.GetOwnText().m_font.get(), renderer.font(7));
    renderer.SelectFont(42);
    EXPECT_EQ(renderer.GetOwnText().m_font.get(), grid);

    // Symbols are there once some text holds the font.
    EXPECT_TRUE(renderer.IsCharExist(3, 'a'));
    EXPECT_FALSE(renderer.IsCharExist(3, 0xC0));
    EXPECT_FALSE(renderer.IsCharExist(4, 'a'));
    renderer.SetFontFilter(3, true);
    EXPECT_FALSE(grid->IsFilterEnabled());
    renderer.SetFontFilter(3, false);
    EXPECT_TRUE(grid->IsFilterEnabled());

    // get_words: line breaks, blank runs and words.
    std::list<cGraphicsTextBase::sWord> words;
    cGraphicsTextBase::get_words(words, L"ab \t c\r\nd");
    std::vector<std::pair<int, int>> kinds;  // (kind, length): 0 word, 1 blank, 2 break
    for (const auto& w : words)
        kinds.emplace_back(w.line_break ? 2 : (w.blank ? 1 : 0), w.length);
    EXPECT_EQ(kinds, (std::vector<std::pair<int, int>>{{0, 2}, {1, 3}, {0, 1}, {2, 1}, {2, 1}, {0, 1}}));
}

TEST_F(TextTest, NothingIsLaidOutWithoutAFontTextOrPages)
{
    sParsedText t;
    const sRect rect(0, 0, 100, 100);
    m_text->ParseText(&rect, &t, L"abc", 0);  // no font
    EXPECT_TRUE(t.m_render.empty());
    Layout(t, L"", 100);
    EXPECT_TRUE(t.m_render.empty());
    EXPECT_EQ(t.m_vb.size(), 0u);

    // A font whose page no texture has: refused with an error.
    m_dir.Write("nopage/list.resource",
                R"(<resources><resource type="font" name="lost"><texture name="gone"/>)"
                R"(<symbol char="97" rect="0 0 4 4"/></resource></resources>)");
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(m_dir.Abs("nopage")));
    StderrCapture log;
    Layout(t, L"aaa", 100, 100, 0, 0, "lost");
    EXPECT_TRUE(t.m_render.empty());
    EXPECT_EQ(t.m_vb.size(), 0u);
    EXPECT_NE(log.Text().find("font texture missing in font: lost"), std::string::npos);
}

TEST_F(TextTest, BakedFontFitsItsLinesInTheRectangle)
{
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(BakedFontDir()));
    res_ptr<cFontResource> font("test_sans");
    ASSERT_TRUE(font);
    const std::wstring text = L"The quick brown fox jumps over the lazy dog, then naps: "
                              L"a bitmap font baked from a TrueType face.";
    for (int width : {100, 150, 240}) {
        SCOPED_TRACE(width);
        sParsedText t;
        t.m_font = font;
        const sRect rect(0, 0, width, 1000);
        m_text->ParseText(&rect, &t, text.c_str(), 0);
        const std::vector<sPlacedGlyph> glyphs = DecodeGlyphs(t);
        const std::vector<std::wstring> lines = GlyphLines(glyphs);
        ASSERT_GE(lines.size(), 2u);
        // Every glyph of a word that fits a line lies inside the rectangle;
        // every line but the last would have overflowed with its next word.
        for (const sPlacedGlyph& g : glyphs) {
            EXPECT_NE(g.c, 0);
            EXPECT_GE(g.x0, -2.0f);  // a left bearing may reach a little left
            EXPECT_LE(g.x1, static_cast<float>(width) + 1.0f);
        }
        // Advances: consecutive glyphs of a word are spaced by the right
        // spacing of one, the rectangle width, and the left spacing of the next.
        for (size_t i = 1; i < glyphs.size(); ++i) {
            if (glyphs[i].y0 != glyphs[i - 1].y0 || glyphs[i].c == 0 || glyphs[i - 1].c == 0)
                continue;
            const sSymbolInfo* a = font->GetSymbol(glyphs[i - 1].c);
            const sSymbolInfo* b = font->GetSymbol(glyphs[i].c);
            const float expected = glyphs[i - 1].x1 + a->right + b->left;
            if (glyphs[i - 1].c == L' ' || glyphs[i].c == L' ')
                continue;
            // Glyphs across a blank are further apart by the space width.
            const float gap = glyphs[i].x0 - expected;
            EXPECT_TRUE(gap == 0.0f || gap == static_cast<float>(font->GetSpaceWidth()))
                << static_cast<char>(glyphs[i - 1].c) << static_cast<char>(glyphs[i].c) << " gap " << gap;
        }
        EXPECT_FLOAT_EQ(t.m_bbox.max.y, (lines.size() - 1) * t.m_step + font->GetLineHeight());
        // All the text's letters are placed (blanks are not glyphs).
        std::wstring joined;
        for (const std::wstring& l : lines)
            joined += l;
        std::wstring letters;
        for (wchar_t c : text)
            if (c != L' ')
                letters += c;
        EXPECT_EQ(joined, letters);
    }
}

// ---------------------------------------------------------------------------
// Drawing

class TextDrawTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Open(kW, kH, GetParam())) << m_dev.LastError();
        m_g = m_dev.Device();
        RegisterGraphicsTypesAsDevice();
        cResourceManager* rm = Singletone<cResourceManager>::instance();
        if (m_g->IsShadersOn()) {
            ASSERT_TRUE(rm->LoadFile(ShaderDir()));
        }
        ASSERT_TRUE(WriteGridFont(m_dir.path(), "grid"));
        ASSERT_TRUE(rm->LoadFile(m_dir.path()));
        ASSERT_TRUE(rm->LoadFile(BakedFontDir()));
        m_text = Singletone<cGraphicsText>::instance();
        m_text->ResetFonts();  // the material finds the shader "default" now
        ASSERT_EQ(m_text->AddFont(0, "grid"), 0);
        ASSERT_EQ(m_text->AddFont(1, "test_sans"), 1);
    }
    // A frame with the text's frame on the view: x right, y up, pixels.
    void BeginFrame()
    {
        m_g->BeginScene();
        m_g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0xFF000000u, 1.0f, 0);
        m_g->SetWorldMatrix(cMatrix4x4());
        m_g->SetViewMatrix(cMatrix4x4());
        cMatrix4x4 ortho;
        MatrixOrthoOffCenterLH(ortho, 0.0f, float(kW), 0.0f, float(kH), -1.0f, 1.0f);
        m_g->SetProjectionMatrix(ortho);
        m_g->SetCullMode(CULL_NONE);
        m_g->EnableZBuffer(false);
    }
    // The pixel at x, y of the text's frame (y up).
    sRGBA At(const sViewImage& frame, int x, int y) const { return PixelAt(frame, x, kH - 1 - y); }
    bool Lit(const sViewImage& frame, int x, int y, sRGBA c) const
    {
        return PixelNear(frame, x, kH - 1 - y, c, 3);
    }

    static constexpr int kW = 128;
    static constexpr int kH = 64;
    ScratchDir m_dir{"textdraw"};
    cTestDevice m_dev;
    cGraphics* m_g = nullptr;
    cGraphicsText* m_text = nullptr;
};

TEST_P(TextDrawTest, GlyphsAreDrawnTintedWhereTheLayoutPutsThem)
{
    const sRGBA orange{255, 128, 0, 255};
    const sRGBA black{0, 0, 0, 255};
    BeginFrame();
    const bool depthWrite = m_g->IsZWriteEnabled();
    sParsedText t;
    t.m_font = m_text->font(0);
    const sRect rect(0, 0, kW, kH);
    m_text->ParseText(&rect, &t, L"aW", 0);
    m_text->RenderText(&t, sColor(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    m_g->EndScene();
    // 'a' covers x 0..10, 'W' x 11..25, both y 0..20.
    EXPECT_TRUE(Lit(frame, 5, 10, orange)) << PixelText(frame, 5, kH - 11);
    EXPECT_TRUE(Lit(frame, 18, 10, orange)) << PixelText(frame, 18, kH - 11);
    EXPECT_TRUE(Lit(frame, 10, 10, black)) << PixelText(frame, 10, kH - 11);  // the 'W' spacing
    EXPECT_TRUE(Lit(frame, 30, 10, black));
    EXPECT_TRUE(Lit(frame, 5, 30, black));
    // The device state the text found is back.
    EXPECT_EQ(m_g->GetWorldMatrix(), cMatrix4x4());
    EXPECT_EQ(m_g->IsZWriteEnabled(), depthWrite);
}

TEST_P(TextDrawTest, DrawTextAnchorsTheOwnTextInTheLayoutRectangle)
{
    const sRGBA white{255, 255, 255, 255};
    const sRGBA black{0, 0, 0, 255};
    BeginFrame();
    m_text->SelectFont(0);
    m_text->SetRect(sRect(0, 0, kW, kH));
    // Right-aligned, the text's top at the rectangle's bottom value (the top
    // of the view in this frame).
    m_text->DrawText(TEXT_ALIGN_RIGHT | TEXT_ANCHOR_RECT_BOTTOM, sColor(1, 1, 1, 1), L"%ls%d", L"a", 7);
    m_text->DrawText(TEXT_ALIGN_CENTER | TEXT_ANCHOR_VCENTER, sColor(1, 1, 1, 1), L"b");
    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    m_g->EndScene();
    // "a7": 20 wide, at x 108..128, y 44..64.
    EXPECT_TRUE(Lit(frame, 112, 54, white)) << PixelText(frame, 112, kH - 55);
    EXPECT_TRUE(Lit(frame, 124, 54, white));
    EXPECT_TRUE(Lit(frame, 104, 54, black));
    EXPECT_TRUE(Lit(frame, 112, 40, black));
    // "b": centred, x 59..69, y 22..42.
    EXPECT_TRUE(Lit(frame, 64, 32, white)) << PixelText(frame, 64, kH - 33);
    EXPECT_TRUE(Lit(frame, 56, 32, black));
    EXPECT_TRUE(Lit(frame, 64, 18, black));
}

TEST_P(TextDrawTest, TextsBeyondSixteenBitIndicesDrawTheirLastGlyphs)
{
    // 17000 glyphs on one page: vertices 0..67999, more than 16-bit indices
    // reach in one draw.  Right-aligned on one line, only the last glyphs
    // are on the view.
    const sRGBA white{255, 255, 255, 255};
    const sRGBA black{0, 0, 0, 255};
    const std::wstring many(17000, L'a');
    BeginFrame();
    sParsedText t;
    t.m_font = m_text->font(0);
    t.m_flags = TEXT_ALIGN_RIGHT;
    m_text->SetRect(sRect(0, 0, kW, kH));
    const sRect rect(0, 0, kW, kH);
    m_text->ParseText(&rect, &t, many.c_str(), TEXT_SINGLE_LINE);
    ASSERT_EQ(t.m_render.size(), 1u);
    EXPECT_EQ(t.m_render[0].triangles, 2 * 17000);
    EXPECT_GE(t.m_vb.size(), 17000u * 4u);
    m_text->RenderText(&t, sColor(1, 1, 1, 1));
    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    m_g->EndScene();
    // The last glyph covers x 118..128, the two before it 98..118.
    for (int x : {100, 110, 123})
        EXPECT_TRUE(Lit(frame, x, 10, white)) << x << " " << PixelText(frame, x, kH - 11);
    EXPECT_TRUE(Lit(frame, 64, 30, black));
}

TEST_P(TextDrawTest, BakedFontFrameIsWrittenAsAPicture)
{
    BeginFrame();
    sParsedText t;
    t.m_font = m_text->font(1);
    t.m_flags = TEXT_ALIGN_CENTER;
    const sRect rect(0, 0, kW, kH);
    m_text->SetRect(rect);
    m_text->ParseText(&rect, &t, L"Hello, fonts!\nBaked by FreeType", 0);
    m_text->RenderText(&t, sColor(1.0f, 1.0f, 0.5f, 1.0f));
    const std::string path = m_dev.SaveFrame("text_baked_font_" + GlApiName(GetParam()) + ".png");
    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    m_g->EndScene();
    EXPECT_FALSE(path.empty());
    // Glyph coverage lands inside the text's box and nowhere else.
    int inside = 0;
    int outside = 0;
    const cBoundingBox& b = t.m_bbox;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const sRGBA p = At(frame, x, y);
            if (p.r < 40)
                continue;
            const bool in = x >= b.min.x - 2 && x <= b.max.x + 2 && y >= b.min.y - 2 && y <= b.max.y + 2;
            (in ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Api, TextDrawTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace
