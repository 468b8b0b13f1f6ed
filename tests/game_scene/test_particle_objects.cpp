// The scene objects of the engine's particle effects ("emitter" with its
// emitter render, "psystem" with its particle render): playing under the
// description's name, lengths and loops, the skipped first update, the
// space simulated in (world, or an ancestor's with the walk stopping at the
// top), emission from the parent's model, and frames drawn headless.
#include <gtest/gtest.h>

#include <string>

#include "emitter.h"
#include "emitter_group.h"
#include "game_particle_objects.h"
#include "graphics.h"
#include "graphics_material.h"
#include "particle_system.h"
#include "particle_writer.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "shader_resource.h"
#include "support_render.h"

namespace {

// A looping group "sparks" of two seconds that emits red squares at its
// position; a group "burst" that does not loop.
const char* const kSparks = R"(
emitter_group sparks
texture particle_white
loop
emitter
track emitter angle curve
key 0 0
key 2 0
track emitter emit curve
key 0 400
track emitter scale curve
key 0 10
track emitter life_time curve
key 0 5
track particle color particle_curve
key 0 1 0 0 1
key 1 1 0 0 1
)";

// Has no loop line, unlike the sparks, so switching a render to this group must also turn its
// looping off.
const char* const kBurst = R"(
emitter_group burst
texture particle_white
emitter
track emitter angle curve
key 0 0
key 2 0
track emitter emit curve
key 0 50
)";

// A psys effect: green puffs thrown upwards, "idle" loops over 4 s, "once"
// plays 1 s.
const char* const kPuffs = R"(
psys
emit_count 4
period 0.05
window 0 100
life 10
speed 1
size 10
texture particle_white
color 0 0 1 0 1
color 1 0 1 0 1
animation idle 4 loop
animation once 1
)";

// Compiles the descriptions above into binary files in a scratch directory and loads that
// directory, so tests can name the effects as scenes do. An emitter group goes by the name in its
// text; the psys text holds no name, so "puffs" comes from the file name.
class ParticleObjectTest : public SceneRenderTest {
protected:
    void SetUp() override
    {
        SceneRenderTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be checked here before m_res and m_scene are used.
        if (HasFatalFailure())
            return;
        // Opaque white, so that the frames show the particles' own colours.
        m_res->AddTexture("particle_white", 255, 255, 255, 255);
        const struct {
            const char* file;
            const char* text;
        } files[] = {{"sparks.emitter", kSparks}, {"burst.emitter", kBurst}, {"puffs.psys", kPuffs}};
        for (const auto& f : files) {
            std::vector<uint8_t> bytes;
            std::string error;
            ASSERT_TRUE(CompileParticleDescription(f.text, bytes, &error)) << error;
            // Built from the byte range and not from a C string, because compiled data may contain
            // zero bytes.
            m_dir.Write(std::string("fx/") + f.file, std::string(bytes.begin(), bytes.end()));
        }
        ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(m_dir.Abs("fx")));
        // The effects advance under the camera the last frame left current.
        m_scene->GetCamera()->GetCamera().ApplyCamera();
    }
    // Looks up an object by a path such as "p/e" and checks its type before the cast. EXPECT is
    // used since ASSERT works only in functions that return void.
    template <class T>
    T* Find(cGameObject* form, const std::string& path)
    {
        cGameObject* o = form->children().FindChildEx(path);
        EXPECT_TRUE(IsObjectOfType<T>(o)) << path;
        return static_cast<T*>(o);
    }

    ScratchDir m_dir{"particle_objects"};
};

// The group's name serves as its only animation name. Calls that pass another name must change
// nothing, which is why each setter is first tried with "other".
TEST_P(ParticleObjectTest, AnEmitterPlaysUnderItsDescriptionsName)
{
    cGameObject* form = Load("<scene><emitter name=\"e\" emitter=\"sparks\"/>"
                             "<emitter name=\"none\" emitter=\"no_such_group\"/></scene>");
    cEmitterRender& r = Find<cGameEmitter>(form, "e")->render();
    ASSERT_NE(r.emitter(), nullptr);
    EXPECT_EQ(r.animation_name(), "sparks");
    EXPECT_TRUE(r.is_selected_animation("sparks"));
    EXPECT_TRUE(r.is_looped()) << "the loop flag comes from the description";
    // Loading the scene does not start the effect, even a looping one; play has to be called.
    EXPECT_FALSE(r.is_animation_playing());

    r.play("other");
    EXPECT_FALSE(r.is_animation_playing());
    r.play("sparks");
    EXPECT_TRUE(r.is_animation_playing("sparks"));
    EXPECT_FALSE(r.is_animation_playing("other"));
    m_scene->Update(0.5f);
    m_scene->Update(0.5f);
    EXPECT_GT(r.time(), 0.f);
    // Playing again restarts every emitter, also while it plays.
    r.play("sparks");
    // The two updates above moved the time on, so zeros here come from the second play and not
    // from a fresh group.
    for (const cEmitter* e : r.emitter()->m_emitters)
        EXPECT_EQ(e->m_time, 0.f);
    EXPECT_TRUE(r.is_animation_playing());

    // The length by name: the speed factor is the length over the duration.
    EXPECT_FLOAT_EQ(r.length(), 2.f);
    r.set_length("other", 8.f);
    EXPECT_FLOAT_EQ(r.emitter()->m_speed, 1.f);
    // The group lasts 2 s, so a length of 4 s gives the factor 4 / 2 = 2. The call for "other"
    // before it left the factor at 1.
    r.set_length("sparks", 4.f);
    EXPECT_FLOAT_EQ(r.emitter()->m_speed, 2.f);
    EXPECT_FLOAT_EQ(r.length(), 4.f);
    r.set_loop("other", false);
    EXPECT_TRUE(r.is_looped());
    r.set_loop("sparks", false);
    EXPECT_FALSE(r.is_looped());
    r.stop();
    EXPECT_FALSE(r.is_animation_playing());

    // Without a group every query answers nothing.
    cEmitterRender& none = Find<cGameEmitter>(form, "none")->render();
    none.play("sparks");
    none.set_length("sparks", 1.f);
    EXPECT_EQ(none.emitter(), nullptr);
    EXPECT_EQ(none.animation_name(), "");
    EXPECT_FALSE(none.is_animation_playing());
    // False although animation_name() is also empty: without a group not even the empty name
    // counts as selected.
    EXPECT_FALSE(none.is_selected_animation(""));
    EXPECT_FLOAT_EQ(none.length(), 0.f);
    EXPECT_FLOAT_EQ(none.time(), 0.f);
    EXPECT_FALSE(none.is_alive());
}

// The shader name belongs to the render and not to the group, so it is applied to each group set
// later. An emitter without the attribute uses "color".
TEST_P(ParticleObjectTest, TheEmittersShaderIsKeptForEveryGroup)
{
    cGameObject* form = Load("<scene><emitter name=\"e\" shader=\"vertex_color\" emitter=\"sparks\"/>"
                             "<emitter name=\"d\" emitter=\"sparks\"/></scene>");
    cEmitterRender& r = Find<cGameEmitter>(form, "e")->render();
    cEmitterRender& d = Find<cGameEmitter>(form, "d")->render();
    EXPECT_EQ(d.GetShader(), "color");
    EXPECT_EQ(r.GetShader(), "vertex_color");
    // The name is remembered under every API, but the shader object in the material is checked
    // only for GLES2.
    if (Gles2()) {
        ASSERT_TRUE(r.emitter()->m_material->m_shader);
        EXPECT_EQ(r.emitter()->m_material->m_shader->GetName(), "vertex_color");
        EXPECT_EQ(d.emitter()->m_material->m_shader->GetName(), "color");
    }
    // A new group takes the remembered shader and starts idle.
    r.play("sparks");
    r.SetEmitter("burst");
    EXPECT_FALSE(r.is_animation_playing());
    EXPECT_FALSE(r.is_looped());
    if (Gles2()) {
        EXPECT_EQ(r.emitter()->m_material->m_shader->GetName(), "vertex_color");
    }
}

// The value counts how many levels above the emitter the simulation space lies: 0 is the emitter's
// own space, 1 its parent's, and 2 the form's, which equals the world here because the form is at
// the origin. 1000 runs past the top and ends in the world, and -1 acts like 0. In each case
// position plus drawnAt gives (15, 20), the emitter's place in the world: for "1", 5 + 10 and 0 +
// 20.
TEST_P(ParticleObjectTest, AnEmitterSimulatesInTheWorldOrInAnAncestorsSpace)
{
    // The emitter lies at (5, 0) in its parent, which lies at (10, 20) in
    // the form; the form at the origin.
    const struct {
        const char* variable;  // null: absent
        cVector3d position;    // where the group emits
        cVector3d drawnAt;     // translation of the matrix it is drawn with
    } cases[] = {{nullptr, {15, 20, 0}, {0, 0, 0}},
                 {"0", {0, 0, 0}, {15, 20, 0}},
                 {"1", {5, 0, 0}, {10, 20, 0}},
                 {"0x2", {15, 20, 0}, {0, 0, 0}},
                 {"1000", {15, 20, 0}, {0, 0, 0}},
                 {"-1", {0, 0, 0}, {15, 20, 0}}};
    for (const auto& c : cases) {
        // A null leaves the attribute out altogether, which is not the same as "0": without it the
        // group simulates in the world.
        const std::string variable =
            c.variable != nullptr ? std::string(" sim_over_parent=\"") + c.variable + "\"" : std::string();
        cGameObject* form = Load("<scene><object name=\"p\" local=\"1 0 0 0 1 0 0 0 1 10 20 0\">"
                                 "<emitter name=\"e\" emitter=\"sparks\" local=\"1 0 0 0 1 0 0 0 1 5 0 0\"" +
                                 variable + "/></object></scene>");
        cGameEmitter* e = Find<cGameEmitter>(form, "p/e");
        const std::string what = c.variable != nullptr ? c.variable : "absent";
        // Any value turns the mode on, "0" and "-1" included; only a missing attribute leaves it
        // off.
        EXPECT_EQ(e->render().IsSimOverParent(), c.variable != nullptr) << what;
        e->render().play("sparks");
        // The first update after construction went by in Load.
        m_scene->Update(0.1f);
        const cVector3d& at = e->render().emitter()->m_position;
        // Exact comparison works because the matrices hold only small whole-number translations,
        // which floats add without rounding.
        EXPECT_TRUE(at == c.position) << what << ": " << at.x << " " << at.y << " " << at.z;
        m_g->BeginScene();
        e->Render();
        // Rendering leaves the group's matrix set as the world matrix, so it is read right after
        // Render and before the scene ends.
        const cVector3d drawn = m_g->GetWorldMatrix().GetTranslation();
        EXPECT_TRUE(drawn == c.drawnAt) << what << ": " << drawn.x << " " << drawn.y;
        m_g->EndScene();
        Unload(form);
    }
}

// The objects are created by hand after Load, so the first update each of them gets is the one
// made here. For objects in the scene text, Load has already used it up.
TEST_P(ParticleObjectTest, TheFirstUpdateIsSkipped)
{
    cGameObject* form = Load("<scene/>");
    cGameEmitter* e = new cGameEmitter("e", form);
    e->SetEmitter("sparks");
    e->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(7.f, 0.f, 0.f)));
    e->render().play("sparks");
    m_scene->Update(0.1f);
    // The object already stands at x = 7 and is playing, yet neither its position nor its time has
    // reached the group.
    EXPECT_TRUE(e->render().emitter()->m_position == cVector3d(0, 0, 0));
    EXPECT_FLOAT_EQ(e->render().time(), 0.f);
    m_scene->Update(0.1f);
    EXPECT_FLOAT_EQ(e->render().emitter()->m_position.x, 7.f);
    // 0.1 and not 0.2: the time of the skipped update is lost, not made up later.
    EXPECT_FLOAT_EQ(e->render().time(), 0.1f);

    // Created when the emitter is already past its first update: the skip is counted per object
    // and not per scene.
    cGameParticles* p = new cGameParticles("p", form);
    p->SetParticles("puffs");
    p->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 9.f, 0.f)));
    p->render().play("idle");
    m_scene->Update(0.1f);
    EXPECT_TRUE(p->render().psystem()->m_particles.empty());
    m_scene->Update(0.1f);
    // The step of 0.1 s is longer than the effect's period of 0.05 s, so the first update that
    // counts must emit particles.
    EXPECT_FALSE(p->render().psystem()->m_particles.empty());
    EXPECT_FLOAT_EQ(p->render().psystem()->m_origin.GetTranslation().y, 9.f);
}

// Unlike the emitter, a psystem picks one of several animations by name in play but does not
// remember the name. Queries by name answer false or empty, and set_length and set_loop ignore the
// name they are given.
TEST_P(ParticleObjectTest, APsystemPlaysItsDescriptionsAnimations)
{
    cGameObject* form = Load("<scene><psystem name=\"p\" particles=\"puffs\"/>"
                             "<psystem name=\"none\" particles=\"no_such_effect\"/></scene>");
    cGameParticles* object = Find<cGameParticles>(form, "p");
    cParticleRender& r = object->render();
    // The scene text gives no sort, so 100 is what a psystem starts with.
    EXPECT_EQ(object->GetSort(), 100);
    ASSERT_NE(r.psystem(), nullptr);
    r.play("once");
    EXPECT_TRUE(r.is_animation_playing());
    EXPECT_FALSE(r.is_looped());
    EXPECT_FLOAT_EQ(r.length(), 1.f);
    // No names: the render answers no animation by name.
    EXPECT_FALSE(r.is_animation_playing("once"));
    EXPECT_FALSE(r.is_selected_animation("once"));
    EXPECT_EQ(r.animation_name(), "");
    // The length sets both the length and the time left, whatever the name.
    r.set_length("anything", 3.f);
    EXPECT_FLOAT_EQ(r.length(), 3.f);
    EXPECT_FLOAT_EQ(r.time(), 3.f);
    r.set_loop("", true);
    EXPECT_TRUE(r.is_looped());
    // For a looping animation stop clears only the loop flag. The time left stays at 3 s, so the
    // current round still plays to its end.
    r.stop();
    EXPECT_FALSE(r.is_looped()) << "a stop lets a looping animation run one more round";
    EXPECT_FLOAT_EQ(r.time(), 3.f);
    // Playing again takes the loop flag and the length from the description, so the 3 s set above
    // give way to the 4 s of "idle".
    r.play("idle");
    EXPECT_TRUE(r.is_looped());
    EXPECT_FLOAT_EQ(r.length(), 4.f);

    cParticleRender& none = Find<cGameParticles>(form, "none")->render();
    none.play("idle");
    EXPECT_EQ(none.psystem(), nullptr);
    EXPECT_FALSE(none.is_animation_playing());
    EXPECT_FLOAT_EQ(none.length(), 0.f);
}

// Only the exact text "parent" turns the mode on; "Parent" leaves it off. The mode is a setting of
// its own: under a plain object it stays on, the shape is null and the effect plays all the same.
TEST_P(ParticleObjectTest, ParentModeEmitsFromTheParentsModel)
{
    cGameObject* form = Load("<scene><test_model name=\"shape\" model=\"quads.red\">"
                             "<psystem name=\"p\" particles=\"puffs\" mode=\"parent\"/>"
                             "<psystem name=\"q\" particles=\"puffs\" mode=\"Parent\"/></test_model>"
                             "<object name=\"plain\"><psystem name=\"p\" particles=\"puffs\" mode=\"parent\"/>"
                             "</object></scene>");
    ModelObject* shape = static_cast<ModelObject*>(form->children().FindChild("shape"));
    const struct {
        const char* path;
        bool parentMode;
        const cModelControllerBase* model;
    } cases[] = {{"shape/p", true, shape->render.model()},
                 {"shape/q", false, nullptr},
                 {"plain/p", true, nullptr}};  // the parent has no render component
    for (const auto& c : cases) {
        cParticleRender& r = Find<cGameParticles>(form, c.path)->render();
        EXPECT_EQ(r.IsEmitFromParent(), c.parentMode) << c.path;
        r.play("idle");
        EXPECT_TRUE(r.is_animation_playing()) << c.path;
        // The shape to emit from and the model to collide with must be the same pointer, the
        // parent's model, or both null.
        EXPECT_EQ(r.psystem()->m_shape, c.model) << c.path;
        EXPECT_EQ(r.psystem()->m_collision.model(), c.model) << c.path;
    }
}

// The effects stand on opposite sides, the emitter at x = -16 and the psystem at x = 16, so each
// colour can be looked for in its own part of the frame.
TEST_P(ParticleObjectTest, FramesOfBothEffects)
{
    cGameObject* form = Load("<scene><emitter name=\"e\" emitter=\"sparks\" local=\"1 0 0 0 1 0 0 0 1 -16 0 0\"/>"
                             "<psystem name=\"p\" particles=\"puffs\" local=\"1 0 0 0 1 0 0 0 1 16 -8 0\"/>"
                             "</scene>");
    Find<cGameEmitter>(form, "e")->render().play("sparks");
    Find<cGameParticles>(form, "p")->render().play("idle");
    // Moves no time forward; the ten steps that follow add up to 0.5 s.
    m_scene->Update(0.f);
    for (int i = 0; i < 10; ++i)
        m_scene->Update(0.05f);
    // Turned on before drawing, so that the check after the frame notices a render that left the
    // depth test off.
    m_g->EnableZBuffer(true);
    sViewImage frame;
    // The picture's name contains the API, so the runs do not overwrite each other's files.
    DrawFrame(frame, std::string("particle_objects_") + GlApiName(GetParam()) + ".png");
    EXPECT_TRUE(m_g->IsZEnabled()) << "the particle render puts the depth test back";
    // The sparks appear at the emitter's own position, so a single pixel there is enough. The
    // limits leave some room around pure red.
    const sRGBA red = WorldPixel(frame, -16.f, 0.f);
    EXPECT_GT(red.r, 200) << ColorText(red);
    EXPECT_LT(red.g, 40) << ColorText(red);
    // The puffs fly away from their origin, so no single pixel is sure to be covered. Green pixels
    // are counted over the right half instead, and more than 20 must be found.
    int green = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = kSize / 2; x < kSize; ++x) {
            const sRGBA c = PixelAt(frame, x, y);
            if (c.g > 150 && c.r < 60)
                ++green;
        }
    EXPECT_GT(green, 20);
    EXPECT_TRUE(ColorNear(WorldPixel(frame, -30.f, 30.f), {0, 0, 0, 0})) << "the corners stay empty";
}

// The TEST_P bodies above run only through this line, once for each API, with the API's name
// appended to the test's name.
INSTANTIATE_TEST_SUITE_P(Api, ParticleObjectTest, ::testing::ValuesIn(AllGlApis()),
                         GlApiName<::testing::TestParamInfo<GlApi>>);

}  // namespace
