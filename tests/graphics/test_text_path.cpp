// Text along a path: glyphs centred on straight, diagonal and bent paths,
// turned with the path or kept upright, never overlapping one another, on
// the extension past the path's end; blanks opening gaps of the space width;
// where left, right and centred texts start (centred and right texts laid out
// again from their laid length); a text drawn along an arc and saved as PNG.
//
// Geometry uses the grid font of the test helpers (cells 10 x 20, 'W' 14
// wide with left 1 and right 2, space width 5); the picture uses the baked
// sans font.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "camera.h"
#include "font_resource.h"
#include "graphics.h"
#include "graphics_text.h"
#include "graphics_text_path.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "support_device.h"
#include "support_fonts.h"

namespace {

struct Quad {
    cVector2d c[4];  // bottom-left, top-left, top-right, bottom-right
    cVector2d Centre() const { return (c[0] + c[1] + c[2] + c[3]) * 0.25f; }
};

// The glyph quads of a laid-out text in vertex order (text order for a
// one-page font).
std::vector<Quad> Quads(const sParsedText& text)
{
    std::vector<Quad> out;
    const uint8_t* data = text.m_vb.data();
    if (!data)
        return out;
    for (const sTextRender& item : text.m_render) {
        for (int q = 0; q < item.triangles / 2; ++q) {
            const size_t first = size_t(item.first_index / 6 + q) * 4;
            Quad quad;
            for (int k = 0; k < 4; ++k) {
                const float* v = reinterpret_cast<const float*>(data + (first + k) * 20);
                quad.c[k] = cVector2d(v[0], v[1]);
                EXPECT_EQ(0.0f, v[2]);
            }
            out.push_back(quad);
        }
    }
    return out;
}

// Separating-axis test of two convex quads; touching is not overlapping.
bool Overlap(const Quad& a, const Quad& b)
{
    for (const Quad* q : {&a, &b}) {
        for (int i = 0; i < 4; ++i) {
            const cVector2d e = q->c[(i + 1) % 4] - q->c[i];
            const cVector2d n(-e.y, e.x);
            float minA = 1e30f, maxA = -1e30f, minB = 1e30f, maxB = -1e30f;
            for (int k = 0; k < 4; ++k) {
                minA = std::min(minA, n.Dot(a.c[k]));
                maxA = std::max(maxA, n.Dot(a.c[k]));
                minB = std::min(minB, n.Dot(b.c[k]));
                maxB = std::max(maxB, n.Dot(b.c[k]));
            }
            const float slack = 1e-3f * std::sqrt(n.LengthSq());
            if (maxA <= minB + slack || maxB <= minA + slack)
                return false;
        }
    }
    return true;
}

// Distance from p to the polyline, its last segment extended beyond its end.
float DistanceToPath(const std::vector<cVector3d>& path, const cVector2d& p)
{
    float best = 1e30f;
    for (size_t i = 1; i < path.size(); ++i) {
        const cVector2d a(path[i - 1].x, path[i - 1].y), b(path[i].x, path[i].y);
        const cVector2d ab = b - a;
        float t = ab.LengthSq() > 0 ? (p - a).Dot(ab) / ab.LengthSq() : 0.0f;
        t = std::max(t, 0.0f);
        if (i + 1 < path.size())
            t = std::min(t, 1.0f);
        best = std::min(best, (a + ab * t - p).Length());
    }
    return best;
}

class TextPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Open(kWidth, kHeight, GlApi::Gles2)) << m_dev.LastError();
        m_g = m_dev.Device();
        RegisterGraphicsTypesAsDevice();
        cResourceManager* rm = Singletone<cResourceManager>::instance();
        ASSERT_FALSE(m_dir.path().empty());
        ASSERT_TRUE(WriteGridFont(m_dir.path(), "grid"));
        ASSERT_TRUE(rm->LoadFile(m_dir.path()));
        m_font = "grid";
        ASSERT_TRUE(m_font);
        m_renderer = Singletone<cGraphicsText>::instance();
    }

    // Lays `str` along `path` with the parsed-text flags `flags`.
    std::vector<Quad> Lay(const std::vector<cVector3d>& path, const wchar_t* str, unsigned long flags = 0)
    {
        m_text.m_font = m_font;
        m_text.m_flags = flags;
        cGraphicsTextPath::ParseText(*m_renderer, path, &m_text, str, 0);
        return Quads(m_text);
    }

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    cTestDevice m_dev;
    cGraphics* m_g = nullptr;
    ScratchDir m_dir{"textpath"};
    res_ptr<cFontResource> m_font;
    cGraphicsText* m_renderer = nullptr;
    sParsedText m_text;
};

}  // namespace

TEST_F(TextPathTest, GlyphsSitOnThePathWithoutOverlapping)
{
    struct Case {
        const char* name;
        std::vector<cVector3d> path;
        const wchar_t* text;
        unsigned long flags;
        size_t glyphs;
        bool turned;  // bottom edges follow the path (else they stay along +x)
    };
    const Case cases[] = {
        {"horizontal", {{0, 50, 0}, {300, 50, 0}}, L"abcdefgh", 0, 8, true},
        {"diagonal, turned", {{0, 0, 0}, {200, 200, 0}}, L"abcdefgh", 0, 8, true},
        {"diagonal, upright", {{0, 0, 0}, {200, 200, 0}}, L"abcdefgh", TEXT_PATH_NO_ROTATE, 8, false},
        {"bent", {{0, 0, 0}, {60, 0, 0}, {60, 100, 0}, {0, 160, 0}}, L"abcdefghijklmn", 0, 14, true},
        {"bent, upright", {{0, 0, 0}, {60, 0, 0}, {60, 100, 0}}, L"abcdefghij", TEXT_PATH_NO_ROTATE, 10, false},
        {"longer than the path", {{0, 0, 0}, {30, 30, 0}}, L"abcdefgh", 0, 8, true},
        {"with blanks and unknown characters", {{0, 0, 0}, {400, 0, 0}}, L"ab  c\x00e9" L"d e", 0, 5, true},
    };
    for (const Case& c : cases) {
        const std::vector<Quad> quads = Lay(c.path, c.text, c.flags);
        ASSERT_EQ(c.glyphs, quads.size()) << c.name;
        for (size_t i = 0; i < quads.size(); ++i) {
            const Quad& q = quads[i];
            // Grid glyphs have no spacing: the box is centred on its point.
            EXPECT_LT(DistanceToPath(c.path, q.Centre()), 1e-3f) << c.name << " glyph " << i;
            cVector2d bottom = q.c[3] - q.c[0];
            EXPECT_NEAR(10.0f, bottom.Length(), 1e-3f) << c.name << " glyph " << i;
            EXPECT_NEAR(20.0f, (q.c[1] - q.c[0]).Length(), 1e-3f) << c.name << " glyph " << i;
            bottom.Normalize();
            if (!c.turned) {
                EXPECT_NEAR(1.0f, bottom.x, 1e-5f) << c.name << " glyph " << i;
            } else {
                // Turned with the segment it sits on: its bottom edge is
                // parallel to a segment of the path.
                bool parallel = false;
                for (size_t s = 1; s < c.path.size(); ++s) {
                    cVector2d dir(c.path[s].x - c.path[s - 1].x, c.path[s].y - c.path[s - 1].y);
                    dir.Normalize();
                    parallel = parallel || std::fabs(dir.Dot(bottom) - 1.0f) < 1e-4f;
                }
                EXPECT_TRUE(parallel) << c.name << " glyph " << i << " (" << bottom.x << ", " << bottom.y << ")";
            }
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(Overlap(quads[j], q)) << c.name << ": glyphs " << j << " and " << i;
        }
        // In order along the path: each glyph further on than the last.
        for (size_t i = 1; i < quads.size(); ++i) {
            const cVector2d step = quads[i].Centre() - quads[i - 1].Centre();
            EXPECT_GT(step.Length(), 9.99f) << c.name << " glyph " << i;
        }
    }
    // Past the path's end the glyphs continue on its extension.
    const std::vector<Quad> beyond = Lay({{0, 0, 0}, {30, 30, 0}}, L"abcdefgh");
    EXPECT_GT(beyond.back().Centre().x, 30.0f * 2);
    EXPECT_NEAR(beyond.back().Centre().x, beyond.back().Centre().y, 1e-3f);
}

TEST_F(TextPathTest, FirstGlyphStartsAtItsLeftSpacingAndBoxIsTheTextsBox)
{
    const std::vector<Quad> quads = Lay({{0, 50, 0}, {300, 50, 0}}, L"Wa");
    ASSERT_EQ(2u, quads.size());
    // 'W': 14 wide, left 1, right 2, placed at s = 1: box x from 1 - 7 + 1
    // to 1 + 7 + 2, y from 40 to 60.
    EXPECT_EQ(cVector2d(-5, 40), quads[0].c[0]);
    EXPECT_EQ(cVector2d(-5, 60), quads[0].c[1]);
    EXPECT_EQ(cVector2d(10, 60), quads[0].c[2]);
    EXPECT_EQ(cVector2d(10, 40), quads[0].c[3]);
    EXPECT_EQ(cVector3d(-5, 40, 0), m_text.m_bbox.min);
    EXPECT_FLOAT_EQ(quads[1].c[2].x, m_text.m_bbox.max.x);
    EXPECT_FLOAT_EQ(60.0f, m_text.m_bbox.max.y);

    // A path of one point lays nothing out.
    EXPECT_TRUE(Lay({{0, 0, 0}}, L"abc").empty());
    EXPECT_TRUE(m_text.m_render.empty());
}

TEST_F(TextPathTest, BlanksOpenGapsOfTheSpaceWidth)
{
    const std::vector<cVector3d> path = {{0, 0, 0}, {500, 0, 0}};
    const float base = Lay(path, L"abc")[2].Centre().x;
    struct Case {
        const wchar_t* text;
        float gap;
    };
    const Case cases[] = {{L"ab c", 5}, {L"ab  c", 10}, {L"ab   c", 15}, {L"ab\x00e9 c", 5}};
    for (const Case& c : cases) {
        const std::vector<Quad> quads = Lay(path, c.text);
        ASSERT_EQ(3u, quads.size());
        EXPECT_FLOAT_EQ(base + c.gap, quads[2].Centre().x) << c.gap;
    }
    // Distances CreateSplineText reaches: the blank's gap is included.
    std::vector<cVector3d> corners;
    const float plain = cGraphicsTextPath::CreateSplineText(path, L"abc", m_font, 0.0f, true, corners);
    EXPECT_EQ(12u, corners.size());
    const float spaced = cGraphicsTextPath::CreateSplineText(path, L"ab c", m_font, 0.0f, true, corners);
    EXPECT_EQ(24u, corners.size()) << "corners are appended";
    EXPECT_FLOAT_EQ(plain + 5.0f, spaced);
}

TEST_F(TextPathTest, AlignmentChoosesWhereTheTextStarts)
{
    // 20 glyphs of 10 measure 200 but lay out longer (each is pushed clear of
    // the one before), so right and centred texts are laid out again from
    // their laid length.
    const std::vector<cVector3d> path = {{0, 0, 0}, {300, 0, 0}};
    const wchar_t* text = L"abcdefghijklmnopqrst";
    EXPECT_FLOAT_EQ(200.0f, cGraphicsTextPath::TextLength(*m_font, text));
    EXPECT_FLOAT_EQ(300.0f, cGraphicsTextPath::PathLength(path));
    struct Case {
        const char* name;
        unsigned long flags;
        bool invert;
        float first;  // left edge of the first glyph
        float last;   // right edge of the last glyph (< 0: not checked)
        float middle; // middle of the laid text (< 0: not checked)
    };
    const Case cases[] = {
        {"left", 0, false, -5.0f, -1, -1},
        {"right", TEXT_ALIGN_RIGHT, false, -1, 300.0f, -1},
        {"centred", TEXT_ALIGN_CENTER, false, -1, -1, 150.0f},
        {"no bit, inverted: right", 0, true, -1, 300.0f, -1},
        {"right bit, inverted: left", TEXT_ALIGN_RIGHT, true, -5.0f, -1, -1},
    };
    for (const Case& c : cases) {
        m_renderer->SetInvertHorizontal(c.invert);
        const std::vector<Quad> quads = Lay(path, text, c.flags);
        ASSERT_EQ(20u, quads.size()) << c.name;
        const float left = quads.front().c[0].x, right = quads.back().c[3].x;
        if (c.first > -1) {
            EXPECT_NEAR(c.first, left, 1e-3f) << c.name;
        }
        if (c.last > -1) {
            EXPECT_NEAR(c.last, right, 1.0f) << c.name;
        }
        if (c.middle > -1) {
            EXPECT_NEAR(c.middle, (left + right) * 0.5f, 3.0f) << c.name;
        }
    }
    m_renderer->SetInvertHorizontal(false);
}

TEST_F(TextPathTest, TextDrawnAlongAnArc)
{
    cResourceManager* rm = Singletone<cResourceManager>::instance();
    ASSERT_TRUE(rm->LoadFile(ShaderDir()));
    ASSERT_TRUE(rm->LoadFile(BakedFontDir()));
    m_renderer->ResetFonts();  // the text material finds the shader now
    res_ptr<cFontResource> sans("test_sans");
    ASSERT_TRUE(sans);

    // An arc over the middle of the view, left to right.
    std::vector<cVector3d> path;
    const float cx = kWidth * 0.5f, cy = 30.0f, radius = 140.0f;
    for (int i = 0; i <= 32; ++i) {
        const float a = math_lib::PI * (1.0f - float(i) / 32.0f);
        path.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a), 0.0f);
    }
    m_text.m_font = sans;
    m_text.m_flags = TEXT_ALIGN_CENTER;
    cGraphicsTextPath::ParseText(*m_renderer, path, &m_text, L"Text laid along a curved path!", 0);
    const std::vector<Quad> quads = Quads(m_text);
    ASSERT_EQ(25u, quads.size());
    for (size_t i = 1; i < quads.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(Overlap(quads[j], quads[i])) << j << " and " << i;

    m_g->BeginScene();
    m_g->Clear(0x4000, 0xFF202840u, 1.0f, 0);  // colour buffer
    cCamera camera;
    camera.SetOrthoOffs(0, 0, float(kWidth), float(kHeight), 0.0f, 10.0f);
    camera.ApplyCamera();
    m_g->SetWorldMatrix(cMatrix4x4());
    m_text.m_flags = 0;  // laid out centred; drawn where it was laid
    m_renderer->RenderText(&m_text, sColor(1.0f, 0.9f, 0.3f, 1.0f));

    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    EXPECT_FALSE(m_dev.SaveFrame("text_along_path.png").empty());
    m_g->EndScene();

    // Every lit pixel lies near the arc, and the text covers most of it.
    int lit = 0, far = 0;
    float minAngle = 10, maxAngle = -10;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const sRGBA p = PixelAt(frame, x, y);
            if (p.r < 128)
                continue;
            ++lit;
            // World y grows upwards: row 0 is y = kHeight.
            const float wx = x + 0.5f - cx, wy = float(kHeight) - (y + 0.5f) - cy;
            if (std::fabs(std::sqrt(wx * wx + wy * wy) - radius) > 14.0f)
                ++far;
            const float a = std::atan2(wy, wx);
            minAngle = std::min(minAngle, a);
            maxAngle = std::max(maxAngle, a);
        }
    }
    EXPECT_GT(lit, 500);
    EXPECT_EQ(0, far);
    EXPECT_GT(maxAngle - minAngle, 1.5f) << "the text spreads along the arc";
}
