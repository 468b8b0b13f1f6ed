// The subtitle renderer: which line shows at a movie time and how it fades
// (a table over SubRip files the test writes), and where and how it is
// drawn: centred in the movie's box at its height above the box's bottom,
// in the object's space, with the object's colour capped by the fade.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera.h"
#include "graphics.h"
#include "support_movie_world.h"
#include "text_manager.h"
#include "webm_subtitle_renderer.h"

namespace {

// One SubRip entry of `text` from `from` to `to` ("00:00:02,000").
std::string Entry(int n, const std::string& from, const std::string& to, const std::string& text)
{
    return std::to_string(n) + "\n" + from + " --> " + to + "\n" + text + "\n\n";
}

class SubtitleTest : public ::testing::TestWithParam<GlApi> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Open(GetParam(), 256, 256, false));
        world.AddFile("fade.srt", Entry(1, "00:00:02,000", "00:00:05,000", "AAAA"));
        world.AddFile("short.srt", Entry(1, "00:00:02,000", "00:00:02,600", "BB"));
        world.AddFile("unordered.srt", Entry(1, "00:00:10,000", "00:00:12,000", "late") +
                                           Entry(2, "00:00:01,000", "00:00:03,000", "early"));
        // The lines of a SubRip file are keys of the localised texts.
        cTextManager* texts = Singletone<cTextManager>::instance();
        for (const char* key : {"AAAA", "BB", "late", "early"})
            texts->add_text("default", "default", key, std::wstring(key, key + std::strlen(key)));
        ASSERT_TRUE(world.Mount());
    }

    cMovieWorld world;
};

TEST_P(SubtitleTest, TheLineOfTheMovieTimeShowsAndFadesOverHalfASecond)
{
    const struct {
        const char* list;
        float time;
        const wchar_t* shown;  // null: nothing
        float intensity;
    } cases[] = {
        {"fade", 1.9f, nullptr, 0},
        {"fade", 2.0f, L"AAAA", 0.0f},
        {"fade", 2.2f, L"AAAA", 0.4f},
        {"fade", 3.0f, L"AAAA", 1.0f},
        {"fade", 4.8f, L"AAAA", 0.4f},
        {"fade", 5.0f, L"AAAA", 0.0f},
        {"fade", 5.1f, nullptr, 0},
        {"short", 2.5f, L"BB", 1.0f},    // still the fade-in rule
        {"short", 2.55f, L"BB", 0.1f},   // the fade-out rule
        {"unordered", 2.0f, nullptr, 0},  // the walk stops at the first later line
        {"unordered", 11.0f, L"late", 1.0f},
        {"none_such", 2.0f, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " at " + std::to_string(c.time));
        WebmSubtitleRenderer subtitles;
        subtitles.LoadSubtitle(c.list);
        subtitles.SetFontId(1);
        subtitles.SetOutputBox(cBoundingBox(cVector3d(-100, -100, 0), cVector3d(100, 100, 0)));
        subtitles.Update(0.0f, c.time);
        if (!c.shown) {
            EXPECT_EQ(subtitles.GetCurrent(), nullptr);
            continue;
        }
        ASSERT_NE(subtitles.GetCurrent(), nullptr);
        EXPECT_EQ(subtitles.GetCurrent()->text, c.shown);
        EXPECT_NEAR(subtitles.GetIntensity(), c.intensity, 1e-3f);
        EXPECT_FALSE(subtitles.GetText().m_render.empty()) << "laid out";
        subtitles.Reset();
        EXPECT_EQ(subtitles.GetCurrent(), nullptr);
    }
}

// The line "AAAA" (four 10-unit cells, 20 high) in the box (-100, -100) to
// (100, 100) at text y 40: from x -20 to 20, rising from y -60, over the
// black frame; drawn with the object's matrix (moved right here) and the
// object's colour capped by the fade.
TEST_P(SubtitleTest, TheLineIsDrawnCentredAboveTheBoxBottomInTheObjectsSpace)
{
    cCamera camera;
    camera.SetView(cMatrix4x4(cVector3d(0.f, 0.f, -1800.f)));
    camera.SetOrthoOffs(-128, -128, 256, 256, 1.f, 2000.f);
    const struct {
        float time;
        float alpha;    // of the object's colour
        float moved;    // the object's x
        int grey;       // the glyphs over black
    } cases[] = {
        {3.0f, 1.0f, 0, 255},
        {3.0f, 0.5f, 0, 128},
        {2.2f, 1.0f, 0, 102},
        {3.0f, 1.0f, 50, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.time) + ", alpha " + std::to_string(c.alpha) + ", x " +
                     std::to_string(c.moved));
        WebmSubtitleRenderer subtitles;
        subtitles.LoadSubtitle("fade");
        subtitles.SetFontId(1);
        subtitles.SetTextY(40);
        subtitles.SetOutputBox(cBoundingBox(cVector3d(-100, -100, 0), cVector3d(100, 100, 0)));
        subtitles.Update(0.0f, c.time);

        cGraphics* g = world.Device().Device();
        g->BeginScene();
        g->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, 0xFF000000u, 1.0f, 0);
        camera.ApplyCamera();
        g->EnableZBuffer(true);
        g->SetWorldMatrix(cMatrix4x4(cVector3d(c.moved, 0, 0)));
        subtitles.Render(sColor(1, 1, 1, c.alpha));
        EXPECT_TRUE(g->IsZEnabled()) << "the depth test comes back";
        sViewImage frame;
        ASSERT_TRUE(world.Device().ReadFrame(frame));
        world.Device().SaveFrame("subtitle_" + std::to_string(int(c.time * 10)) + "_" + std::to_string(c.grey) + "_" +
                                 std::to_string(int(c.moved)) + "_" + GlApiName(GetParam()) + ".png");
        g->EndScene();
        const auto at = [&](float x, float y) { return PixelAt(frame, int(x + 128), int(128 - y)); };
        const sRGBA lit{uint8_t(c.grey), uint8_t(c.grey), uint8_t(c.grey), 255}, dark{0, 0, 0, 255};
        const float x = c.moved;
        EXPECT_TRUE(ColorIs(at(x - 15, -50), lit, 3));
        EXPECT_TRUE(ColorIs(at(x + 15, -50), lit, 3));
        EXPECT_TRUE(ColorIs(at(x - 25, -50), dark)) << "left of the centred line";
        EXPECT_TRUE(ColorIs(at(x + 25, -50), dark)) << "right of it";
        EXPECT_TRUE(ColorIs(at(x, -64), dark)) << "below its bottom";
        EXPECT_TRUE(ColorIs(at(x, -36), dark)) << "above its top";
    }
}

INSTANTIATE_TEST_SUITE_P(Api, SubtitleTest, ::testing::ValuesIn(AllGlApis()), GlApiName<testing::TestParamInfo<GlApi>>);

}  // namespace
