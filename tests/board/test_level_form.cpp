// The level form's construction: the preloader's bar, the children it
// needs and what it does without them, the level's cache on both grid
// sizes, the two results windows' slots, the level's light, the frame's
// glow as it opens, and what its end gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip_desc.h"
#include "layer_height.h"
#include "light_manager.h"
#include "resource_manager.h"
#include "sand_fragments.h"
#include "scene_loader.h"
#include "scene_resource.h"
#include "scratch_dir.h"
#include "sound_manager.h"
#include "sound_resource.h"
#include "support_level.h"

namespace {

// A preloader that notes every "progress" it is given.
class cProgressForm : public cGameForm {
public:
    cProgressForm() : cGameForm("preloader", nullptr) { }
    int OnSetUnregisteredProperty(int id, const std::string& text) override
    {
        // The property is recognised by its id, which getNameId() gives for the name; every other
        // property goes on to the base class, so the form answers the rest as a plain cGameForm
        // would.
        if (id != getNameId("progress"))
            return cGameForm::OnSetUnregisteredProperty(id, text);
        // The text is kept as it arrives and nothing is merged, so a step sent twice or out of
        // order shows up in the list.
        values.push_back(text);
        return 1;
    }
    std::vector<std::string> values;
};

// Adds nothing to LevelTest, whose board, scene and helpers the tests use; it gives them a suite
// of their own and is the base of the small screen's suite below.
class LevelFormTest : public LevelTest {};

TEST_F(LevelFormTest, ThePreloadersBarGoesFromNoneToFullInOrder)
{
    // The loader is only lent this form: the test takes it back below and deletes it itself.
    cProgressForm* preloader = new cProgressForm();
    cSceneLoaderBase::SetPreloader(preloader);
    Rebuild("main_scene");
    // Taken back before the form is deleted, otherwise the second Rebuild() would report its
    // progress to a dead object.
    cSceneLoaderBase::SetPreloader(nullptr);
    // The whole list is compared, so a missing, repeated or swapped step fails as well as a wrong
    // number. The texts carry six decimals, so 0.2 is expected as "0.200000".
    EXPECT_EQ(preloader->values,
              (std::vector<std::string>{"0.000000", "0.200000", "0.500000", "0.800000", "1.000000"}));
    cGameObject::Delete(preloader);
    // Without a preloader the board is built all the same.
    Rebuild("main_scene");
    // Rebuild() replaces the board the fixture holds, and the static pointer has to follow to the
    // new one.
    EXPECT_EQ(cBoard::sm_this, board);
}

TEST_F(LevelFormTest, AMissingChildOfTheLevelsSceneLogsOneErrorAndTheBoardIsBuilt)
{
    ScratchDir dir("level_scenes");
    const struct {
        // The object to leave out of the scene. A row whose name matches none of the objects gets
        // the complete scene and serves as the control for the others.
        const char* missing;
        const char* error;  // empty: none
    } cases[] = {
        {"", ""},
        {"leftpanel_slider2", "KG_VERIFY FAILED: m_timerParent = GetGroup().FindChild(\"leftpanel_slider2\")"},
        {"scores_full", "KG_VERIFY FAILED: m_scoresFull = GetGroup().FindChildRec(\"scores_full\")"},
        {"scores_left", "KG_VERIFY FAILED: m_scoresLeft = GetGroup().FindChildRec(\"scores_left\")"},
        {"scores_right", "KG_VERIFY FAILED: m_scoresRight = GetGroup().FindChildRec(\"scores_right\")"},
        {"frame_parent", "no \"frame_parent\""},
        {"sand_y", "no \"sand_y\""},
    };
    // Bare levels: the objects the board looks for, plain, without a grid
    // and without "yellow_totem_end", each without one of them.
    for (const auto& c : cases) {
        // The row for "sand_y", for example, gets the slider, the three score texts, "sand" and
        // the frame. "sand" is in the list for the board's sake: no row takes it out.
        std::string body;
        for (const char* name : {"leftpanel_slider2", "scores_full", "scores_left", "scores_right", "sand_y", "sand"})
            if (std::string(name) != c.missing)
                body += std::string("<object name=\"") + name + "\"/>";
        // Written apart from the others because it needs a child of its own. Without the frame its
        // "crystal" is gone too, and still just one error is expected.
        if (std::string("frame_parent") != c.missing)
            body += "<object name=\"frame_parent\"><object name=\"crystal\"/></object>";
        // The file's name carries the missing object, as in "bare_level_scores_full", so each row
        // has its own scene; the loop below has to put the name together in the same way.
        dir.Write(std::string("levels/bare_level_") + c.missing + ".rscene", "<scene>" + body + "</scene>");
    }
    // The directory is loaded once, after every scene has been written; that is why writing and
    // checking are two loops.
    ASSERT_TRUE(Singletone<cResourceManager>::instance()->LoadFile(dir.path() + "/levels"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("missing: ") + c.missing);
        const std::string scene = std::string("bare_level_") + c.missing;
        // The capture has to begin before the rebuild, since the messages come from the board's
        // construction. The text is taken right after it, so the later frames do not count.
        StderrCapture log;
        Rebuild(scene);
        const std::string text = log.Text();
        // Exactly one error: a missing child must not set off further messages from the code that
        // would have used it.
        EXPECT_EQ(CountOf(text, "Error"), c.error[0] != '\0' ? 1 : 0) << text;
        // The KG_VERIFY rows quote the checked expression itself, so renaming a member such as
        // m_timerParent, or changing how the child is searched for, means changing the row too.
        if (c.error[0] != '\0') {
            EXPECT_EQ(CountOf(text, c.error), 1) << text;
        }
        // No grid without "grid_start"; the yellow totem aims at the board.
        EXPECT_EQ(Field().GetWidth(), 0);
        EXPECT_EQ(board->GetScore(), board);
        EXPECT_EQ(cBoard::sm_this, board);
        // It plays all the same: a frame, a shake, texts with no objects.
        board->AddShake(10);
        // These calls work on the very children a row may lack, such as the score texts. Nothing
        // is compared afterwards; getting through them is the test.
        board->UpdateTexts(0.1f);
        Frames(2);
    }
}

TEST_F(LevelFormTest, TheLevelsCacheHoldsTheEffectsOfEveryEnabledColour)
{
    // The pools are read before a level is started, so the free counts are what the construction
    // put there and nothing has been taken out for play.
    auto& animations = Pool<cGameEffectAnimationKey>();
    auto& chips = Pool<cChipKey>();
    res_ptr<cSceneResource> explosion("chip_explode_effect");
    for (const char* anim : {"chip_explode_effect/anim1", "chip_explode_effect/anim2"})
        EXPECT_EQ(animations.GetFreeCount(cGameEffectAnimationKey(board, explosion, anim, true)), 64u) << anim;
    const struct {
        const char* scene;
        // Null where the whole scene is the effect; otherwise the path of the object inside it.
        // This decides which form of the key is built below.
        const char* object;
        // 64 is one for each cell of an 8 by 8 field; the small screen's test expects 49, for 7 by
        // 7.
        std::size_t count;
    } effects[] = {{"score_size1_text_effect", nullptr, 64}, {"score_size7_text_effect", nullptr, 64},
                   {"little_bonus_text_effect", nullptr, 5},   {"score_frenzy_text_effect", nullptr, 1},
                   {"double_score_frenzy_text_effect", nullptr, 1}, {"time_is_up_effect", nullptr, 1},
                   {"chips_idle", "chips_idle/chip_idle_parent", 64}, {"star_getting", nullptr, 1},
                   {"score_multiplier_text_effect", nullptr, 5}};
    for (const auto& e : effects) {
        res_ptr<cSceneResource> scene(e.scene);
        // Stops at a scene that did not load, as a key made from an empty resource would only lead
        // to a confusing count.
        ASSERT_FALSE(scene.empty()) << e.scene;
        // The count belongs to one exact key, so scene, object and flag must be the same as those
        // the cache was filled with.
        const cGameEffectAnimationKey key = e.object != nullptr ? cGameEffectAnimationKey(board, scene, e.object, true)
                                                                : cGameEffectAnimationKey(board, scene, true);
        EXPECT_EQ(animations.GetFreeCount(key), e.count) << e.scene;
    }
    // Walks the colours by number, so it relies on the enum running without gaps from CHIP_RED to
    // CHIP_WHITE.
    for (int colour = CHIP_RED; colour <= CHIP_WHITE; ++colour) {
        EXPECT_EQ(chips.GetFreeCount(cChipKey(board, static_cast<eChipColor>(colour), false)), 20u) << colour;
        EXPECT_EQ(chips.GetFreeCount(cChipKey(board, static_cast<eChipColor>(colour), true)), 20u) << colour;
    }
    EXPECT_EQ(chips.GetFreeCount(cChipKey(board, CHIP_STEEL, false)), 20u);
    // What the cache keeps loaded: the scenes' and particle files' hidden
    // instances.
    EXPECT_GE(board->GetObjectCache().GetObjects().size(), 20u);
    // The two kinds of fragments are prepared in different places: the "phys" sets with the front
    // fragments, the "presand" ones with the back fragments. FindCache() gives null for a set that
    // was not prepared.
    cFragmentPhysSimultor* front = board->GetFrontFragments()->GetSimulator<cFragmentPhysSimultor>("phys");
    EXPECT_NE(front->FindCache(ChipFragmentSet("yellow", "chip_frag04")), nullptr);
    cFragmentPreSandSimultor* presand = board->GetBackFragments()->GetSimulator<cFragmentPreSandSimultor>("presand");
    EXPECT_NE(presand->FindCache("yellow_explode"), nullptr);
    EXPECT_NE(presand->FindCache("green_explode"), nullptr);
}

// The phone's small screen: 7 x 7 cells, no yellow chips.
class SmallLevelFormTest : public LevelFormTest {
protected:
    // The fixture's set-up takes the platform from here; 1 gives the seven-cell field, which the
    // test confirms before anything else.
    int TargetPlatform() const override { return 1; }
};

TEST_F(SmallLevelFormTest, OnASmallScreenTheCacheFitsSevenBySevenAndLeavesYellowOut)
{
    // If the platform had not taken effect, every count below would be measured against the wrong
    // grid.
    ASSERT_EQ(Field().GetWidth(), 7);
    auto& animations = Pool<cGameEffectAnimationKey>();
    res_ptr<cSceneResource> explosion("chip_explode_effect");
    // 7 x 7 = 49, where the large field has 64 of the same effect.
    EXPECT_EQ(animations.GetFreeCount(cGameEffectAnimationKey(board, explosion, "chip_explode_effect/anim1", true)), 49u);
    auto& chips = Pool<cChipKey>();
    // Neither of yellow's keys has a chip, while blue and steel still have their 20: the one
    // colour is left out, not the chips' cache as a whole.
    EXPECT_EQ(chips.GetFreeCount(cChipKey(board, CHIP_YELLOW, false)), 0u);
    EXPECT_EQ(chips.GetFreeCount(cChipKey(board, CHIP_YELLOW, true)), 0u);
    EXPECT_EQ(chips.GetFreeCount(cChipKey(board, CHIP_BLUE, true)), 20u);
    EXPECT_EQ(chips.GetFreeCount(cChipKey(board, CHIP_STEEL, false)), 20u);
    cFragmentPhysSimultor* front = board->GetFrontFragments()->GetSimulator<cFragmentPhysSimultor>("phys");
    EXPECT_EQ(front->FindCache(ChipFragmentSet("yellow", "chip_frag04")), nullptr);
    // White's set is the counterpart: it is found under a name built in the same way, so the null
    // for yellow comes from the colour.
    EXPECT_NE(front->FindCache(ChipFragmentSet("white", "chip_frag04")), nullptr);
    cFragmentPreSandSimultor* presand = board->GetBackFragments()->GetSimulator<cFragmentPreSandSimultor>("presand");
    EXPECT_EQ(presand->FindCache("yellow_explode"), nullptr);
    EXPECT_NE(presand->FindCache("white_explode"), nullptr);
}

TEST_F(LevelFormTest, TheTimedResultsExistFromTheStartAndTheClassicOnesFromTheirFirstShow)
{
    // No level has been started yet, so a form in this slot can only come from the board's
    // construction.
    TimedStatsForm* timed = board->GetTimedStatsSlot().m_pForm;
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(timed->GetParent(), m_scene->GetCamera());
    EXPECT_EQ(timed->GetState(), FORM_STATE_IDLE);
    EXPECT_TRUE(timed->HasAction("on_next"));
    EXPECT_TRUE(timed->HasAction("on_finished"));
    EXPECT_EQ(board->GetMatch3StatsSlot().m_pForm, nullptr);

    // A classic level reaching its target shows its results, built once.
    ASSERT_TRUE(StartLevel(Match3Level::MODE_CLASSIC, 1));
    Level().m_crystalsTarget = 0;  // collected as soon as play is on
    ASSERT_TRUE(PlayUntil([&] { return board->GetMatch3StatsSlot().m_pForm != nullptr; }, 1.f));
    // Kept to be compared with the form of the second show.
    cMatch3StatsForm* classic = board->GetMatch3StatsSlot().m_pForm;
    EXPECT_EQ(board->m_state, BS_BONUS_DISCHARGE);
    EXPECT_TRUE(classic->HasAction("on_replay"));
    EXPECT_TRUE(classic->HasAction("on_ok"));
    // "Replay" stops it and starts the level again; the next target shows
    // the same form.
    board->OnReplayMatch3(nullptr);
    Play(0.5f);
    // Play does not resume at once after a replay, hence a limit of 12 seconds against the single
    // second given to reaching the target.
    ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_PLAYING; }, 12.f));
    Level().m_crystalsTarget = 0;
    ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_BONUS_DISCHARGE; }, 1.f));
    // The same address means that the form was used again and not built a second time.
    EXPECT_EQ(board->GetMatch3StatsSlot().m_pForm, classic);

    // A results form deleted with its parent leaves its slot empty.
    cGameObject::Delete(classic);
    // The slot has to learn of the deletion by itself; an address left in it would have the next
    // show use freed memory. The local pointer is dead from here on too.
    EXPECT_EQ(board->GetMatch3StatsSlot().m_pForm, nullptr);
}

TEST_F(LevelFormTest, TheLevelLightsItsChipsAndTheLightFollowsThePointer)
{
    // The light manager is shared by the whole program; these ambient and directional values are
    // what the level leaves in it before play starts.
    GraphicsEx::cLightManager* lights = Singletone<GraphicsEx::cLightManager>::instance();
    EXPECT_FLOAT_EQ(lights->m_ambient.r, 0.5f);
    EXPECT_FLOAT_EQ(lights->m_ambient.a, 0.f);
    EXPECT_FLOAT_EQ(lights->GetDirLight().m_diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(lights->GetDirLight().m_specular.b, 0.f);
    GraphicsEx::cPointLight* light = board->GetLight();
    ASSERT_NE(light, nullptr);
    // The point light as it stands before the pointer has been anywhere; the level's start and the
    // Hold() below give it its place and size in play.
    EXPECT_FLOAT_EQ(light->GetRadius(), 100.f);
    EXPECT_FLOAT_EQ(light->m_position.x, 500.f);
    EXPECT_FLOAT_EQ(light->m_position.z, 400.f);
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 1));
    Hold(cVector3d(120.f, -40.f, 0.f));
    EXPECT_NEAR(light->m_position.x, 120.f, 1.f);
    EXPECT_NEAR(light->m_position.y, -40.f, 1.f);
    // The height comes from the input layer and not from the pointer, whose z was given as 0.
    EXPECT_FLOAT_EQ(light->m_position.z, Singletone<cLayerHeight>::instance()->m_input);
    // The radius in play is set in metres, 1.6 of them, and turned into the scene's units.
    EXPECT_FLOAT_EQ(light->GetRadius(), 1.6f * world_scale::g_MetersToPixels);
    EXPECT_FLOAT_EQ(light->m_diffuse.r, 0.64f);
    EXPECT_FLOAT_EQ(light->m_specular.g, 0.8f);
}

TEST_F(LevelFormTest, TheFramesGlowRisesAndFallsAsTheBoardOpens)
{
    // The board plays "White Fire" as it is built: half a second of the
    // frame's glow.
    cGameObject* glow = board->children().FindChildRec("white_fire");
    ASSERT_NE(glow, nullptr);
    EXPECT_TRUE(board->animation().IsPlaying("White Fire"));
    EXPECT_FLOAT_EQ(board->animation().length("White Fire"), 0.5f);
    // The frame's top and right edges, drawn at moments of the glow
    // against the frame as it shows before the glow rises.
    const float points[][2] = {{80.f, 312.f}, {408.f, -16.f}, {-248.f, 100.f}};
    sViewImage frame;
    // Draw() fills the image as well as taking a file name; this first picture, before any frame
    // has passed, is the reference for the last row.
    Draw(frame, "level_white_fire_0.png");
    std::vector<sRGBA> plain;
    for (const auto& p : points)
        plain.push_back(ScreenPixel(frame, p[0], p[1]));
    const struct {
        // 8 frames are 0.27 s, just past the middle of the half second; 8 more make 16, or 0.53 s,
        // just past its end.
        int frames;     // frames of 1/30 s since the last row
        bool glowing;
        bool playing;
    } rows[] = {{8, true, true}, {8, false, false}};
    int total = 0;
    for (const auto& r : rows) {
        Frames(r.frames);
        total += r.frames;
        SCOPED_TRACE("after " + std::to_string(total) + " frames");
        EXPECT_EQ(board->animation().IsPlaying("White Fire"), r.playing);
        Draw(frame, "level_white_fire_" + std::to_string(total) + ".png");
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const sRGBA now = ScreenPixel(frame, points[i][0], points[i][1]);
            // At its height the glow has to be close to white at each point, whatever was there
            // before; once it is over, each point has to be back within 40 of its own first
            // colour.
            if (r.glowing)
                EXPECT_TRUE(now.r > 230 && now.g > 230 && now.b > 210) << i << ": " << RgbText(now);
            else
                EXPECT_TRUE(RgbNear(now, plain[i], 40)) << i << ": " << RgbText(now) << " for " << RgbText(plain[i]);
        }
    }
}

TEST_F(LevelFormTest, TheSandIsHandedTheBoardsStarProgress)
{
    // The last line goes through both pointers, so each is checked first.
    ASSERT_NE(board->GetSand(), nullptr);
    ASSERT_NE(board->GetSand()->GetSandObject(), nullptr);
    EXPECT_EQ(board->GetSand()->GetSandObject()->GetStarProgress(), board->GetStarProgress());
}

TEST_F(LevelFormTest, TheBoardsEndStopsTheFrenzyLoopAndGivesThePhysicsWorldBack)
{
    Singletone<cSoundManager>::instance()->PlaySound(res_ptr<cSoundResource>("score_frenzy_loop"), true, 0.f, 1.f);
    // Started by the test and not by a frenzy. If it were not playing here, the check at the end
    // would prove nothing.
    ASSERT_TRUE(IsPlaying("score_frenzy_loop"));
    cPhysEngine2D* engine = Singletone<cPhysEngine2D>::instance();
    // The engine refers to a scene that lives inside the board, so it must let go of it when the
    // board ends.
    EXPECT_EQ(engine->GetCurrentScene(), &board->GetPhysScene());
    cGameObject::Delete(board);
    // Cleared at once, so that nothing reaches the deleted board through the fixture.
    board = nullptr;
    EXPECT_EQ(engine->GetCurrentScene(), nullptr);
    EXPECT_EQ(cBoard::sm_this, nullptr);
    EXPECT_FALSE(IsPlaying("score_frenzy_loop"));
    // A new board for the tear-down.
    board = new cBoard("main_scene", m_scene->GetCamera());
}

}  // namespace
