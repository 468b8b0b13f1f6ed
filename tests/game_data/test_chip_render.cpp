// The chips of the shipped packs on the game's screen, under OpenGL ES 2 and
// 1.1: every colour's chip, crystal chip and crystal drawn as chip models,
// its fragment sets built from the scene "chips" on one texture, the body
// model the physics world takes, every explosion the board asks for, and a
// board's worth of chips exploding at once (fragments and flashes, driven
// directly), saved as PNG for a look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip_explosion_settings.h"
#include "chip_model.h"
#include "fragment_animator.h"
#include "graphics_material.h"
#include "gscene.h"
#include "scene_resource.h"
#include "stderr_capture.h"
#include "support_game_bundle.h"
#include "texture_resource.h"

namespace {

const char* const kColours[] = {"red", "green", "blue", "orange", "yellow", "purple", "white", "steel"};

// The colour a chip shows a little below its middle (the shaded side of
// its gradient).
const sRGBA kChipColours[] = {{160, 30, 28, 255},  {40, 115, 45, 255}, {18, 85, 156, 255},   {174, 89, 0, 255},
                              {175, 145, 17, 255}, {88, 20, 111, 255}, {170, 170, 170, 255}, {113, 121, 131, 255}};

class ChipRenderTest : public GameBundleApiTest {
protected:
    const sObjectTemplate* Template(const std::string& scene, const std::string& path)
    {
        res_ptr<cSceneResource> resource(scene);
        m_holds.push_back(resource);
        return resource ? resource->get_by_name(path, nullptr) : nullptr;
    }
    std::string Png(const std::string& name) const { return name + "_" + GlApiName(Api()) + ".png"; }

    std::vector<res_ptr<cSceneResource>> m_holds;
};

TEST_P(ChipRenderTest, EveryColourHasItsModelsAndFragmentSetsOnOneTexture)
{
    StderrCapture log;
    cFragmentAnimator* animator = new cFragmentAnimator("front_fragments", m_scene->GetCamera());
    cFragmentPhysSimultor* phys = animator->GetSimulator<cFragmentPhysSimultor>("phys");
    for (const char* colour : kColours) {
        SCOPED_TRACE(colour);
        for (const char* model : {"chip", "chip_cry", "crystal"})
            EXPECT_NE(Template("chips", std::string("chips/") + colour + model), nullptr) << model;
        CacheChipFragments(phys, colour);
        const std::vector<sFragment>* four = phys->FindCache(ChipFragmentSet(colour, "chip_frag04"));
        const std::vector<sFragment>* three = phys->FindCache(ChipFragmentSet(colour, "chip_frag03"));
        ASSERT_NE(four, nullptr);
        ASSERT_NE(three, nullptr);
        EXPECT_EQ(four->size(), 12u);
        EXPECT_EQ(three->size(), 9u);
    }
    ASSERT_TRUE(phys->GetMaterial());
    EXPECT_EQ(phys->GetMaterial()->m_samplers.front().m_textureRes->GetName(), "chips");
    EXPECT_EQ(log.Text().find("texture errror"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("Error"), std::string::npos) << log.Text();

    // The body: a convex hull of at most 8 corners.
    res_ptr<cGSceneResource> chips("chips");
    ASSERT_TRUE(chips && chips->scene());
    const cModel* body = chips->scene()->FindModel("g_chip_physics");
    ASSERT_NE(body, nullptr);
    EXPECT_GE(body->vertex_count(), 3u);
    EXPECT_LE(body->vertex_count(), 8u);
    cGameObject::Delete(animator);
}

TEST_P(ChipRenderTest, EveryExplosionTheBoardAsksForIsThere)
{
    const cChipExplosionSettings* settings = Singletone<cChipExplosionSettings>::instance();
    EXPECT_LT(settings->GetGravity().y, 0.f);
    for (const char* name : {"match3", "color_discard", "linear_explosion", "red_totem_1", "red_totem_2",
                             "dynamite_explosion_shards", "red_explode/sand1", "green_explode/sand1",
                             "blue_explode/sand1", "orange_explode/sand1", "yellow_explode/sand1",
                             "purple_explode/sand1", "white_explode/sand1"}) {
        const sChipExplosionSettings* s = settings->Find(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_GT(s->radius, 0.f) << name;
        EXPECT_GT(s->power, 0.f) << name;
        EXPECT_GT(s->visible_time.min() + s->fade_time.min(), 0.f) << name;
    }
}

TEST_P(ChipRenderTest, TheChipsDrawInEveryColour)
{
    // Columns of chips: the chip (y 150), the chip with a crystal (y 0) and
    // the crystal (y -150); a chip blurred by its motion on the right.
    StderrCapture log;
    cGameObject* shelf = new cGameObject("shelf", m_scene->GetCamera());
    for (int i = 0; i < 8; ++i) {
        const std::string colour = kColours[i];
        const float x = -420.f + 110.f * float(i);
        const struct {
            const char* model;
            float y;
        } rows[] = {{"chip", 150.f}, {"chip_cry", 0.f}};
        for (const auto& r : rows) {
            cChipModel* chip = new cChipModel("model", shelf);
            chip->Load(Template("chips", "chips/" + colour + r.model));
            chip->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(x, r.y, 0.f)));
        }
        cGameObject* crystal = m_scene->CreateObject(Template("chips", "chips/" + colour + "crystal"), shelf);
        ASSERT_NE(crystal, nullptr);
        crystal->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(x, -150.f, 0.f)));
    }
    m_scene->Update(0.f);
    sViewImage frame;
    Draw(frame, Png("chips"));
    for (int i = 0; i < 8; ++i) {
        const float x = -420.f + 110.f * float(i);
        for (float y : {150.f, 0.f}) {
            // Below the middle, inside the inner ring.
            const sRGBA seen = ScreenPixel(frame, x + 8.f, y - 16.f);
            EXPECT_TRUE(RgbNear(seen, kChipColours[i], 24))
                << kColours[i] << " at y " << y << ": " << RgbText(seen) << " for " << RgbText(kChipColours[i]);
        }
        // The crystal covers its middle; the board's background does not
        // come through.
        EXPECT_GT(int(ScreenPixel(frame, x, -150.f).a), 200) << kColours[i];
    }
    EXPECT_EQ(log.Text().find("Error"), std::string::npos) << log.Text();
    cGameObject::Delete(shelf);
}

TEST_P(ChipRenderTest, ABoardOfChipsExplodesAtOnce)
{
    StderrCapture log;
    cFragmentAnimator* animator = new cFragmentAnimator("front_fragments", m_scene->GetCamera());
    cFragmentPhysSimultor* phys = animator->GetSimulator<cFragmentPhysSimultor>("phys");
    for (const char* colour : kColours)
        CacheChipFragments(phys, colour);
    // 8 x 8 chips of 80 units, colours by diagonals, the two sets in turn;
    // every fourth chip flashes.
    std::vector<cGameObject*> flashes;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            const cVector3d at(-280.f + 80.f * column, 280.f - 80.f * row, 0.f);
            const std::string colour = kColours[(row + column) % 8];
            const char* set = (row + column) % 2 == 0 ? "chip_frag04" : "chip_frag03";
            phys->AttachAndApply(ChipFragmentSet(colour, set), at, "match3", at);
            if ((row * 8 + column) % 4 == 0)
                for (const char* anim : {"chip_explode_effect/anim1", "chip_explode_effect/anim2"}) {
                    // Placed by a holder, as the board's one-shot animations
                    // place the flash.
                    cGameObject* flash = new cGameObject("flash", m_scene->GetCamera());
                    flash->geometry().SetLocalMatrix(cMatrix4x4(at + cVector3d(0.f, 0.f, -5.f)));
                    ASSERT_NE(m_scene->CreateObject(Template("chip_explode_effect", anim), flash), nullptr) << anim;
                    flash->motion().Play("effect");
                    flashes.push_back(flash);
                }
        }
    EXPECT_EQ(phys->Size(), 32u * 12u + 32u * 9u);
    for (int i = 0; i < 3; ++i)
        m_scene->Update(1.f / 30.f);
    sViewImage frame;
    Draw(frame, Png("chips_exploding"));
    // The pieces fly out of their chips: colour all over the board, each
    // colour somewhere.
    int coloured = 0;
    int reds = 0;
    int blues = 0;
    for (float y = -340.f; y < 340.f; y += 4.f)
        for (float x = -340.f; x < 340.f; x += 4.f) {
            const sRGBA p = ScreenPixel(frame, x, y);
            if (p.a > 128)
                ++coloured;
            if (p.r > 160 && p.g < 90 && p.b < 90)
                ++reds;
            if (p.b > 160 && p.r < 90)
                ++blues;
        }
    EXPECT_GT(coloured, 2000);
    EXPECT_GT(reds, 50);
    EXPECT_GT(blues, 50);

    // Later they have fallen and faded: a draw collects them all.
    for (int i = 0; i < 45; ++i)
        m_scene->Update(1.f / 30.f);
    Draw(frame, Png("chips_exploded"));
    EXPECT_EQ(phys->Size(), 0u);
    EXPECT_EQ(log.Text().find("Error"), std::string::npos) << log.Text();
    for (cGameObject* flash : flashes)
        cGameObject::Delete(flash);
    cGameObject::Delete(animator);
}

INSTANTIATE_TEST_SUITE_P(Api, ChipRenderTest, ::testing::ValuesIn(AllGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace
