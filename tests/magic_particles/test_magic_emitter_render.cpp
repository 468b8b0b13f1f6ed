// The particle-kit render and its scene object "magic_emitter": playing by
// the kit emitter's lower-cased name, the skipped first update, the delay
// and random properties, the texture list, particles drawn in batches of
// 200 quads with additive and alpha lists, colours capped by the object's,
// simulation in an ancestor's space with the box that follows it, and the
// registration.  Frames are drawn headless under both GL APIs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../game_scene/support_render.h"
#include "../magic_kit/support_kit.h"
#include "game_magic_emitter.h"
#include "graphics.h"
#include "magic_emitter_resource.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "stderr_capture.h"

namespace {

// Colour channels only (what blending leaves in alpha differs by API).
bool RgbNear(const sRGBA& a, const sRGBA& b, int tolerance = 4)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Red squares of 20 units at the emitter, shown for a long time.
std::string Squares(const std::string& name, bool intense, int max = 4)
{
    return "emitter fx\n  name " + name +
           "\n  duration 1000\n  loop\n  particles p\n    texture Particle_White.png\n" +
           (intense ? "    intense\n" : "") +
           "    rate 1000\n    life 100000\n    size 20\n    color 1,0,0\n    max " + std::to_string(max) + "\n";
}

// `count` tiny particles at once.
std::string Dust(int count)
{
    return "emitter dust\n  name Dust\n  duration 1000\n  loop\n  particles p\n    texture particle_white\n"
           "    rate 1000000\n    life 100000\n    size 1\n    max " +
           std::to_string(count) + "\n";
}

// Two particle types, the second with a texture nobody made, a third type
// with no texture at all.
const char* const kThreeTypes = R"(
emitter fx
  name Effect
  duration 1000
  particles a
    texture particle_white
    rate 100
  particles b
    texture Missing_Texture.png
    rate 100
  particles c
    rate 100
)";

class MagicRenderTest : public SceneRenderTest {
protected:
    void SetUp() override
    {
        SceneRenderTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterMagicParticles();
        m_res->AddTexture("particle_white", 255, 255, 255, 255);
        m_res->AddTexture("particle_blue", 0, 0, 255, 255);
        const struct {
            const char* file;
            std::string description;
        } files[] = {{"red_alpha", Squares("Effect", false)},
                     {"red_additive", Squares("Effect", true)},
                     {"other_name", Squares("Sparkle", false)},
                     {"dust200", Dust(200)},
                     {"dust201", Dust(201)},
                     {"dust450", Dust(450)},
                     {"three_types", kThreeTypes}};
        for (const auto& f : files) {
            const std::vector<uint8_t> bytes = KitFile(f.description);
            m_kit.Write(std::string("fx/") + f.file + ".ptc", std::string(bytes.begin(), bytes.end()));
        }
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(m_kit.Abs("fx")));
    }

    cGameMagicEmitter* Emitter(cGameObject* form, const std::string& path)
    {
        cGameObject* o = form->children().FindChildEx(path);
        EXPECT_TRUE(IsObjectOfType<cGameMagicEmitter>(o)) << path;
        return static_cast<cGameMagicEmitter*>(o);
    }
    int Handle(cGameMagicEmitter* e) { return e->render().emitter_state().GetHandle(); }
    double KitTime(cGameMagicEmitter* e)
    {
        cMagicEmitterManager::ScopedLock lock;
        return Magic_GetPosition(Handle(e));
    }

    ScratchDir m_kit{"magic_render"};
};

TEST_P(MagicRenderTest, PlaysUnderTheLowerCasedKitNameAndSkipsTheFirstUpdate)
{
    cGameObject* form = Load("<scene><magic_emitter name=\"fx\" emitter=\"red_alpha\"/>"
                             "<magic_emitter name=\"other\" emitter=\"other_name\"/></scene>");
    cGameMagicEmitter* fx = Emitter(form, "fx");
    cMagicEmitterRender& r = fx->render();
    ASSERT_NE(Handle(fx), 0);
    EXPECT_EQ(r.animation_name(), "effect");
    EXPECT_TRUE(r.is_selected_animation("effect"));
    EXPECT_FALSE(r.is_selected_animation("Effect"));

    // The kit's own spelling does nothing; through the object's animation
    // front the lower-cased name plays (the other object ignores it).
    r.play("Effect");
    EXPECT_FALSE(r.is_animation_playing());
    form->animation().Play("effect");
    EXPECT_TRUE(r.is_animation_playing("effect"));
    EXPECT_FALSE(Emitter(form, "other")->render().is_animation_playing());
    EXPECT_TRUE(r.IsSkippingUpdate());

    // The first update after the play leaves the kit emitter where it is,
    // the next one advances it by its step.
    m_scene->Update(0.1f);
    EXPECT_NEAR(KitTime(fx), 0.0, 1e-6);
    m_scene->Update(0.1f);
    EXPECT_NEAR(KitTime(fx), 100.0, 1e-3);
    EXPECT_FLOAT_EQ(r.time(), 0.1f);
    EXPECT_FLOAT_EQ(r.length(), 1.f);

    // Loop mode by name, jumps by progress.
    r.set_loop("effect", false);
    EXPECT_FALSE(r.is_looped());
    r.set_loop("other", true);
    EXPECT_FALSE(r.is_looped());
    r.set_loop("effect", true);
    EXPECT_TRUE(r.is_looped());
    r.set_progress(0.5f);
    EXPECT_NEAR(KitTime(fx), 500.0, 1e-3);

    // "interrupt" while it runs reaches the kit; stop ends it.
    r.play("interrupt");
    {
        cMagicEmitterManager::ScopedLock lock;
        EXPECT_TRUE(Magic_IsInterrupt(Handle(fx)));
    }
    EXPECT_TRUE(r.is_animation_playing());
    r.resume();
    {
        cMagicEmitterManager::ScopedLock lock;
        EXPECT_FALSE(Magic_IsInterrupt(Handle(fx)));
    }
    r.stop();
    EXPECT_FALSE(r.is_animation_playing());
    // Resume of a stopped effect plays it again (and skips an update).
    r.resume();
    EXPECT_TRUE(r.is_animation_playing());
    EXPECT_TRUE(r.IsSkippingUpdate());
}

TEST_P(MagicRenderTest, DelayAndRandomComeFromTheSceneFile)
{
    cGameObject* form = Load("<scene><magic_emitter name=\"fx\" emitter=\"red_alpha\" delay=\"0.5\" "
                             "random=\"true\"/></scene>");
    cGameMagicEmitter* fx = Emitter(form, "fx");
    cMagicEmitterRender& r = fx->render();
    EXPECT_FLOAT_EQ(r.emitter_state().GetDelay(), 0.5f);
    {
        cMagicEmitterManager::ScopedLock lock;
        EXPECT_TRUE(Magic_GetRandomMode(Handle(fx)));
    }
    EXPECT_FLOAT_EQ(r.length(), 1.5f);
    // Waiting for the delay counts as playing; an interrupt then stops it.
    r.play("effect");
    m_scene->Update(0.1f);
    m_scene->Update(0.1f);
    EXPECT_TRUE(r.is_animation_playing());
    EXPECT_FALSE(r.emitter_state().IsStarted());
    r.play("interrupt");
    EXPECT_FALSE(r.is_animation_playing());
}

TEST_P(MagicRenderTest, TexturesFollowTheKitsNumberingAndCanBeReplaced)
{
    cGameObject* form = Load("<scene><magic_emitter name=\"fx\"/></scene>");
    cGameMagicEmitter* fx = Emitter(form, "fx");
    cMagicEmitterRender& r = fx->render();
    {
        LogCapture log;
        fx->SetResource("three_types");
        EXPECT_NE(log.Text().find("magic texture loading failed: \"missing_texture\""), std::string::npos);
    }
    // Names cut before the extension and lower-cased; the missing one keeps
    // its place, the type without a texture has none.
    ASSERT_EQ(r.textures().size(), 2u);
    EXPECT_EQ(r.textures()[0]->GetName(), "particle_white");
    EXPECT_TRUE(r.textures()[1].empty());
    ASSERT_NE(r.material(), nullptr);
    EXPECT_EQ(r.material()->m_samplers.size(), 1u);
    EXPECT_EQ(r.material()->m_stages.size(), 1u);

    const struct {
        const char* name;
        int index;
        const char* first;   // name at index 0 afterwards
        bool secondEmpty;    // index 1 still empty
    } cases[] = {{"particle_blue", 5, "particle_white", true},
                 {"particle_blue", -1, "particle_white", true},
                 {"no_such_texture", 0, "particle_white", true},
                 {"particle_blue", 1, "particle_white", false},
                 {"particle_blue", 0, "particle_blue", false}};
    for (const auto& c : cases) {
        r.ReplaceTexture(c.name, c.index);
        EXPECT_EQ(r.textures()[0]->GetName(), c.first) << c.name << " " << c.index;
        EXPECT_EQ(r.textures()[1].empty(), c.secondEmpty) << c.name << " " << c.index;
    }

    // A second file gives the first copy back and starts a new list.
    const int first = Handle(fx);
    fx->SetResource("red_alpha");
    EXPECT_NE(Handle(fx), 0);
    {
        cMagicEmitterManager::ScopedLock lock;
        EXPECT_EQ(Magic_GetEmitterName(first), nullptr);
    }
    ASSERT_EQ(r.textures().size(), 1u);
    EXPECT_EQ(r.textures()[0]->GetName(), "particle_white");
    // An unknown file drops the file only.
    const int second = Handle(fx);
    fx->SetResource("no_such_effect");
    EXPECT_TRUE(r.file().empty());
    EXPECT_EQ(Handle(fx), second);
}

TEST_P(MagicRenderTest, ParticlesOfAListDrawInBatchesOf200Quads)
{
    const struct {
        const char* file;
        uint32_t draws;
        uint32_t triangles;
    } cases[] = {{"dust200", 1, 400}, {"dust201", 2, 402}, {"dust450", 3, 900}};
    for (const auto& c : cases) {
        cGameObject* form = Load(std::string("<scene><magic_emitter name=\"fx\" emitter=\"") + c.file +
                                 "\"/></scene>");
        cGameMagicEmitter* fx = Emitter(form, "fx");
        form->animation().Play("dust");
        m_scene->Update(0.05f);
        m_scene->Update(0.05f);
        m_g->BeginScene();
        const uint32_t draws = m_g->GetDrawCallCount();
        const uint32_t triangles = m_g->GetTriangleCount();
        fx->Render();
        EXPECT_EQ(m_g->GetDrawCallCount() - draws, c.draws) << c.file;
        EXPECT_EQ(m_g->GetTriangleCount() - triangles, c.triangles) << c.file;
        m_g->EndScene();
        Unload(form);
    }
}

TEST_P(MagicRenderTest, AdditiveAndAlphaListsOverABackground)
{
    cGameObject* form =
        Load("<scene><test_model name=\"back\" model=\"quads.green\" local=\"2 0 0 0 2 0 0 0 1 0 0 100\"/>"
             "<magic_emitter name=\"add\" emitter=\"red_additive\" local=\"1 0 0 0 1 0 0 0 1 -16 8 0\"/>"
             "<magic_emitter name=\"alpha\" emitter=\"red_alpha\" local=\"1 0 0 0 1 0 0 0 1 16 8 0\"/>"
             "<magic_emitter name=\"dim\" emitter=\"red_alpha\" local=\"1 0 0 0 1 0 0 0 1 16 -20 0\"/>"
             "</scene>");
    Emitter(form, "dim")->geometry().SetLocalColor(sColor(0.5f, 1.f, 1.f, 1.f));
    form->animation().Play("effect");
    m_scene->Update(0.05f);
    m_scene->Update(0.05f);
    // Nothing depends on depth writing staying off.
    m_g->EnableZWrite(true);
    sViewImage frame;
    DrawFrame(frame, std::string("magic_lists_") + GlApiName(GetParam()) + ".png");
    EXPECT_TRUE(m_g->IsZWriteEnabled());
    const struct {
        float x, y;
        sRGBA expected;
        const char* what;
    } probes[] = {{-16.f, 8.f, {255, 255, 0, 255}, "additive red on green"},
                  {16.f, 8.f, {255, 0, 0, 255}, "alpha red on green"},
                  {16.f, -20.f, {127, 0, 0, 255}, "red capped at the object's half red"},
                  {-28.f, -28.f, {0, 255, 0, 255}, "background"}};
    for (const auto& p : probes) {
        const sRGBA c = WorldPixel(frame, p.x, p.y);
        EXPECT_TRUE(RgbNear(c, p.expected)) << p.what << ": " << ColorText(c);
    }

    // Stopped, an effect is not collected and draws nothing.
    form->animation().Stop();
    std::vector<sRenderData> list;
    const cCamera* camera = nullptr;
    Emitter(form, "add")->PreRender(list, camera);
    EXPECT_TRUE(list.empty());
    form->animation().Play("effect");
    Emitter(form, "add")->PreRender(list, camera);
    EXPECT_EQ(list.size(), 1u);
}

TEST_P(MagicRenderTest, VertexColoursAreTheKitsCappedByTheObjects)
{
    const struct {
        uint32_t kit;  // bytes red, green, blue, alpha from bit 0
        uint32_t r, g, b, a;
        uint32_t word;  // 0xAARRGGBB
    } cases[] = {
        {0xFF80FFFFu, 255, 127, 255, 127, 0x7FFF7F80u},  // object (1, 0.5, 1, 0.5)
        {0xFF80FFFFu, 255, 255, 255, 255, 0xFFFFFF80u},  // white, opaque: unchanged
        {0x10203040u, 0, 0, 0, 0, 0x00000000u},
        {0x10203040u, 255, 255, 255, 255, 0x10403020u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cMagicEmitterRender::VertexColor(c.kit, c.r, c.g, c.b, c.a), c.word) << std::hex << c.kit;
    }
}

TEST_P(MagicRenderTest, AListWithoutTextureIsSkippedWithAnError)
{
    cGameObject* form = Load("<scene><magic_emitter name=\"fx\" emitter=\"three_types\"/></scene>");
    cGameMagicEmitter* fx = Emitter(form, "fx");
    form->animation().Play("effect");
    m_scene->Update(0.1f);
    m_scene->Update(0.1f);
    LogCapture log;
    m_g->BeginScene();
    const uint32_t draws = m_g->GetDrawCallCount();
    fx->Render();
    fx->Render();
    // The lists of the first two types draw (one with the blank stand-in);
    // the third names no texture.
    EXPECT_EQ(m_g->GetDrawCallCount() - draws, 4u);
    m_g->EndScene();
    const std::string text = log.Text();
    const std::size_t at = text.find("its particles are not drawn");
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find("its particles are not drawn", at + 1), std::string::npos) << "logged once";
}

TEST_P(MagicRenderTest, SimulationOverAnAncestorStopsAtTheTopAndMovesTheBox)
{
    // The emitter lies 5 units right of its parent, which lies 100 units
    // right of the form.  Kit positions are (x, -y) of the space simulated in.
    const struct {
        const char* variable;  // "sim_over_parent", null: absent
        bool sim;
        float kitX;            // the emitter's kit position after an update
        bool boxWritten;
    } cases[] = {{nullptr, false, 105.f, false},
                 {"0", true, 0.f, true},
                 {"1", true, 5.f, true},
                 {"2", true, 105.f, true},
                 {"99", true, 105.f, true},   // up to the top of the tree: the camera's space
                 {"-3", true, 0.f, true},     // a negative count is the object itself
                 {"text", true, 0.f, true}};
    for (const auto& c : cases) {
        const std::string attribute =
            c.variable != nullptr ? std::string(" sim_over_parent=\"") + c.variable + "\"" : std::string();
        cGameObject* form = Load("<scene><object name=\"p\" local=\"1 0 0 0 1 0 0 0 1 100 0 0\">"
                                 "<magic_emitter name=\"fx\" emitter=\"red_alpha\" local=\"1 0 0 0 1 0 0 0 1 5 0 0\"" +
                                 attribute + "/></object></scene>");
        cGameMagicEmitter* fx = Emitter(form, "p/fx");
        const std::string what = c.variable != nullptr ? c.variable : "absent";
        EXPECT_EQ(fx->render().IsSimOverParent(), c.sim) << what;
        form->animation().Play("effect");
        m_scene->Update(0.05f);
        m_scene->Update(0.05f);
        MAGIC_POSITION at = {0.f, 0.f};
        {
            cMagicEmitterManager::ScopedLock lock;
            Magic_GetEmitterPosition(Handle(fx), &at);
        }
        EXPECT_FLOAT_EQ(at.x, c.kitX) << what;
        EXPECT_FLOAT_EQ(at.y, 0.f) << what;
        // The box around the kit's particles (squares of 20), relative to
        // the emitter, with y mirrored back.
        const cBoundingBox& box = fx->geometry().GetLocalBBox();
        EXPECT_EQ(!box.IsEmpty(), c.boxWritten) << what;
        if (c.boxWritten) {
            EXPECT_NEAR(box.min.x, -10.f, 0.5f) << what;
            EXPECT_NEAR(box.max.y, 10.f, 0.5f) << what;
        }
        sViewImage frame;
        DrawFrame(frame);
        Unload(form);
    }
}

TEST_P(MagicRenderTest, AnEffectDrawnWhereItsObjectIs)
{
    // An emitter simulating in its parent's space moves its particles with
    // the parent: drawn after the parent moved, they are where it went.
    cGameObject* form = Load("<scene><object name=\"p\" local=\"1 0 0 0 1 0 0 0 1 -16 0 0\">"
                             "<magic_emitter name=\"fx\" emitter=\"red_alpha\" sim_over_parent=\"1\"/>"
                             "</object><magic_emitter name=\"world\" emitter=\"red_additive\" "
                             "local=\"1 0 0 0 1 0 0 0 1 -16 -20 0\"/></scene>");
    form->animation().Play("effect");
    m_scene->Update(0.05f);
    m_scene->Update(0.05f);
    cGameObject* parent = form->children().FindChild("p");
    parent->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(16.f, 0.f, 0.f)));
    cGameObject* world = form->children().FindChild("world");
    world->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(16.f, -20.f, 0.f)));
    m_scene->Update(0.f);
    sViewImage frame;
    DrawFrame(frame, std::string("magic_spaces_") + GlApiName(GetParam()) + ".png");
    // Over the parent: the squares went along.  In world space: the old
    // squares stay where they were born.
    EXPECT_TRUE(RgbNear(WorldPixel(frame, 16.f, 0.f), {255, 0, 0, 255})) << ColorText(WorldPixel(frame, 16.f, 0.f));
    EXPECT_TRUE(RgbNear(WorldPixel(frame, -16.f, 0.f), {0, 0, 0, 0})) << ColorText(WorldPixel(frame, -16.f, 0.f));
    EXPECT_TRUE(RgbNear(WorldPixel(frame, -16.f, -20.f), {255, 0, 0, 255}))
        << ColorText(WorldPixel(frame, -16.f, -20.f));
}

TEST_P(MagicRenderTest, RegistrationMakesTheTypeTheFilesAndTheLockKnown)
{
    EXPECT_TRUE(m_scene->GetObjectFactory().IsRegistered("magic_emitter"));
    EXPECT_EQ(Singletone<cResourceManager>::instance()->GetTypeByExt("ptc"), "ptc");
    EXPECT_TRUE(Singletone<cMagicEmitterManager>::m_bReady);
    // Made by code with a parent, as the board's effects are.
    cGameObject* form = Load("<scene/>");
    cGameMagicEmitter* fx = new cGameMagicEmitter("emitter", form);
    fx->SetResource("red_alpha");
    EXPECT_STREQ(fx->GetType(), "magic_emitter");
    fx->animation().Play("effect");
    EXPECT_TRUE(fx->render().is_animation_playing());
    const int handle = Handle(fx);
    cGameObject::Delete(fx);
    cMagicEmitterManager::ScopedLock lock;
    EXPECT_EQ(Magic_GetEmitterName(handle), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Api, MagicRenderTest, ::testing::ValuesIn(AllGlApis()), GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace
