// The font baker: DejaVu Sans rendered into pages, the cells and metrics it
// gives, the files it writes read back by the engine (XML list file, binary
// form, pack), several pages, refused options and the command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font_baker.h"
#include "font_resource.h"
#include "graphics.h"
#include "graphics_text.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "shader_resource.h"
#include "stream.h"
#include "texture.h"
#include "texture_resource.h"

#include "support_device.h"

namespace {

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// True for whatever stat can reach, a folder as well as a file.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path)
{
    // A path that cannot be opened reads as an empty string, so a comparison with non-empty bytes
    // fails.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Four bytes a pixel with alpha last: pixel (2, 1) of a page 64 wide is at (1 * 64 + 2) * 4 + 3 =
// 267. Nothing checks the range, so x and y must lie inside the page.
uint8_t AlphaAt(const sViewImage& page, int x, int y) { return page.rgba[(size_t(y) * page.width + x) * 4 + 3]; }

// The pointer leads into f.glyphs and holds only while that vector is unchanged. A code that was
// not baked gives null, so callers that use the result unchecked need a code from the baked
// ranges.
const sBakedGlyph* Glyph(const sBakedFont& f, uint32_t code)
{
    for (const sBakedGlyph& g : f.glyphs)
        if (g.code == code)
            return &g;
    return nullptr;
}

// Pen movement is the cell's width plus the space on both sides: left 1, a cell 10 wide and right
// 2 give 13.
float Advance(const sBakedGlyph& g) { return g.left + float(g.rect.right - g.rect.left) + g.right; }

// The engine's view of the baked fonts needs the GL view for the pages.
void RegisterTypes()
{
    // The manager is one shared instance and this runs for each device a test opens, so the check
    // keeps the types from being registered twice.
    cResourceManager* rm = Singletone<cResourceManager>::instance();
    if (!rm->IsRegistered("texture"))
        RegisterGraphicsResourceTypes(rm);
}

class FontBakerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so a machine without the font
        // reports this message once per test.
        ASSERT_TRUE(Exists(kDejaVu)) << "the baker's tests need fonts-dejavu-core";
        m_options.fontPath = kDejaVu;
        m_options.name = "sans";
        m_options.pixelSize = 20;
    }
    sFontBakeOptions m_options;
    // gtest builds a new fixture for each test, so each one starts with an empty folder that goes
    // with the fixture.
    ScratchDir m_dir{"fontbaker"};
};

TEST_F(FontBakerTest, CellsShareOneBaselineAndHoldAllCoverage)
{
    sBakedFont f;
    std::string error;
    ASSERT_TRUE(BakeFont(m_options, f, error)) << error;
    // The default ranges: printable ASCII and Latin-1 / Latin Extended-A.
    EXPECT_EQ(f.glyphs.size() + f.missing.size(), size_t(95 + 224));
    // Each requested code has to end up either baked or missing, 319 together; at most three may
    // be missing.
    EXPECT_LT(f.missing.size(), 4u);
    ASSERT_EQ(f.pages.size(), 1u);
    const sViewImage& page = f.pages[0];
    // A power of two has a single bit set, so clearing its lowest set bit leaves zero: 256 & 255
    // is 0, while 320 & 319 is 256.
    EXPECT_EQ(page.width & (page.width - 1), 0);
    EXPECT_EQ(page.height & (page.height - 1), 0);
    EXPECT_GT(f.cellHeight, m_options.pixelSize);
    EXPECT_GT(f.lineHeight, m_options.pixelSize);
    EXPECT_LT(f.ascender, f.cellHeight);

    // One mark per page pixel, set when a cell claims it. The marks serve twice: to find
    // overlapping cells here, and to pick the pixels outside every cell that must have no
    // coverage.
    std::vector<uint8_t> owner(size_t(page.width) * page.height, 0);
    for (const sBakedGlyph& g : f.glyphs) {
        ASSERT_EQ(g.page, 0);
        EXPECT_EQ(g.rect.bottom - g.rect.top, f.cellHeight) << g.code;
        // Right and bottom are exclusive, so these four bounds keep the page's outermost pixels
        // free on all sides. They also keep the indexing of owner below in range, which is why
        // they are fatal.
        ASSERT_GE(g.rect.left, 1);
        ASSERT_GE(g.rect.top, 1);
        ASSERT_LE(g.rect.right, page.width - 1);
        // One free row below each cell (the renderer samples it).
        ASSERT_LE(g.rect.bottom, page.height - 1);
        for (int y = g.rect.top; y < g.rect.bottom; ++y)
            for (int x = g.rect.left; x < g.rect.right; ++x) {
                ASSERT_EQ(owner[size_t(y) * page.width + x], 0) << "cells overlap at " << x << "," << y;
                owner[size_t(y) * page.width + x] = 1;
            }
    }
    // No coverage outside the cells; every visible glyph has some.
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (!owner[size_t(y) * page.width + x]) {
                ASSERT_EQ(AlphaAt(page, x, y), 0) << x << "," << y;
            }
    // The samples are a plain capital, a letter with a descender, a symbol and an accented capital
    // (0xC5). Only pixels more than half covered count, so a faint smear does not pass for a
    // glyph.
    for (uint32_t c : {uint32_t('A'), uint32_t('g'), uint32_t('#'), 0xC5u}) {
        const sBakedGlyph* g = Glyph(f, c);
        ASSERT_NE(g, nullptr) << c;
        int covered = 0;
        for (int y = g->rect.top; y < g->rect.bottom; ++y)
            for (int x = g->rect.left; x < g->rect.right; ++x)
                covered += AlphaAt(page, x, y) > 128;
        EXPECT_GT(covered, 10) << c;
    }
    // Baseline: 'g' reaches below it, 'A' stops on it, both in cells of
    // one height; an accent sits above 'A'.
    auto lowestRow = [&](uint32_t c) {
        // Rows run from top to bottom and each hit overwrites the last, so the lowest one remains,
        // counted from the cell's top. The threshold of 64 passes over faint edge pixels; -1 means
        // no pixel reached it.
        const sBakedGlyph* g = Glyph(f, c);
        int lowest = -1;
        for (int y = g->rect.top; y < g->rect.bottom; ++y)
            for (int x = g->rect.left; x < g->rect.right; ++x)
                if (AlphaAt(page, x, y) > 64)
                    lowest = y - g->rect.top;
        return lowest;
    };
    EXPECT_EQ(lowestRow('A'), lowestRow('H'));
    // Rows count from 0, so with an ascender of 19 a letter standing on the baseline ends in row
    // 18. Row 19 is still allowed for 'A', while 'g' has to reach row 20 or lower.
    EXPECT_LE(lowestRow('A'), f.ascender);
    EXPECT_GT(lowestRow('g'), f.ascender);

    // Advances: blanks, equal digits, narrow and wide letters.
    const sBakedGlyph* space = Glyph(f, ' ');
    ASSERT_NE(space, nullptr);
    // A blank has a cell of no width, so its whole advance comes from the left and right values.
    EXPECT_EQ(space->rect.right, space->rect.left);
    EXPECT_EQ(Advance(*space), float(f.spaceWidth));
    for (uint32_t d = '1'; d <= '9'; ++d)
        EXPECT_EQ(Advance(*Glyph(f, d)), Advance(*Glyph(f, '0'))) << d;
    EXPECT_LT(Advance(*Glyph(f, 'i')), Advance(*Glyph(f, 'W')));
    // At 20 pixels this asks for more than 16.
    EXPECT_GT(Advance(*Glyph(f, 'W')), float(m_options.pixelSize) * 0.8f);
}

TEST_F(FontBakerTest, SmallPagesSpreadTheFontOverSeveralPages)
{
    // Ranges include both ends, so these two give 26 + 26 = 52 glyphs, too many for one 64-pixel
    // page at size 20.
    m_options.maxPageSize = 64;
    m_options.ranges = {{'A', 'Z'}, {'a', 'z'}};
    sBakedFont f;
    std::string error;
    ASSERT_TRUE(BakeFont(m_options, f, error)) << error;
    ASSERT_GT(f.pages.size(), 2u);
    EXPECT_EQ(f.glyphs.size(), 52u);
    std::vector<std::string> expected;
    for (size_t i = 0; i < f.pages.size(); ++i) {
        EXPECT_EQ(f.pages[i].width, 64);
        EXPECT_EQ(f.pages[i].height, 64);
        expected.push_back("sans_" + std::to_string(i));
    }
    EXPECT_EQ(f.pageNames, expected);
    // Counts the glyphs on each page, so that a page nobody uses fails the test.
    std::vector<int> used(f.pages.size(), 0);
    for (const sBakedGlyph& g : f.glyphs) {
        ASSERT_GE(g.page, 0);
        ASSERT_LT(size_t(g.page), f.pages.size());
        ++used[size_t(g.page)];
        EXPECT_LE(g.rect.right, 64);
        EXPECT_LE(g.rect.bottom, 63);
    }
    for (int n : used)
        EXPECT_GT(n, 0);
}

TEST_F(FontBakerTest, WrittenFontsLoadBackThroughTheEngine)
{
    // These 95 characters have to fit on a single page, because the file names and the page checks
    // below expect just one.
    m_options.ranges = {{32, 126}};
    sBakedFont f;
    std::string error;
    ASSERT_TRUE(BakeFont(m_options, f, error)) << error;
    const std::string pack = m_dir.Abs("sans_pack");
    ASSERT_TRUE(WriteBakedFont(f, m_dir.Abs("out"), error, true, pack)) << error;
    for (const char* file : {"out/sans_0.png", "out/sans.resource", "out/sans.font"})
        EXPECT_TRUE(Exists(m_dir.Abs(file))) << file;
    // The file must match the bytes built in memory exactly.
    EXPECT_EQ(ReadFile(m_dir.Abs("out/sans.font")), FontBinaryBytes(f));

    // Shared by both loads below, from the folder and from the pack. It needs an open device
    // because it looks at the pages' textures. A failed ASSERT leaves only this lambda, and the
    // test itself goes on.
    auto expectBaked = [&](const cFontResource& font) {
        EXPECT_EQ(font.GetLineHeightField(), f.lineHeight);
        EXPECT_EQ(font.GetSpaceWidth(), f.spaceWidth);
        EXPECT_EQ(font.GetScale(), 1.0f);
        EXPECT_EQ(font.GetPageNames(), f.pageNames);
        ASSERT_EQ(font.GetSymbols().size(), f.glyphs.size());
        for (const sBakedGlyph& g : f.glyphs) {
            const sSymbolInfo* s = font.GetSymbol(int(g.code));
            ASSERT_NE(s, nullptr) << g.code;
            EXPECT_EQ(s->rect, g.rect) << g.code;
            EXPECT_EQ(s->tex_id, g.page);
            EXPECT_EQ(s->left, g.left) << g.code;
            EXPECT_EQ(s->right, g.right) << g.code;
        }
        ASSERT_EQ(font.GetPages().size(), 1u);
        ASSERT_TRUE(font.GetPages()[0]);
        const cTexture* t = font.GetPages()[0]->texture();
        ASSERT_NE(t, nullptr);
        // GL never hands out texture name 0, so another value shows that a texture was created for
        // the page.
        EXPECT_NE(t->GetTextureId(), 0u);
        EXPECT_EQ(t->GetUsedWidth(), f.pages[0].width);
        EXPECT_EQ(t->GetUsedHeight(), f.pages[0].height);
    };

    {
        // The font reference and the text are declared after the device, so they are destroyed
        // before it, and this device is gone before the next block opens its own.
        cTestDevice dev;
        ASSERT_TRUE(dev.Open(32, 32, GlApi::Gles2)) << dev.LastError();
        RegisterTypes();
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(m_dir.Abs("out")));
        res_ptr<cFontResource> font("sans");
        ASSERT_TRUE(font);
        expectBaked(*font);
        // Laid out: "Hi" is two glyphs one advance apart.
        sParsedText text;
        text.m_font = font;
        const sRect rect(0, 0, 200, 100);
        Singletone<cGraphicsText>::instance()->ParseText(&rect, &text, L"Hi", 0);
        ASSERT_EQ(text.m_render.size(), 1u);
        // Each glyph is a quad of two triangles, so two glyphs make four; sharing a page, they
        // fall into one render entry.
        EXPECT_EQ(text.m_render[0].triangles, 4);
        EXPECT_FLOAT_EQ(text.m_bbox.max.x, Advance(*Glyph(f, 'H')) + Advance(*Glyph(f, 'i')));
    }
    {
        // The pack holds the pages and the binary form.
        cTestDevice dev;
        // Here the device is GLES 1, where the folder was loaded under GLES 2, so the same checks
        // cover both.
        ASSERT_TRUE(dev.Open(32, 32, GlApi::Gles1)) << dev.LastError();
        RegisterTypes();
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(pack));
        res_ptr<cFontResource> font("sans");
        ASSERT_TRUE(font);
        expectBaked(*font);
    }
}

TEST_F(FontBakerTest, OptionsThatMakeNoSenseAreRefused)
{
    // Each case alters a fresh copy of options that are otherwise valid, so a refusal can be put
    // down to that change. The lambdas must stay without captures to convert to a plain function
    // pointer.
    struct Case {
        const char* what;
        void (*change)(sFontBakeOptions&);
    };
    const Case cases[] = {
        {"no name", [](sFontBakeOptions& o) { o.name.clear(); }},
        {"upper-case name", [](sFontBakeOptions& o) { o.name = "Sans"; }},
        {"name with a slash", [](sFontBakeOptions& o) { o.name = "a/b"; }},
        {"tiny size", [](sFontBakeOptions& o) { o.pixelSize = 2; }},
        {"page not a power of two", [](sFontBakeOptions& o) { o.maxPageSize = 100; }},
        {"no padding", [](sFontBakeOptions& o) { o.padding = 0; }},
        {"zero scale", [](sFontBakeOptions& o) { o.scale = 0.0f; }},
        {"no such file", [](sFontBakeOptions& o) { o.fontPath = "/nonexistent/font.ttf"; }},
        {"characters the font lacks", [](sFontBakeOptions& o) { o.ranges = {{0x10FFF0, 0x10FFFD}}; }},
        {"reversed range", [](sFontBakeOptions& o) { o.ranges = {{'z', 'a'}}; }},
        {"glyphs larger than a page", [](sFontBakeOptions& o) {
             // Pages of 64 hold a 20-pixel font in the test above; at 200 pixels a single glyph
             // cell is taller than the page.
             o.pixelSize = 200;
             o.maxPageSize = 64;
         }},
    };
    for (const Case& c : cases) {
        sFontBakeOptions o = m_options;
        c.change(o);
        sBakedFont f;
        std::string error;
        EXPECT_FALSE(BakeFont(o, f, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // This file exists, unlike the path in the table, so the failure has to come from reading it
    // as a font.
    m_dir.Write("bad.ttf", "this is not a font file");
    sFontBakeOptions o = m_options;
    o.fontPath = m_dir.Abs("bad.ttf");
    sBakedFont f;
    std::string error;
    EXPECT_FALSE(BakeFont(o, f, error));
    EXPECT_NE(error.find("cannot open the font"), std::string::npos) << error;
}

TEST(FontBakerRanges, CharacterRangesParse)
{
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    };
    // A lone number is a range of one, and decimal, hexadecimal and a blank after a comma are
    // accepted. 0x110000 is refused because it lies one past the last Unicode code point,
    // 0x10FFFF.
    const Case cases[] = {
        {"32-126", true, {{32, 126}}},
        {"32-126, 160-383,0x3041", true, {{32, 126}, {160, 383}, {0x3041, 0x3041}}},
        {"0x20-0x7e", true, {{32, 126}}},
        {"65", true, {{65, 65}}},
        {"", false, {}},
        {"a-z", false, {}},
        {"10-5", false, {}},
        {"1,,2", false, {}},
        {"0-0x110000", false, {}},
        {"-5", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        EXPECT_EQ(ParseCharRanges(c.text, out), c.ok) << c.text;
        // After a refusal the contents of out are left unchecked, so the test promises nothing
        // about them.
        if (c.ok) {
            EXPECT_EQ(out, c.ranges) << c.text;
        }
    }
}

TEST_F(FontBakerTest, CommandLine)
{
    const std::string out = m_dir.Abs("cli");
    // The exit codes tell the failures apart: 2 for a command line that cannot be used, 1 for a
    // well-formed one whose bake fails, and 0 for success.
    EXPECT_EQ(FontBakerMain({"--font", kDejaVu}), 2);                          // no output folder
    EXPECT_EQ(FontBakerMain({"--font", kDejaVu, "--out", out, "--size"}), 2);  // value missing
    EXPECT_EQ(FontBakerMain({"--font", kDejaVu, "--out", out, "--size", "big"}), 2);
    EXPECT_EQ(FontBakerMain({"--font", kDejaVu, "--out", out, "--frobnicate"}), 2);
    EXPECT_EQ(FontBakerMain({"--font", "/nonexistent.ttf", "--out", out}), 1);
    EXPECT_EQ(FontBakerMain({"--font", kDejaVu, "--out", out, "--name", "menu", "--size", "14", "--chars", "32-126",
                             "--binary"}),
              0);
    for (const char* file : {"/menu_0.png", "/menu.resource", "/menu.font"})
        EXPECT_TRUE(Exists(out + file)) << file;
    // For a game pack: the pages and the binary form, no list file.
    const std::string pack = m_dir.Abs("for_pack");
    // A folder of its own, since the run before left a menu.resource in the other one and the last
    // check needs it absent.
    EXPECT_EQ(FontBakerMain({"--font", kDejaVu, "--out", pack, "--name", "menu", "--size", "14", "--chars", "32-126",
                             "--binary", "--no-list"}),
              0);
    EXPECT_TRUE(Exists(pack + "/menu_0.png"));
    EXPECT_TRUE(Exists(pack + "/menu.font"));
    EXPECT_FALSE(Exists(pack + "/menu.resource"));
}

}  // namespace
