// The match-three destruction effect: the claim, the bars and glows of a
// run, the field held back until just after "time" (at "effect_speed"),
// one explosion scored once at the match's centre, the shake that comes to
// rest on the cell, the end of the effect once its down glow has run, the
// frenzy's look and shake, and cells another effect holds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chip.h"
#include "chip_model.h"
#include "match3_effect.h"
#include "match3_settings.h"
#include "phys_engine2d.h"
#include "scene_resource.h"
#include "support_move.h"
#include "xml_parameters.h"

namespace {

// Lays out a board of letters, starts the destruction effect through the field's matcher and steps
// frames by hand, reading after them the effect's phase and clock, the live pooled animations, the
// profile's score and the calls recorded by the other parts. The effect's settings are one object
// shared by the whole program, so each test's start saves the values the cases change and its end
// puts them back. A case sets the settings before it starts its effect. Cases that stop while an
// effect is still running reset the field and turn refilling off again before the next layout.
class Match3EffectTest : public MoveLoopTest {
protected:
    void SetUp() override
    {
        MoveLoopTest::SetUp();
        // Without refilling, a cell emptied by an explosion stays empty, so a test can tell it by
        // its null chip.
        Field().m_refillEnabled = false;
        const v2::cMatch3Settings& s = Settings();
        // Filled by position: the order must be that of the struct's members (speed, time,
        // attraction, down, up). Three of them are floats, so a swapped pair would still compile
        // and restore the wrong values.
        saved = {s.m_effectSpeed, s.m_explosionTime, s.m_attractionTime, s.m_downGlow, s.m_upGlow};
    }
    void TearDown() override
    {
        // gtest runs this even when a fatal assertion ended the test in the middle of its cases,
        // so a changed setting does not leak into the next test.
        v2::cMatch3Settings& s = Settings();
        s.m_effectSpeed = saved.speed;
        s.m_explosionTime = saved.time;
        s.m_attractionTime = saved.attraction;
        s.m_downGlow = saved.down;
        s.m_upGlow = saved.up;
        MoveLoopTest::TearDown();
    }
    v2::cMatch3Settings& Settings() { return *Singletone<v2::cMatch3Settings>::instance(); }

    // The effect of the match through the cell (null without one).
    v2::cMatch3* Start(int x, int y)
    {
        sMatch match;
        if (!Field().GetMatcher().CheckMatch(x, y, &match))
            return nullptr;
        return Field().GetMatcher().Match(&match);
    }
    // The live pooled animations showing a scene's template.
    std::vector<cGameEffectAnimation*> Showing(const char* scene, const char* path)
    {
        res_ptr<cSceneResource> resource(scene);
        // A null path takes the scene's own template, as for the glows and the score text; a path
        // names one template inside the scene, as for the bars.
        const sObjectTemplate* t = path != nullptr ? resource->get_by_name(path, nullptr) : resource->get();
        std::vector<cGameEffectAnimation*> out;
        for (cGameEffect* e : Field().GetLiveEffects().Items())
            if (cGameEffectAnimation* a = dynamic_cast<cGameEffectAnimation*>(e))
                if (a->GetTemplate() == t && t != nullptr)
                    out.push_back(a);
        return out;
    }
    static cVector3d At(const cGameObject* o) { return o->geometry().GetLocalMatrix().GetTranslation(); }

    // The settings the cases change, put back after each test.
    struct {
        float speed, time, attraction;
        XmlAnimationParameter down, up;
    } saved;
};

TEST_F(Match3EffectTest, ARunIsClaimedLitAndHeldUntilItExplodesOnceAtItsMiddle)
{
    ASSERT_TRUE(Layout({"", "", "", "GBRRRGB."}));
    std::vector<cChip*> chips;
    // The chips are remembered before the effect starts, because after the explosion the cells no
    // longer lead to them and the pool is asked about each one.
    for (int x = 2; x <= 4; ++x)
        chips.push_back(Field().GetCell(x, 3)->m_chip);
    const int score = profile->GetLevel().m_score;
    v2::cMatch3* effect = Start(3, 3);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_tag, 11);
    EXPECT_TRUE(Field().IsEffectPlaying(11));
    ASSERT_EQ(effect->GetClaimedCells().size(), 3u);
    for (int x = 2; x <= 4; ++x) {
        const sCell* cell = Field().GetCell(x, 3);
        EXPECT_TRUE(cell->m_locked);
        EXPECT_FALSE(cell->m_chip->GetPhysActor()->GetBody()->IsEnabled()) << "the body is off";
        EXPECT_TRUE(cell->m_chip->GetModel()->IsTracking()) << "the motion blur is on";
    }
    EXPECT_EQ(effect->GetShakingCount(), 3u);
    const cVector3d middle = CellCenter(3, 3);
    EXPECT_FLOAT_EQ(effect->GetCenter().x, middle.x);
    EXPECT_FLOAT_EQ(effect->GetCenter().y, middle.y);

    // Two bars along the run, at the run's middle, turned by 0 for a row;
    // a glow on each claimed cell.
    const std::vector<cGameEffectAnimation*> upper = Showing("match_three", "match_three/upper_lightning_parent");
    const std::vector<cGameEffectAnimation*> lower = Showing("match_three", "match_three/lower_lightning_parent");
    ASSERT_EQ(upper.size(), 1u);
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_FLOAT_EQ(At(upper[0]).x, middle.x);
    EXPECT_FLOAT_EQ(At(upper[0]).z, -499.f);
    EXPECT_FLOAT_EQ(At(lower[0]).z, -101.f);
    // The first matrix element is the cosine of the bar's turn: cos 0 = 1 for a row; the column
    // case further down expects cos(pi / 2) = 0.
    EXPECT_NEAR(upper[0]->geometry().GetLocalMatrix().m[0], 1.f, 1e-6f);
    EXPECT_EQ(upper[0]->GetMotion(), "match3_effect");
    const std::vector<cGameEffectAnimation*> glows = Showing("match_three_glow", nullptr);
    ASSERT_EQ(glows.size(), 3u);
    // The first glow in the live list belongs to the run's leftmost cell, so this also depends on
    // the glows being made in the order of the run.
    EXPECT_FLOAT_EQ(At(glows[0]).x, CellCenter(2, 3).x);

    // Held back while the effect's time is below "time", exploded on the
    // first frame past it.
    for (int frame = 0; effect->GetPhase() == 0 && frame < 200; ++frame) {
        Frames(1, 1.f / 60.f);
        if (effect->GetPhase() == 0) {
            ASSERT_LE(effect->GetClock(), Settings().m_explosionTime);
            // Two different comparisons: the field is held while the clock is below the time, the
            // explosion waits until it is above. At exactly the time the field is already free and
            // the chips are still there.
            ASSERT_EQ(effect->IsGameFieldUpdateBlocked(), effect->GetClock() < Settings().m_explosionTime);
            ASSERT_NE(Field().GetCell(3, 3)->m_chip, nullptr);
        }
    }
    EXPECT_EQ(effect->GetPhase(), 1);
    EXPECT_GT(effect->GetClock(), Settings().m_explosionTime);
    EXPECT_FALSE(effect->IsGameFieldUpdateBlocked());
    for (cChip* chip : chips)
        EXPECT_FALSE(Pool<cChipKey>().IsInUse(chip)) << "exploded and given back";
    // One score for the three, at the middle cell.
    const int forMatch3 = Singletone<XmlParameters>::instance()->GetInt("match3/score/forMatch3");
    // A difference, so the score the level began with does not matter. Three chips add the amount
    // once, not three times.
    EXPECT_EQ(profile->GetLevel().m_score - score, forMatch3);
    const std::vector<cGameEffectAnimation*> texts = Showing("score_size1_text_effect", nullptr);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FLOAT_EQ(At(texts[0]).y, middle.y);
    // Comparing the whole list checks two things: there was exactly one call, and it carried false
    // for the frenzy.
    EXPECT_EQ(others.frenzyCalls, std::vector<bool>{false}) << "the sand hears of the scored match";
    EXPECT_TRUE(others.shakes.empty()) << "no shake outside the frenzy";
}

TEST_F(Match3EffectTest, TheExplosionComesJustAfterTimeAtTheEffectsSpeed)
{
    // The clock gains speed / 60 a frame, and the explosion needs the first frame past the time:
    // 0.44 * 60 = 26.4 gives 27, 0.69 * 60 / 2 = 20.7 gives 21, 0.19 * 60 / 0.5 = 22.8 gives 23.
    struct Case {
        float speed, time;
        int frames;  // of 1/60 s, about time / speed
    } cases[] = {{1.f, 0.44f, 27}, {2.f, 0.69f, 21}, {0.5f, 0.19f, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", time " << c.time);
        Settings().m_effectSpeed = c.speed;
        Settings().m_explosionTime = c.time;
        ASSERT_TRUE(Layout({"RRR....."}));
        v2::cMatch3* effect = Start(0, 0);
        ASSERT_NE(effect, nullptr);
        int frames = 0;
        while (effect->GetPhase() == 0 && frames < 200) {
            Frames(1, 1.f / 60.f);
            ++frames;
        }
        EXPECT_FLOAT_EQ(effect->GetFrameTime(), c.speed / 60.f);
        EXPECT_GT(effect->GetClock(), c.time);
        // Clock less one step is the clock of the frame before, which must not have passed the
        // time yet. Together with the check above, this pins the explosion to a single frame.
        EXPECT_LE(effect->GetClock() - effect->GetFrameTime(), c.time) << "the first frame past it";
        EXPECT_NEAR(frames, c.frames, 1);
        Field().Reset();
        Field().m_refillEnabled = false;
        // A frame of no length runs the loop once between the cases without adding time.
        Frames(1, 0.f);
    }
}

TEST_F(Match3EffectTest, TheShakeComesToRestOnTheCell)
{
    struct Case {
        float attraction;
        bool shakes;
    } cases[] = {{0.3f, true}, {0.04f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attraction);
        Settings().m_attractionTime = c.attraction;
        Settings().m_explosionTime = 0.45f;
        ASSERT_TRUE(Layout({"", "", "", "", ".BBB...."}));
        cChip* chip = Field().GetCell(2, 4)->m_chip;
        const cVector3d p = CellCenter(2, 4);
        ASSERT_NE(Start(2, 4), nullptr);
        float clock = 0.f, most = 0.f;
        while (clock < 0.43f) {
            Frames(1, 1.f / 60.f);
            // This counts frame time, which equals the effect's own clock only at an effect speed
            // of 1. The loop's last frame ends at 26 / 60 = 0.433, short of the explosion at 0.45,
            // so the chip is still on its cell whenever it is read.
            clock += 1.f / 60.f;
            const cVector3d at = At(chip);
            // The larger of the two axis offsets, not the distance: the limit below holds for x
            // and y separately.
            const float off = std::max(std::fabs(at.x - p.x), std::fabs(at.y - p.y));
            EXPECT_LE(off, 0.75f);
            // The gap around the attraction time leaves the frames near the change unjudged. For
            // 0.3 the shake is measured up to frame 16 (0.267) and rest is asked for from frame 20
            // (0.333). For 0.04 the first clock, 0.017, is already past 0.01, so the largest
            // offset stays 0.
            if (clock < c.attraction - 0.03f) {
                most = std::max(most, off);
            } else if (clock > c.attraction + 0.02f) {
                EXPECT_FLOAT_EQ(off, 0.f) << "at rest on its cell at " << clock;
            }
            EXPECT_FLOAT_EQ(at.z, p.z);
        }
        EXPECT_EQ(most > 0.2f, c.shakes);
        Field().Reset();
        Field().m_refillEnabled = false;
        Frames(1, 0.f);
    }
}

TEST_F(Match3EffectTest, TheEffectEndsOnceItsDownGlowHasRunAfterTheExplosion)
{
    auto Keys = [](std::initializer_list<float> times) {
        XmlAnimationParameter glow;
        // Only the times of the keys matter to these cases, so each key holds the identity matrix.
        for (float t : times)
            glow.m_animator.m_keys.push_back(sSimpleAnimatorKey(t, cMatrix4x4::Identity));
        return glow;
    };
    // The glows are held by value: the first case keeps the shipped ones even though the loop
    // overwrites the settings they were read from.
    struct Case {
        const char* what;
        XmlAnimationParameter down, up;
        float endsBy;  // effect seconds
    } cases[] = {
        {"the shipped glows", Settings().m_downGlow, Settings().m_upGlow, 0.85f},
        {"glows without keys: right after the explosion", XmlAnimationParameter(), XmlAnimationParameter(), 0.5f},
        {"a down glow longer than the up glow", Keys({0.f, 1.2f}), Keys({0.f, 0.6f}), 1.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings().m_downGlow = c.down;
        Settings().m_upGlow = c.up;
        Settings().m_explosionTime = 0.45f;
        ASSERT_TRUE(Layout({"GGG....."}));
        v2::cMatch3* effect = Start(0, 0);
        ASSERT_NE(effect, nullptr);
        float clock = 0.f;
        // The field is asked by tag instead of reading the effect through its pointer, since the
        // effect may be gone once it has ended.
        while (Field().IsEffectPlaying(11) && clock < 3.f) {
            Frames(1, 1.f / 60.f);
            clock += 1.f / 60.f;
        }
        EXPECT_FALSE(Field().IsEffectPlaying(11));
        EXPECT_GT(clock, 0.45f);
        // The down glow runs from the effect's start, not from the explosion: with keys up to 1.2
        // the effect must be over by 1.25, while counting from 0.45 would give 1.65.
        EXPECT_LT(clock, c.endsBy);
        Frames(1, 0.f);
    }
}

TEST_F(Match3EffectTest, ColumnsTurnTheirBarsAndShapesScoreAtTheirMiddle)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int x, y;
        std::size_t runs, claimed;
        // With two runs the centre is their shared cell; with three it is the mean of the claimed
        // cells, each counted once. The last case has 4 + 3 + 3 - 2 = 8 cells, with x summing to
        // 12 and y to 6, hence 1.5 and 0.75.
        float cx, cy;  // in cells
        bool shakes;
    } cases[] = {
        {"a column", {".O......", ".O......", ".O......"}, 1, 1, 1, 3, 1.f, 1.f, true},
        {"an L: the corner", {"P.......", "P.......", "PPP....."}, 0, 0, 2, 5, 0.f, 2.f, true},
        {"three runs: the middle of the cells", {"WWWW....", "W..W....", "W..W...."}, 0, 0, 3, 8, 1.5f, 0.75f,
         false},
    };
    const float step = Field().GetStep().x;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Layout(c.rows));
        sMatch match;
        ASSERT_TRUE(Field().GetMatcher().CheckMatch(c.x, c.y, &match));
        ASSERT_EQ(match.m_runs.size(), c.runs);
        v2::cMatch3* effect = Field().GetMatcher().Match(&match);
        EXPECT_EQ(effect->GetClaimedCells().size(), c.claimed) << "a shared cell is claimed once";
        EXPECT_NEAR(effect->GetCenter().x, CellCenter(0, 0).x + c.cx * step, 1e-3f);
        // Rows count downwards while y grows upwards, hence the minus. The same step serves both
        // axes.
        EXPECT_NEAR(effect->GetCenter().y, CellCenter(0, 0).y - c.cy * step, 1e-3f);
        EXPECT_EQ(effect->GetShakingCount() != 0, c.shakes);
        const std::vector<cGameEffectAnimation*> bars = Showing("match_three", "match_three/upper_lightning_parent");
        // One upper bar for each run, so a shape of three runs shows three.
        ASSERT_EQ(bars.size(), c.runs);
        if (std::string(c.what) == "a column") {
            EXPECT_NEAR(bars[0]->geometry().GetLocalMatrix().m[0], 0.f, 1e-6f) << "turned by pi / 2";
        }
        Field().Reset();
        Field().m_refillEnabled = false;
        Frames(1, 0.f);
    }
}

TEST_F(Match3EffectTest, ACellAnotherEffectHoldsIsLeftToIt)
{
    ASSERT_TRUE(Layout({"YYYY...."}));
    sMatch match;
    // The match is written by hand, because the matcher finds no line through a locked cell and
    // would leave the fourth one out by itself.
    match.m_runs.push_back({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    sCell& held = *Field().GetCell(3, 0);
    held.m_locked = true;
    cChip* kept = held.m_chip;
    v2::cMatch3* effect = Field().GetMatcher().Match(&match);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetClaimedCells().size(), 3u);
    EXPECT_TRUE(kept->GetModel()->IsTracking()) << "it blurs all the same";
    // 40 frames are 0.67 s, enough to pass the explosion; the phase check confirms it before the
    // cells are looked at.
    Frames(40, 1.f / 60.f);
    EXPECT_EQ(effect->GetPhase(), 1);
    EXPECT_EQ(held.m_chip, kept) << "not exploded";
    EXPECT_EQ(Field().GetCell(0, 0)->m_chip, nullptr);
}

TEST_F(Match3EffectTest, AShakingChipThatLeavesItsCellIsLetGo)
{
    ASSERT_TRUE(Layout({"", "", "", "", "", "", "", "OOO....."}));
    ASSERT_NE(Start(0, 7), nullptr);
    // Two frames put the shake under way before the chip is taken from its cell.
    Frames(2, 1.f / 60.f);
    sCell& cell = *Field().GetCell(1, 7);
    cChip* chip = cell.m_chip;
    cell.Clear();  // another effect took it: back to the pool
    // Read after the cell is cleared, so a move made by the clearing itself is not taken for
    // shaking. The comparisons below are exact: the smallest further offset fails them.
    const cVector3d kept = At(chip);
    Frames(10, 1.f / 60.f);
    EXPECT_EQ(At(chip).x, kept.x) << "no longer shaken";
    EXPECT_EQ(At(chip).y, kept.y);
}

TEST_F(Match3EffectTest, DuringTheFrenzyTheBarsAndGlowsBurnGoldAndTheBoardShakes)
{
    // Set before the start, since the bars and glows are chosen when the effect begins.
    others.frenzy = true;
    ASSERT_TRUE(Layout({"RRR....."}));
    v2::cMatch3* effect = Start(0, 0);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsFrenzy());
    EXPECT_EQ(Showing("match_three", "match_three/upper_lightning_parent_frenzy").size(), 1u);
    EXPECT_EQ(Showing("match_three", "match_three/lower_lightning_parent_frenzy").size(), 1u);
    // The golden bars replace the plain ones; they are not laid over them.
    EXPECT_EQ(Showing("match_three", "match_three/upper_lightning_parent").size(), 0u);
    EXPECT_EQ(Showing("match_three_glow_frenzy", nullptr).size(), 3u);
    Frames(40, 1.f / 60.f);
    EXPECT_EQ(others.shakes, std::vector<int>{1});
}

TEST_F(Match3EffectTest, APreparedLevelHasTheBarsAndGlowsReady)
{
    board->CacheData();
    auto& animations = Pool<cGameEffectAnimationKey>();
    res_ptr<cSceneResource> bars("match_three");
    for (const char* bar : {"match_three/upper_lightning_parent", "match_three/lower_lightning_parent",
                            "match_three/upper_lightning_parent_frenzy", "match_three/lower_lightning_parent_frenzy"})
        EXPECT_EQ(animations.GetFreeCount(cGameEffectAnimationKey(board, bars, bar, true)), 10u) << bar;
    for (const char* glow : {"match_three_glow", "match_three_glow_frenzy"})
        EXPECT_EQ(animations.GetFreeCount(cGameEffectAnimationKey(board, res_ptr<cSceneResource>(glow), true)), 64u)
            << glow;
    // A match takes them from the pool: nothing new is made.
    const std::size_t free = animations.GetFreeCount();
    ASSERT_TRUE(Layout({"RRR....."}));
    ASSERT_NE(Start(0, 0), nullptr);
    // Two bars and three glows leave the free list. No frame has run, so no score text has been
    // taken yet; an animation made anew would leave the free count higher than this.
    EXPECT_EQ(animations.GetFreeCount(), free - 2 - 3);
    // Five in use in all also means that nothing was in use before the match.
    EXPECT_EQ(animations.GetInUseCount(), 5u);
}

}  // namespace
