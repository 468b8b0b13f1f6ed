// The level's scene "main_scene" of the shipped packs on the game's screen,
// under OpenGL ES 2 and 1.1: the cells' backings are lit geometry that the
// board's point light brightens under the pointer and nowhere else, with
// the level's ambient and directional light showing them as drawn; the
// captions of a puzzle's buttons stand clear of the field and the buttons.
// Saved as PNG for a look.
#include <gtest/gtest.h>

#include <string>

#include "light_manager.h"
#include "phys_engine2d.h"
#include "support_game_bundle.h"

namespace {

class LevelSceneTest : public GameBundleApiTest {
protected:
    void SetUp() override
    {
        GameBundleApiTest::SetUp();
        GraphicsEx::cLightManager* lights = Singletone<GraphicsEx::cLightManager>::instance();
        m_ambient = lights->m_ambient;
        m_dir = lights->GetDirLight();
        // The level's lights as the board sets them.
        lights->m_ambient = sColor{0.5f, 0.5f, 0.5f, 0.f};
        lights->GetDirLight().m_diffuse = sColor{0.5f, 0.5f, 0.5f, 0.f};
        lights->GetDirLight().m_specular = sColor{0.f, 0.f, 0.f, 0.f};
    }
    void TearDown() override
    {
        GraphicsEx::cLightManager* lights = Singletone<GraphicsEx::cLightManager>::instance();
        lights->m_ambient = m_ambient;
        lights->GetDirLight() = m_dir;
        GameBundleApiTest::TearDown();
    }
    std::string Png(const std::string& name) const { return name + "_" + GlApiName(Api()) + ".png"; }

    sColor m_ambient;
    GraphicsEx::cDirLight m_dir;
};

// Cell (column c, row r) of the field has its centre at (-200 + 80 c,
// 264 - 80 r); a light tile's brightest point (#4a7186) stands 4 left of
// it and 8 above.
float CellX(int c) { return -200.f + 80.f * static_cast<float>(c); }
float CellY(int r) { return 264.f - 80.f * static_cast<float>(r); }
const sRGBA kLightTile = {74, 113, 134, 255};

TEST_P(LevelSceneTest, ThePointersLightBrightensTheCellUnderItAlone)
{
    cGameObject* level = Instantiate("main_scene", nullptr);
    ASSERT_NE(level, nullptr);
    Advance(level, "main", 0.5f);
    // The light as the board's input pass sets it over the pointer.
    GraphicsEx::cPointLight light;
    light.SetRadius(1.6f * world_scale::g_MetersToPixels);
    light.m_diffuse = sColor{0.64f, 0.8f, 0.8f, 1.f};
    light.m_specular = light.m_diffuse;
    const float depth = -3.f * world_scale::g_MetersToPixels;
    // Light tiles only ((c + r) even): the pointer over one, another far
    // from it.
    const struct {
        int c, r;          // the cell under the pointer
        int farC, farR;    // a cell the light does not reach
    } cases[] = {{2, 2, 6, 6}, {5, 7, 1, 1}, {0, 0, 7, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE("pointer over cell " + std::to_string(k.c) + ", " + std::to_string(k.r));
        light.m_position = cVector3d(CellX(k.c), CellY(k.r), depth);
        sViewImage frame;
        Draw(frame, Png("level_light_" + std::to_string(k.c) + "_" + std::to_string(k.r)));
        const sRGBA lit = ScreenPixel(frame, CellX(k.c) - 4.f, CellY(k.r) + 8.f);
        const sRGBA away = ScreenPixel(frame, CellX(k.farC) - 4.f, CellY(k.farR) + 8.f);
        // Where the light does not fall the tile shows as drawn: the
        // ambient and the directional light add up to white.
        EXPECT_TRUE(RgbNear(away, kLightTile, 12)) << RgbText(away);
        // Under the pointer the light adds its cyan.
        EXPECT_GT(lit.g, away.g + 40) << RgbText(lit) << " against " << RgbText(away);
        EXPECT_GT(lit.b, away.b + 40) << RgbText(lit) << " against " << RgbText(away);
    }
}

// A puzzle button's caption, shown, changes no pixel of the field with its
// frame nor of the buttons on the side panel, and shows somewhere else.
TEST_P(LevelSceneTest, APuzzleButtonsCaptionStandsClearOfTheFieldAndTheButtons)
{
    cGameObject* level = Instantiate("main_scene", nullptr);
    ASSERT_NE(level, nullptr);
    Advance(level, "main", 0.5f);
    // The puzzle's look as the board sets it: its buttons, no clock, no bar,
    // no hint or shuffle.
    for (const char* name : {"puzzle_mod_parent", "clock", "leftpanel_slider2", "default_mod_parent"}) {
        cGameObject* object = level->children().FindChildRec(name);
        ASSERT_NE(object, nullptr) << name;
        object->SetVisible(std::string(name) == "puzzle_mod_parent");
    }
    Advance(level, "", 0.1f);
    sViewImage bare;
    Draw(bare);
    // Screen rectangles (x0, y0, x1, y1) the captions leave alone: the field
    // in its frame, and the three buttons.
    const struct {
        float x0, y0, x1, y1;
    } kept[] = {{-256.f, -352.f, 416.f, 320.f},
                {-475.f, -267.f, -309.f, -221.f},
                {-475.f, -321.f, -309.f, -275.f},
                {-475.f, -375.f, -309.f, -329.f}};
    const auto inKept = [&](float x, float y) {
        for (const auto& r : kept)
            if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1)
                return true;
        return false;
    };
    for (const char* name : {"back", "restart", "skip"}) {
        SCOPED_TRACE(name);
        cGameObject* caption = level->children().FindChildRec(std::string("caption_") + name);
        ASSERT_NE(caption, nullptr);
        Advance(caption, std::string("show_hint_button_") + name, 0.5f);
        sViewImage shown;
        Draw(shown, Png(std::string("level_caption_") + name));
        int over = 0, elsewhere = 0;
        for (int y = -kHeight / 2; y < kHeight / 2; ++y)
            for (int x = -kWidth / 2; x < kWidth / 2; ++x) {
                const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
                if (RgbNear(ScreenPixel(bare, fx, fy), ScreenPixel(shown, fx, fy), 24))
                    continue;
                ++(inKept(fx, fy) ? over : elsewhere);
            }
        EXPECT_EQ(over, 0) << "pixels of the field or the buttons changed";
        EXPECT_GT(elsewhere, 100) << "the caption shows";
        Advance(caption, "hide_hint_all_buttons", 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Api, LevelSceneTest, ::testing::ValuesIn(AllGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace
