// The frame-rate overlay: frames counted over one-second windows, the range
// of frame times of the last window, the line it prints (with the device's
// counters and nothing left unfilled), the state it saves and restores, and
// the line drawn at the top of the view and saved as PNG.
#include <gtest/gtest.h>

#include <cfloat>
#include <cwchar>
#include <string>
#include <vector>

#include "debug_manager.h"
#include "graphics.h"
#include "graphics_text.h"
#include "resource_manager.h"
#include "support_device.h"
#include "support_fonts.h"

namespace {

std::wstring Line(const cDebugManager& overlay)
{
    wchar_t line[1000];
    overlay.FormatLine(line, 1000);
    return line;
}

std::wstring Expected(float fps, float low, float high, const cGraphics* g)
{
    wchar_t line[1000];
    std::swprintf(line, 1000, L"FPS=%3.2f (%3.2f - %3.2f), tri: %i, dip: %i", double(fps), double(low), double(high),
                  int(g->GetTriangleCount()), int(g->GetDrawCallCount()));
    return line;
}

class DebugOverlayTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dev.Open(kWidth, kHeight, GetParam())) << m_dev.LastError();
        m_g = m_dev.Device();
        RegisterGraphicsTypesAsDevice();
        cResourceManager* rm = Singletone<cResourceManager>::instance();
        ASSERT_TRUE(rm->LoadFile(ShaderDir()));
        ASSERT_TRUE(rm->LoadFile(BakedFontDir()));
        m_text = Singletone<cGraphicsText>::instance();
        m_text->ResetFonts();  // the text material finds the shader now
        ASSERT_EQ(0, m_text->AddFont(0, "test_sans"));
        m_font = m_text->font(0);  // keeps the font loaded
        m_g->BeginScene();
    }
    void TearDown() override
    {
        if (m_g)
            m_g->EndScene();
    }

    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    cTestDevice m_dev;
    cGraphics* m_g = nullptr;
    cGraphicsText* m_text = nullptr;
    res_ptr<cFontResource> m_font;
};

}  // namespace

TEST_P(DebugOverlayTest, FrameRateAndFrameTimeWindows)
{
    // A frame of the game: Update(dt), then Begin ... End.
    struct Case {
        const char* name;
        int beginsFirst;        // Begin calls before any update
        std::vector<float> dts;  // then Update(dt) + Begin/End per entry
        int trailingUpdates;    // then updates without frames
        float trailingDt;
        float fps, fastest, slowest;  // of the last complete window
        uint32_t frames;        // counted in the current window
    };
    const Case cases[] = {
        // 30 frames, then four quarter seconds: 30 frames a second, the count
        // starts over; the frames took no time.
        {"30 frames, four quarters", 30, {}, 4, 0.25f, 30.0f, 0.0f, FLT_MIN, 0},
        // A steady 8 Hz: the update that closes a window comes before that
        // frame's Begin, so the first window holds 7 frames, every later one 8.
        {"steady 8 Hz, one window", 0, std::vector<float>(8, 0.125f), 0, 0, 7.0f, 0.125f, 0.125f, 1},
        {"steady 8 Hz, two windows", 0, std::vector<float>(16, 0.125f), 0, 0, 8.0f, 0.125f, 0.125f, 1},
        {"uneven frames", 0, {0.5f, 0.125f, 0.25f, 0.125f, 0.5f}, 0, 0, 3.0f, 0.125f, 0.5f, 2},
        // A long window: 2 frames over 1.5 s, the remainder carries over.
        {"long window", 0, {0.75f, 0.75f}, 0, 0, 1.0f / 1.5f * 1.0f, 0.75f, 0.75f, 1},
    };
    for (const Case& c : cases) {
        cDebugManager overlay(float(kWidth), float(kHeight), 0.0f, 2000.0f, cVector3d(0, 0, 0));
        for (int i = 0; i < c.beginsFirst; ++i) {
            overlay.Begin();
            overlay.End();
        }
        for (float dt : c.dts) {
            overlay.Update(dt);
            overlay.Begin();
            overlay.End();
        }
        for (int i = 0; i < c.trailingUpdates; ++i)
            overlay.Update(c.trailingDt);
        EXPECT_FLOAT_EQ(c.fps, overlay.GetFPS()) << c.name;
        EXPECT_EQ(c.fastest, overlay.GetLastFastest()) << c.name;
        EXPECT_EQ(c.slowest, overlay.GetLastSlowest()) << c.name;
        EXPECT_EQ(c.frames, overlay.GetFrameCount()) << c.name;
        EXPECT_EQ(Expected(c.fps, 1.0f / c.slowest, 1.0f / c.fastest, m_g), Line(overlay)) << c.name;
    }
}

TEST_P(DebugOverlayTest, BeforeTheFirstWindowTheLineShowsTheStartValues)
{
    cDebugManager overlay(float(kWidth), float(kHeight), 0.0f, 2000.0f, cVector3d(0, 0, 0));
    EXPECT_EQ(0.0f, overlay.GetFPS());
    EXPECT_EQ(FLT_MAX, overlay.GetLastFastest());
    EXPECT_EQ(FLT_MIN, overlay.GetLastSlowest());
    EXPECT_EQ(FLT_MAX, overlay.GetCurrentFastest());
    EXPECT_EQ(FLT_MIN, overlay.GetCurrentSlowest());
    const std::wstring line = Line(overlay);
    EXPECT_EQ(Expected(0.0f, 1.0f / FLT_MIN, 1.0f / FLT_MAX, m_g), line);
    EXPECT_EQ(0u, line.find(L"FPS=0.00 (85070591730234615865843651857942052864.00 - 0.00), tri: "));
    // One line, every field filled.
    EXPECT_EQ(std::wstring::npos, line.find(L'\n'));
    EXPECT_EQ(std::wstring::npos, line.find(L'%'));
}

TEST_P(DebugOverlayTest, DrawsAtTheTopAndRestoresTheState)
{
    cDebugManager overlay(float(kWidth), float(kHeight), 0.0f, 2000.0f, cVector3d(4.0f, -4.0f, 0.0f));
    EXPECT_EQ(sRect(0, 0, kWidth, kHeight), overlay.GetTextRect());
    for (int i = 0; i < 5; ++i) {
        overlay.Update(0.25f);
        overlay.Begin();
        overlay.End();
    }

    m_g->Clear(0x4000, 0xFF000000u, 1.0f, 0);  // colour buffer, black
    m_g->EnableZBuffer(true);
    m_g->EnableLight(true);
    const sRect before(1, 2, 3, 4);
    m_text->SetRect(before);

    overlay.Update(0.25f);
    overlay.Begin();
    EXPECT_FALSE(m_g->IsZEnabled());
    EXPECT_FALSE(m_g->IsLightingEnabled());
    EXPECT_EQ(overlay.GetTextRect(), m_text->GetRect());
    EXPECT_EQ(overlay.GetCamera(), m_g->GetCurrentCamera());
    EXPECT_EQ(cVector3d(4.0f, -4.0f, 0.0f), m_g->GetWorldMatrix().GetTranslation());
    const uint32_t drawsBefore = m_g->GetDrawCallCount();
    overlay.RenderFPS();
    EXPECT_GT(m_g->GetDrawCallCount(), drawsBefore) << "the line is drawn";
    overlay.End();
    EXPECT_TRUE(m_g->IsZEnabled());
    EXPECT_TRUE(m_g->IsLightingEnabled());
    EXPECT_EQ(before, m_text->GetRect());
    m_g->EnableLight(false);

    sViewImage frame;
    ASSERT_TRUE(m_dev.ReadFrame(frame));
    EXPECT_FALSE(m_dev.SaveFrame(std::string("debug_overlay_") + GlApiName(GetParam()) + ".png").empty());
    // The line hangs from the top edge (moved 4 right and 4 down): lit pixels
    // only in the first line's rows, none left of the offset.
    int lit = 0, misplaced = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const sRGBA p = PixelAt(frame, x, y);
            if (p.r < 128)
                continue;
            ++lit;
            if (y < 4 || y >= 4 + 24 || x < 4)
                ++misplaced;
        }
    EXPECT_GT(lit, 200);
    EXPECT_EQ(0, misplaced);
}

INSTANTIATE_TEST_SUITE_P(Api, DebugOverlayTest, ::testing::ValuesIn(AllGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);
