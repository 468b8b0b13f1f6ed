// The hint, score-multiplier and time-adder bonuses: hints for the seconds
// of the player's level, the multiplier on its chip's score (never below
// one) and its number on the bonus, the sparkle that flies to the clock at
// 10 metres a second bowed to either side and gives back the seconds of
// the player's level (the time never below 0), and nothing but the bonus's
// going outside play.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_core_hooks.h"
#include "game_magic_emitter.h"
#include "phys_engine2d.h"
#include "scene_resource.h"
#include "small_bonuses.h"
#include "support_bonus.h"
#include "text_render.h"
#include "xml_parameters.h"
#include "xml_text.h"

namespace {

void Buildings(std::vector<sCityBuildingInfo>& out)
{
    out.push_back({"lighthouse", "hint_bonus"});
    out.push_back({"clock_tower", "time_adder_bonus"});
}

class SmallBonusTest : public BonusEffectTest {
protected:
    void SetUp() override
    {
        BonusEffectTest::SetUp();
        GetGameCoreHooks().city_buildings = &Buildings;
    }
    // The sparkle flying to the clock, or null.
    cGameMagicEmitter* Sparkle()
    {
        for (std::size_t i = 0; i < board->children().size(); ++i)
            if (auto* e = dynamic_cast<cGameMagicEmitter*>(board->children()[i]))
                if (e->GetName() == "emitter" && !e->IsDeleteLater())
                    return e;
        return nullptr;
    }
    Match3Level& Level() { return profile->GetLevel(); }
};

TEST_F(SmallBonusTest, AHintBonusShowsHintsForThePlayersLevel)
{
    // The seconds come from "hint_bonus/l<level>" at the player's level of
    // the kind (at least 1), not at the level the bonus was made for.
    struct Case {
        int stars;  // of the kind's building
        int made;   // the bonus object's level
        float seconds;
    } cases[] = {{0, 4, 3.f}, {2, 1, 4.f}, {4, 1, 5.f}, {6, 2, 7.f}};
    for (const Case& c : cases) {
        profile->setBonusStars("hint_bonus", c.stars);
        others.manyHints.clear();
        Fire(2, 2, "hint_bonus", c.made);
        EXPECT_EQ(others.manyHints, std::vector<float>{c.seconds}) << c.stars;
    }
    // Outside play the bonus only goes.
    board->m_state = 3;
    others.manyHints.clear();
    Fire(2, 2, "hint_bonus", 1);
    EXPECT_TRUE(others.manyHints.empty());
    Frames(30, 1.f / 30.f);
    EXPECT_EQ(Pool<cBonusKey>().GetInUseCount(), 0u) << "every one went back to its pool";
}

TEST_F(SmallBonusTest, AScoreMultiplierScoresItsChipTimesItsNumber)
{
    // Levels without a number, or with 0 or less, multiply by one.
    std::unique_ptr<cXmlFile> extra = XmlFromText("<p><score_multiplier l8=\"0\" l9=\"-3\"/></p>");
    Singletone<XmlParameters>::instance()->Load(extra->root(), "");
    Layout(kFull);
    const auto scoreOf = [&](const std::string& bonus, int level) {
        const int before = Level().m_score;
        Fire(5, 5, bonus, level);
        return Level().m_score - before;
    };
    const int plain = scoreOf("hint_bonus", 1);
    ASSERT_GT(plain, 0);
    struct Case {
        int level, multiplier;
    } cases[] = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {7, 1}, {8, 1}, {9, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(cScoreMultiplierBonus::Multiplier(c.level), c.multiplier) << c.level;
        EXPECT_EQ(scoreOf("score_multiplier_bonus", c.level), plain * c.multiplier) << c.level;
    }

    // The bonus shows its level's number; its flash plays where it fired.
    Field().GetCell(1, 1)->Reset();
    cChip* chip = PutChip(1, 1, CHIP_RED);
    chip->CreateBonus("score_multiplier_bonus", 3);
    cGameObject* text = chip->GetBonus()->children().FindChildRec("text1");
    ASSERT_NE(text, nullptr);
    const cTextRender* shown = dynamic_cast<const cTextRender*>(text->GetRender());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetText(), L"4");
    const std::size_t before = Pool<cGameEffectAnimationKey>().GetInUseCount();
    chip->Explode("match3", true);
    EXPECT_GT(Pool<cGameEffectAnimationKey>().GetInUseCount(), before);
    ASSERT_TRUE(RunEffects());
}

TEST_F(SmallBonusTest, ATimeAdderFliesToTheClockAndGivesBackThePlayersSeconds)
{
    ASSERT_NE(board->GetClock(), nullptr);
    const cVector3d clock = board->GetClock()->geometry().GetCurrentWorld().GetTranslation();
    const cVector3d from = CellCenter(3, 4);
    const float length = std::hypot(clock.x - from.x, clock.y - from.y);
    const float seconds = length / (cTimeAdderBonus::kSpeed * world_scale::g_MetersToPixels);

    struct Case {
        int stars;
        float before, after;  // the level's elapsed time
    } cases[] = {
        {0, 30.f, 25.f},  // made at level 4, added at the player's level 1: 5 s
        {6, 30.f, 15.f},  // level 4: 15 s
        {0, 3.f, 0.f},    // never below 0
    };
    int sides[2] = {0, 0};
    for (const Case& c : cases) {
        profile->setBonusStars("time_adder_bonus", c.stars);
        Level().m_elapsedTime = c.before;
        Fire(3, 4, "time_adder_bonus", 4);
        cGameMagicEmitter* sparkle = Sparkle();
        ASSERT_NE(sparkle, nullptr);
        // Half-way, a fifth of the way's length off to one side at the
        // control points (three quarters of it on the curve).
        Frames(1, seconds / 2.f);
        Frames(1, 0.f);
        const cVector3d mid = sparkle->geometry().GetLocalMatrix().GetTranslation();
        const cVector3d straight = (from + clock) * 0.5f;
        const cVector3d way = (clock - from) * (1.f / length);
        const float off = (mid.x - straight.x) * way.y - (mid.y - straight.y) * way.x;
        EXPECT_NEAR(std::fabs(off), 0.15f * length, 0.03f * length);
        ++sides[off > 0.f ? 0 : 1];
        EXPECT_FLOAT_EQ(Level().m_elapsedTime, c.before) << "not yet";
        Frames(1, seconds / 2.f + 0.05f);
        Frames(1, 0.f);
        EXPECT_FLOAT_EQ(Level().m_elapsedTime, c.after) << c.stars;
        EXPECT_TRUE(board->motion().IsPlaying("clock_add_time_effect"));
        EXPECT_EQ(Sparkle(), nullptr);
        Frames(30, 1.f / 30.f);
    }
    // Both sides come up over enough flights.
    for (int i = 0; i < 12 && (sides[0] == 0 || sides[1] == 0); ++i) {
        Fire(3, 4, "time_adder_bonus", 1);
        Frames(1, seconds / 2.f);
        Frames(1, 0.f);
        const cVector3d mid = Sparkle()->geometry().GetLocalMatrix().GetTranslation();
        const cVector3d straight = (from + clock) * 0.5f;
        ++sides[(mid.x - straight.x) * (clock.y - from.y) - (mid.y - straight.y) * (clock.x - from.x) > 0.f ? 0 : 1];
        Frames(30, 1.f / 10.f);
    }
    EXPECT_GT(sides[0], 0);
    EXPECT_GT(sides[1], 0);

    // A sparkle that lands after the time is up gives nothing.
    Level().m_elapsedTime = 59.8f;
    Fire(3, 4, "time_adder_bonus", 1);
    ASSERT_NE(Sparkle(), nullptr);
    board->m_state = BS_TIME_UP;
    Level().m_elapsedTime = 60.f;
    Frames(1, seconds + 0.05f);
    Frames(1, 0.f);
    EXPECT_EQ(Sparkle(), nullptr) << "it has landed";
    EXPECT_FLOAT_EQ(Level().m_elapsedTime, 60.f);
    EXPECT_FALSE(board->motion().IsPlaying("clock_add_time_effect"));

    // Outside play: no sparkle, no time.
    board->m_state = 0;
    Level().m_elapsedTime = 20.f;
    Fire(3, 4, "time_adder_bonus", 1);
    EXPECT_EQ(Sparkle(), nullptr);
    Frames(60, 1.f / 10.f);
    EXPECT_FLOAT_EQ(Level().m_elapsedTime, 20.f);
}

}  // namespace
