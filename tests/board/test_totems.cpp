// The totems: the seven stand on the panel at the player's levels, the
// steps they play and the parameter keys they build; the totem board's
// queue (the colour a swap reports, the thinning of a burst, prepare,
// fire and hide by level, the super totem, puzzles, the cheat tap); the
// orange totem's time, the yellow totem's points and the red totem's
// targets and comets; what a totem does without the objects of its scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cheat_manager.h"
#include "chip_desc.h"
#include "game_stat.h"
#include "magic_emitter_resource.h"
#include "mask.h"
#include "orange_totem.h"
#include "red_totem.h"
#include "sand.h"
#include "scene_resource.h"
#include "sound_resource.h"
#include "support_totem.h"
#include "texture_resource.h"
#include "xml_parameters.h"
#include "yellow_totem.h"

namespace {

const eChipColor kAll[] = {CHIP_RED, CHIP_GREEN, CHIP_BLUE, CHIP_ORANGE, CHIP_YELLOW, CHIP_PURPLE, CHIP_WHITE};

std::string ColourName(eChipColor colour) { return Singletone<cChipDesc>::instance()->GetName(colour); }

class TotemBaseTest : public TotemTest {};

TEST_F(TotemBaseTest, TheSevenStandOnThePanelAtThePlayersLevels)
{
    // The board made them before the city was there: every one at level 0,
    // its small picture away, no figure.
    cGameObject* panel = board->children().FindChildRec("totem_place");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Totems().GetTotemPanel(), panel);
    for (eChipColor colour : kAll) {
        cTotem* totem = Totem(colour);
        ASSERT_NE(totem, nullptr) << colour;
        EXPECT_EQ(totem->GetColor(), colour);
        EXPECT_EQ(totem->GetName(), "totem");
        EXPECT_EQ(totem->GetParent(), panel);
        EXPECT_EQ(totem->GetTotemName(), ColourName(colour) + "_totem");
        EXPECT_EQ(totem->GetLevel(), 0);
        EXPECT_EQ(totem->GetFigure(), nullptr);
        ASSERT_NE(totem->GetSmallPicture(), nullptr);
        EXPECT_EQ(totem->GetSmallPicture()->GetName(), ColourName(colour) + "_small");
        EXPECT_FALSE(totem->GetSmallPicture()->IsVisible());
        EXPECT_EQ(totem->GetBoard(), board);
    }

    // At the player's levels: the figure of the level, the picture shown.
    SetTotemLevels({{CHIP_RED, 1}, {CHIP_GREEN, 2}, {CHIP_BLUE, 3}, {CHIP_WHITE, 4}});
    const std::map<eChipColor, int> expected = {{CHIP_RED, 1}, {CHIP_GREEN, 2}, {CHIP_BLUE, 3}, {CHIP_ORANGE, 0},
                                                {CHIP_YELLOW, 0}, {CHIP_PURPLE, 0}, {CHIP_WHITE, 4}};
    for (const auto& e : expected) {
        cTotem* totem = Totem(e.first);
        EXPECT_EQ(totem->GetLevel(), e.second) << e.first;
        EXPECT_EQ(totem->GetSmallPicture()->IsVisible(), e.second > 0) << e.first;
        if (e.second == 0) {
            EXPECT_EQ(totem->GetFigure(), nullptr) << e.first;
            continue;
        }
        ASSERT_NE(totem->GetFigure(), nullptr) << e.first;
        EXPECT_EQ(totem->GetFigure()->GetName(), "l" + std::to_string(e.second));
        EXPECT_EQ(totem->GetState(), cTotem::STATE_HIDDEN);
        EXPECT_FALSE(totem->IsAnimating()) << "at rest at the end of \"hide\"";
    }

    // Level 0 later puts the picture away and leaves the figure there.
    cGameObject* figure = Totem(CHIP_RED)->GetFigure();
    Totem(CHIP_RED)->Load(0);
    EXPECT_FALSE(Totem(CHIP_RED)->GetSmallPicture()->IsVisible());
    EXPECT_EQ(Totem(CHIP_RED)->GetFigure(), figure);

    // A level without a figure scene: the totem has none, and says so.
    StderrCapture log;
    Totem(CHIP_GREEN)->Load(5);
    EXPECT_EQ(Totem(CHIP_GREEN)->GetFigure(), nullptr);
    EXPECT_NE(log.Text().find("green_totem has no figure at level 5"), std::string::npos);
}

TEST_F(TotemBaseTest, TheKindsKeysNameTheLevelAndTheActivation)
{
    SetTotemLevels({{CHIP_GREEN, 3}, {CHIP_WHITE, 2}});
    cTotem* green = Totem(CHIP_GREEN);
    struct Case {
        int activations;
        const char* suffix;
        const char* before;
        const char* key;
    } cases[] = {{0, "add", "", "green_totem/l3_a0_add"},
                 {1, "add", "", "green_totem/l3_a1_add"},
                 {2, "", "", "green_totem/l3_a2"},
                 {2, "add", "x:", "x:green_totem/l3_a2_add"}};
    green->Prepare();
    for (const Case& c : cases) {
        while (green->GetActivations() < c.activations)
            green->Activate();
        std::string key = c.before;
        green->CreateVariableName(c.suffix, key);
        EXPECT_EQ(key, c.key);
    }
    green->Hide(false);

    // Every key a totem of level 1 to 4 reads, at each activation it has,
    // is in the game's parameters.
    XmlParameters* params = Singletone<XmlParameters>::instance();
    const struct {
        eChipColor colour;
        const char* suffix;
    } reads[] = {{CHIP_GREEN, "add"}, {CHIP_ORANGE, "add"}, {CHIP_WHITE, ""}, {CHIP_YELLOW, "add"}};
    for (int level = 1; level <= 4; ++level) {
        SetAllTotemLevels(level);
        for (const auto& r : reads) {
            cTotem* totem = Totem(r.colour);
            totem->Prepare();
            for (int a = 1; a <= cTotemBoard::Needed(level); ++a) {
                totem->Activate();
                std::string key;
                totem->CreateVariableName(r.suffix, key);
                EXPECT_GT(params->GetInt(key), 0) << key;
            }
            totem->Hide(false);
        }
    }
    for (const char* key : {"blue_totem/delay", "purple_totem/delay", "red_totem/comet_speed", "red_totem/delay"})
        EXPECT_GT(params->GetFloat(key), 0.f) << key;
    RunEffects();
}

TEST_F(TotemBaseTest, EachStepPlaysOnTheTotemAndItsSmallPicture)
{
    SetTotemLevels({{CHIP_BLUE, 1}});
    cTotem* blue = Totem(CHIP_BLUE);
    cGameObject* small = blue->GetSmallPicture();
    const int activations = profile->GetLevel().m_totemsActivated;

    blue->Prepare();
    EXPECT_EQ(blue->GetState(), cTotem::STATE_PREPARED);
    EXPECT_TRUE(small->motion().IsPlaying("show_big_totem"));
    EXPECT_TRUE(blue->motion().IsPlaying("movie_prepare"));
    EXPECT_TRUE(blue->IsAnimating());
    EXPECT_FALSE(blue->IsActivationPlaying());
    // Once it has come up it waits, looping, and is no longer animating.
    Frames(25);
    EXPECT_TRUE(blue->motion().IsPlaying("movie_wait"));
    EXPECT_FALSE(blue->IsAnimating());
    Frames(60);
    EXPECT_TRUE(blue->motion().IsPlaying("movie_wait"));

    blue->Activate();
    EXPECT_EQ(blue->GetState(), cTotem::STATE_ACTIVATED);
    EXPECT_EQ(blue->GetActivations(), 1);
    EXPECT_EQ(profile->GetLevel().m_totemsActivated, activations + 1);
    EXPECT_TRUE(small->motion().IsPlaying("activate_totem"));
    EXPECT_TRUE(blue->IsActivationPlaying());
    EXPECT_TRUE(blue->IsAnimating());

    // Hidden at once right after: the picture at the end of its step, the
    // count back to 0, nothing playing.
    blue->Hide(false);
    EXPECT_EQ(blue->GetState(), cTotem::STATE_HIDDEN);
    EXPECT_EQ(blue->GetActivations(), 0);
    EXPECT_FALSE(small->motion().IsPlaying());
    EXPECT_FLOAT_EQ(small->motion().time("hide_big_totem"), small->motion().length("hide_big_totem"));
    EXPECT_FALSE(blue->IsAnimating());
    EXPECT_FALSE(blue->IsActivationPlaying());

    // Hidden with the animation: it plays "hide" for a while.
    blue->Prepare();
    Frames(25);
    blue->Hide(true);
    EXPECT_TRUE(blue->motion().IsPlaying("hide"));
    EXPECT_TRUE(blue->IsAnimating());
    Frames(15);
    EXPECT_FALSE(blue->IsAnimating());
    RunEffects();
}

// --- The totem board ----------------------------------------------------------------

class TotemBoardTest : public TotemTest {
protected:
    // The matches, then frames until the board has done what it can.
    void Match(std::initializer_list<eChipColor> colours)
    {
        for (eChipColor c : colours)
            Totems().OnMatch3(c);
        Settle();
    }
    int Used(eChipColor colour) { return Singletone<MarketingStats>::instance()->GetTotemUsedCount(colour); }

    void SetUp() override
    {
        TotemTest::SetUp();
        Singletone<MarketingStats>::instance()->ResetPerLevelStat();
    }
};

TEST_F(TotemBoardTest, PreparesFiresAndHidesByTheQueueAndTheLevels)
{
    // Each case: the levels, then rounds of matches, each followed by what
    // stands once the board has settled.
    struct Round {
        std::vector<eChipColor> matches;
        eChipColor prepared;
        int activations;
    };
    struct Case {
        const char* what;
        std::map<eChipColor, int> levels;
        std::vector<Round> rounds;
        std::map<eChipColor, int> used;
    } cases[] = {
        {"a burst: only the last colour is prepared",
         {{CHIP_RED, 1}, {CHIP_GREEN, 1}, {CHIP_BLUE, 1}},
         {{{CHIP_RED, CHIP_GREEN, CHIP_BLUE}, CHIP_BLUE, 0}},
         {}},
        {"a colour matched twice in a row survives the burst: prepared, fired, then the last prepared",
         {{CHIP_RED, 1}, {CHIP_BLUE, 1}},
         {{{CHIP_RED, CHIP_RED, CHIP_BLUE}, CHIP_BLUE, 0}},
         {{CHIP_RED, 1}}},
        {"level 1 fires once and hides by itself",
         {{CHIP_ORANGE, 1}},
         {{{CHIP_ORANGE}, CHIP_ORANGE, 0}, {{CHIP_ORANGE}, CHIP_EMPTY, 0}},
         {{CHIP_ORANGE, 1}}},
        {"level 3 fires twice, then hides",
         {{CHIP_ORANGE, 3}},
         {{{CHIP_ORANGE}, CHIP_ORANGE, 0}, {{CHIP_ORANGE}, CHIP_ORANGE, 1}, {{CHIP_ORANGE}, CHIP_EMPTY, 0}},
         {{CHIP_ORANGE, 2}}},
        {"another colour hides the prepared totem and is prepared",
         {{CHIP_ORANGE, 3}, {CHIP_YELLOW, 1}},
         {{{CHIP_ORANGE}, CHIP_ORANGE, 0}, {{CHIP_YELLOW}, CHIP_YELLOW, 0}},
         {}},
        {"a colour whose totem the player lacks is dropped",
         {{CHIP_ORANGE, 1}},
         {{{CHIP_PURPLE}, CHIP_EMPTY, 0}, {{CHIP_ORANGE, CHIP_PURPLE}, CHIP_EMPTY, 0}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTotemLevels(c.levels);
        Singletone<MarketingStats>::instance()->ResetPerLevelStat();
        for (const Round& r : c.rounds) {
            for (eChipColor colour : r.matches)
                Totems().OnMatch3(colour);
            ASSERT_TRUE(Settle());
            EXPECT_EQ(Totems().GetPrepared(), r.prepared);
            if (r.prepared != CHIP_EMPTY) {
                EXPECT_EQ(Totem(r.prepared)->GetState(), r.activations > 0 ? cTotem::STATE_ACTIVATED
                                                                             : cTotem::STATE_PREPARED);
                EXPECT_EQ(Totem(r.prepared)->GetActivations(), r.activations);
            }
        }
        for (eChipColor colour : kAll) {
            const auto it = c.used.find(colour);
            EXPECT_EQ(Used(colour), it != c.used.end() ? it->second : 0) << colour;
        }
        RunEffects();
    }
}

TEST_F(TotemBoardTest, ATotemThatHasFiredEnoughIsPreparedAgainByItsOwnColour)
{
    // A level-2 totem fires once; its colour matched again while it fires
    // hides it and prepares it anew from the same entry.
    SetTotemLevels({{CHIP_YELLOW, 2}});
    Match({CHIP_YELLOW});
    Totems().OnMatch3(CHIP_YELLOW);
    Frames(2);
    ASSERT_TRUE(Totem(CHIP_YELLOW)->IsActivationPlaying());
    Totems().OnMatch3(CHIP_YELLOW);
    ASSERT_EQ(Totems().GetQueue().size(), 1u);
    // Nothing happens while it fires.
    Frames(10);
    EXPECT_EQ(Totems().GetQueue().size(), 1u);
    // Hidden, not consumed...
    for (int i = 0; i < 60 && Totems().GetPrepared() != CHIP_EMPTY; ++i)
        Frames(1);
    EXPECT_EQ(Totems().GetPrepared(), CHIP_EMPTY);
    EXPECT_EQ(Totems().GetQueue().size(), 1u);
    // ... then prepared from it.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Totems().GetPrepared(), CHIP_YELLOW);
    EXPECT_EQ(Totem(CHIP_YELLOW)->GetActivations(), 0);
    EXPECT_EQ(Used(CHIP_YELLOW), 1);
    RunEffects();
}

TEST_F(TotemBoardTest, ASwapReportsOneColour)
{
    SetTotemLevels({{CHIP_RED, 1}, {CHIP_GREEN, 1}});
    struct Case {
        bool redPrepared;
        eChipColor first;
        eChipColor second;
        eChipColor queued;  // CHIP_EMPTY: nothing
    } cases[] = {{true, CHIP_GREEN, CHIP_RED, CHIP_RED},    {true, CHIP_RED, CHIP_GREEN, CHIP_RED},
                 {true, CHIP_GREEN, CHIP_BLUE, CHIP_GREEN}, {false, CHIP_GREEN, CHIP_RED, CHIP_GREEN},
                 {false, CHIP_EMPTY, CHIP_RED, CHIP_RED},   {false, CHIP_EMPTY, CHIP_EMPTY, CHIP_EMPTY}};
    for (const Case& c : cases) {
        Totems().Reset();
        if (c.redPrepared)
            Match({CHIP_RED});
        ASSERT_EQ(Totems().GetPrepared(), c.redPrepared ? CHIP_RED : CHIP_EMPTY);
        Totems().OnMatch3(c.first, c.second);
        if (c.queued == CHIP_EMPTY) {
            EXPECT_TRUE(Totems().GetQueue().empty()) << c.first << " " << c.second;
        } else {
            ASSERT_EQ(Totems().GetQueue().size(), 1u) << c.first << " " << c.second;
            EXPECT_EQ(Totems().GetQueue().front(), c.queued) << c.first << " " << c.second;
        }
    }
}

TEST_F(TotemBoardTest, TheSuperTotemFiresAFreshlyPreparedTotemAtOnce)
{
    board->GetSpecialBonusPanel().m_slots[0].m_type = SpecialBonusType::SUPER_TOTEM;
    board->GetSpecialBonusPanel().m_slots[0].m_level = 1;
    SetTotemLevels({{CHIP_ORANGE, 1}, {CHIP_YELLOW, 3}});
    const int before = profile->GetLevel().m_totemsActivated;

    // Level 1: prepared and fired in one go, then hidden once it has fired.
    Totems().OnMatch3(CHIP_ORANGE);
    Frames(1);
    EXPECT_EQ(Totems().GetPrepared(), CHIP_ORANGE);
    EXPECT_EQ(Totem(CHIP_ORANGE)->GetActivations(), 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Totems().GetPrepared(), CHIP_EMPTY);

    // Level 3: the first firing comes with the preparation, the second with
    // the next match.
    Match({CHIP_YELLOW});
    EXPECT_EQ(Totems().GetPrepared(), CHIP_YELLOW);
    EXPECT_EQ(Totem(CHIP_YELLOW)->GetActivations(), 1);
    Match({CHIP_YELLOW});
    EXPECT_EQ(Totems().GetPrepared(), CHIP_EMPTY);
    EXPECT_EQ(profile->GetLevel().m_totemsActivated, before + 3);
    // Only the firings the player's matches asked for count as uses.
    EXPECT_EQ(Used(CHIP_ORANGE), 0);
    EXPECT_EQ(Used(CHIP_YELLOW), 1);
    RunEffects();
}

TEST_F(TotemBoardTest, PreparingATotemMarksItsLessonAsSeen)
{
    SetTotemLevels({{CHIP_RED, 1}});
    Match({CHIP_GREEN});
    EXPECT_FALSE(help->IsHelpShown("tutor_totem"));
    Match({CHIP_RED});
    EXPECT_TRUE(help->IsHelpShown("tutor_totem"));
}

TEST_F(TotemBoardTest, PuzzlesAndAStoppedBoardTakeNoColours)
{
    SetTotemLevels({{CHIP_RED, 1}, {CHIP_GREEN, 1}});
    Match({CHIP_RED});
    ASSERT_EQ(Totems().GetPrepared(), CHIP_RED);

    // Stopped: the prepared totem goes down, no colour is taken.
    Totems().Deactivate();
    EXPECT_FALSE(Totems().IsActive());
    EXPECT_EQ(Totems().GetPrepared(), CHIP_EMPTY);
    EXPECT_TRUE(Totem(CHIP_RED)->motion().IsPlaying("hide"));
    Totems().OnMatch3(CHIP_GREEN);
    Totems().OnMatch3(CHIP_GREEN, CHIP_RED);
    EXPECT_TRUE(Totems().GetQueue().empty());
    Totems().Reset();
    EXPECT_TRUE(Totems().IsActive());

    // A puzzle: no colour queued, the small pictures put away.
    profile->GetLevel().m_mode = Match3Level::MODE_PUZZLE;
    Totems().Reset();
    Totems().OnMatch3(CHIP_GREEN);
    Totems().OnMatch3(CHIP_GREEN, CHIP_RED);
    EXPECT_TRUE(Totems().GetQueue().empty());
    cGameObject* small = Totem(CHIP_GREEN)->GetSmallPicture();
    EXPECT_FALSE(small->motion().IsPlaying());
    EXPECT_FLOAT_EQ(small->motion().time("show_big_totem"), small->motion().length("show_big_totem"));
    Frames(30);
    EXPECT_EQ(Totems().GetPrepared(), CHIP_EMPTY);
}

TEST_F(TotemBoardTest, InCheatModeATapOnTheFigureUpgradesTheTotemToLevel4)
{
    SetTotemLevels({{CHIP_RED, 1}});
    Match({CHIP_RED});
    cGameObject* figure = Totem(CHIP_RED)->GetFigure();
    ASSERT_NE(figure, nullptr);
    const cVector3d at = figure->geometry().GetCurrentWorld().GetTranslation();

    cCheatManager* cheats = Singletone<cCheatManager>::instance();
    for (bool on : {false, true}) {
        cheats->SetCheats(on, false, false);
        Press(at + cVector3d(0.f, 20.f, 0.f));
        Release(at + cVector3d(0.f, 20.f, 0.f));
        EXPECT_EQ(Totem(CHIP_RED)->GetLevel(), on ? 4 : 1) << on;
    }
    ASSERT_NE(Totem(CHIP_RED)->GetFigure(), nullptr);
    EXPECT_EQ(Totem(CHIP_RED)->GetFigure()->GetName(), "l4");
    // A tap beside it does nothing.
    Totem(CHIP_RED)->Load(2);
    Press(cVector3d(0.f, 0.f, 0.f));
    EXPECT_EQ(Totem(CHIP_RED)->GetLevel(), 2);
    cheats->SetCheats(false, false, false);
}

// --- The orange totem -----------------------------------------------------------------

class OrangeTotemTest : public TotemTest {};

TEST_F(OrangeTotemTest, TheTrailGivesTimeBackOnlyWhileTheLevelIsPlayed)
{
    struct Case {
        int level;
        int32_t state;             // the level's state while the trail flies
        float elapsed;             // before
        std::vector<float> after;  // after each firing's trail landed
    } cases[] = {{1, BS_PLAYING, 12.f, {7.f}},          // 5 seconds back
                 {1, BS_PLAYING, 3.f, {0.f}},           // never below 0
                 {1, BS_TIME_UP, 12.f, {12.f}},         // the time is up: nothing
                 {1, BS_BONUS_DISCHARGE, 12.f, {12.f}},  // the bonuses left fire: nothing
                 {3, BS_PLAYING, 30.f, {22.f, 12.f}}};  // 8, then 10
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.state);
        SetTotemLevels({{CHIP_ORANGE, c.level}});
        board->m_state = BS_PLAYING;
        profile->GetLevel().m_elapsedTime = c.elapsed;
        Totems().OnMatch3(CHIP_ORANGE);
        ASSERT_TRUE(Settle());
        for (float after : c.after) {
            Totems().OnMatch3(CHIP_ORANGE);
            // The level is held in the case's state: out of play the form
            // moves on by itself (the time-up text, the bonuses left, the
            // results), which the board of this fixture plays none of.
            board->m_state = c.state;
            Frames(1);
            // The trail flies meanwhile; the field is not held.
            std::vector<cOrangeTotemEffect*> live = LiveEffects<cOrangeTotemEffect>();
            ASSERT_EQ(live.size(), 1u);
            EXPECT_FALSE(live[0]->IsGameFieldUpdateBlocked());
            for (float t = 0.f; t < 8.f && Field().GetLiveEffects().First() != nullptr; t += 1.f / 30.f) {
                board->m_state = c.state;
                Frames(1);
            }
            ASSERT_EQ(Field().GetLiveEffects().First(), nullptr) << "the trail landed";
            EXPECT_FLOAT_EQ(profile->GetLevel().m_elapsedTime, after);
            board->m_state = BS_PLAYING;
            Settle();
        }
        EXPECT_GE(Pool<cOrangeTotemEffectKey>().GetFreeCount(), 2u) << "back in the pool";
    }
}

TEST_F(OrangeTotemTest, TwoFiringsFlyAtOnce)
{
    SetTotemLevels({{CHIP_ORANGE, 4}});
    board->m_state = 2;
    profile->GetLevel().m_elapsedTime = 50.f;
    Totems().OnMatch3(CHIP_ORANGE);
    ASSERT_TRUE(Settle());
    Totems().OnMatch3(CHIP_ORANGE);
    ASSERT_TRUE(Settle());
    Totems().OnMatch3(CHIP_ORANGE);
    Frames(1);
    EXPECT_EQ(LiveEffects<cOrangeTotemEffect>().size(), 2u);
    ASSERT_TRUE(RunEffects());
    EXPECT_FLOAT_EQ(profile->GetLevel().m_elapsedTime, 50.f - 10.f - 12.f);
}

// --- The yellow totem -----------------------------------------------------------------

class YellowTotemTest : public TotemTest {};

TEST_F(YellowTotemTest, TheGoldReachesTheScoreInASecondAndAddsItsPointsAndTheFrenzy)
{
    struct Case {
        int level;
        std::vector<int> points;  // per firing
        bool frenzy;
    } cases[] = {{1, {500}, false}, {2, {750}, true}, {4, {1000, 1500}, true}};
    cSand* sand = board->GetSand();
    ASSERT_NE(sand, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SetTotemLevels({{CHIP_YELLOW, c.level}});
        Totems().OnMatch3(CHIP_YELLOW);
        ASSERT_TRUE(Settle());
        for (int points : c.points) {
            sand->Clear();
            const int score = profile->GetLevel().m_score;
            Totems().OnMatch3(CHIP_YELLOW);
            Frames(1);
            std::vector<cYellowTotemEffect*> live = LiveEffects<cYellowTotemEffect>();
            ASSERT_EQ(live.size(), 1u);
            EXPECT_FALSE(live[0]->IsGameFieldUpdateBlocked());
            EXPECT_EQ(live[0]->m_points, points);
            EXPECT_EQ(live[0]->m_frenzy, c.frenzy);
            // The start's delay (0.35 s), then one second of flight.
            Frames(36);
            EXPECT_EQ(profile->GetLevel().m_score, score) << "still in the air";
            // (The level answers the frenzy with effects of its own.)
            for (int f = 0; f < 30 && !LiveEffects<cYellowTotemEffect>().empty(); ++f)
                Frames(1);
            ASSERT_TRUE(LiveEffects<cYellowTotemEffect>().empty());
            EXPECT_EQ(profile->GetLevel().m_score, score + points);
            // From level 2 on the score frenzy starts, whatever the sand holds.
            const int state = sand->GetSandObject()->GetState();
            EXPECT_EQ(state == cSandObject::STARTING || state == cSandObject::WORKING, c.frenzy);
            Settle();
        }
    }
}

// Orange and yellow without their start objects: the firing counts, nothing
// flies, no time and no points are given.
TEST_F(YellowTotemTest, OrangeAndYellowWithoutTheirStartObjectsCountAndGiveNothing)
{
    struct Case {
        eChipColor colour;
        const char* logged;
    } cases[] = {{CHIP_ORANGE, "orange totem has no \"orangeeffect_start\""},
                 {CHIP_YELLOW, "yellow totem has no \"effect_parent\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        SetTotemLevels({{c.colour, 2}});
        board->m_state = 2;
        profile->GetLevel().m_elapsedTime = 12.f;
        Totem(c.colour)->Load(5);  // no figure, so no start object
        const int before = profile->GetLevel().m_totemsActivated;
        const int score = profile->GetLevel().m_score;
        StderrCapture log;
        Totem(c.colour)->Prepare();
        Totem(c.colour)->Activate();
        EXPECT_NE(log.Text().find(c.logged), std::string::npos);
        EXPECT_EQ(profile->GetLevel().m_totemsActivated, before + 1);
        EXPECT_EQ(Field().GetLiveEffects().First(), nullptr);
        Frames(60);
        EXPECT_FLOAT_EQ(profile->GetLevel().m_elapsedTime, 12.f);
        EXPECT_EQ(profile->GetLevel().m_score, score);
    }
}

// --- The red totem ----------------------------------------------------------------------

class RedTotemTest : public TotemTest {
protected:
    cRedTotem* Red() { return static_cast<cRedTotem*>(Totem(CHIP_RED)); }
    std::vector<cRedTotemExplosion*> Comets() { return LiveEffects<cRedTotemExplosion>(); }
};

TEST_F(RedTotemTest, TheTargetsAreRankedByTheChipsTheirMaskDestroys)
{
    SetTotemLevels({{CHIP_RED, 1}});
    // A plus of five chips around (3, 3), one of them locked; a lone chip
    // in the corner; an X of five around (5, 2) for the big mask.
    for (const auto& p : std::vector<std::pair<int, int>>{{3, 3}, {2, 3}, {4, 3}, {3, 2}, {3, 4}, {7, 7}})
        PutChip(p.first, p.second, CHIP_BLUE);
    Field().GetCell(3, 2)->m_locked = true;
    std::vector<sCellAccum> small;
    Red()->FindCells(0, small);
    ASSERT_EQ(small.size(), Field().GetCells().size()) << "every cell, empty or not";
    EXPECT_EQ(small[0].cell, Field().GetCell(3, 3));
    EXPECT_EQ(small[0].count, 4) << "the locked chip is not counted";
    for (std::size_t i = 1; i < small.size(); ++i)
        EXPECT_GE(small[i - 1].count, small[i].count);
    // Cells count the chips around them, whatever they hold themselves.
    std::map<sCell*, int> counts;
    for (const sCellAccum& a : small)
        counts[a.cell] = a.count;
    EXPECT_EQ(counts[Field().GetCell(2, 2)], 1) << "(2, 3); (3, 2) is locked";
    EXPECT_EQ(counts[Field().GetCell(6, 7)], 1);
    EXPECT_EQ(counts[Field().GetCell(0, 0)], 0);

    for (const auto& p : std::vector<std::pair<int, int>>{{3, 0}, {7, 0}, {5, 2}, {3, 4}, {7, 4}})
        PutChip(p.first, p.second, CHIP_GREEN);
    std::vector<sCellAccum> big;
    Red()->FindCells(1, big);
    ASSERT_FALSE(big.empty());
    EXPECT_EQ(big[0].cell, Field().GetCell(5, 2));
    EXPECT_EQ(big[0].count, 6) << "the X's five and the plus's arm (4, 3)";

    // Equal counts come in a different order from one draw to the next.
    std::vector<sCell*> firsts;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::srand(seed);
        std::vector<sCellAccum> again;
        Red()->FindCells(0, again);
        firsts.push_back(again.back().cell);
    }
    EXPECT_NE(std::count(firsts.begin(), firsts.end(), firsts[0]), 5);
}

TEST_F(RedTotemTest, TheLevelDecidesTheCometsAndTheirKinds)
{
    FillField();
    struct Case {
        int level;
        int activation;
        std::vector<int> kinds;  // of the comets, in the order thrown
    } cases[] = {{1, 1, {0, 0}},       {2, 1, {0, 0, 0, 0}}, {3, 1, {0, 1, 0, 1}},
                 {3, 2, {1, 1, 1, 1}}, {4, 1, {1, 1, 1, 1}}, {4, 2, {1, 1, 1, 1}}};
    cRedTotem* red = Red();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.activation));
        SetTotemLevels({{CHIP_RED, c.level}});
        red->Prepare();
        while (red->GetActivations() < c.activation - 1)
            red->Activate();
        ASSERT_TRUE(RunEffects());
        FillField();
        red->Activate();
        std::vector<cRedTotemExplosion*> comets = Comets();
        ASSERT_EQ(comets.size(), c.kinds.size());
        std::vector<sCell*> cells[2];
        for (std::size_t i = 0; i < comets.size(); ++i) {
            EXPECT_EQ(comets[i]->GetKind(), c.kinds[i]) << i;
            EXPECT_TRUE(comets[i]->IsGameFieldUpdateBlocked()) << i;
            cells[comets[i]->GetKind()].push_back(comets[i]->GetTargetCell());
        }
        // Comets of one kind aim at different cells.
        for (auto& list : cells) {
            std::sort(list.begin(), list.end());
            EXPECT_EQ(std::unique(list.begin(), list.end()), list.end());
        }
        ASSERT_TRUE(RunEffects());
        red->Hide(false);
    }
}

TEST_F(RedTotemTest, CometsLeaveFromTheStartsInTurnAfterTheirDelays)
{
    FillField();
    SetTotemLevels({{CHIP_RED, 2}});
    cRedTotem* red = Red();
    ASSERT_EQ(red->GetCometStarts().size(), 2u);
    const float delays[2] = {cTotem::ReadDelay(red->GetCometStarts()[0]), cTotem::ReadDelay(red->GetCometStarts()[1])};
    EXPECT_LT(delays[0], delays[1]);
    red->Prepare();
    red->Activate();
    std::vector<cRedTotemExplosion*> comets = Comets();
    ASSERT_EQ(comets.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(comets[i]->m_delay, delays[i % 2]) << i;
    // None has left before its delay; each has by then.
    const std::size_t flying = board->GetFlyAnimator().GetRunningCount() + board->GetFlyAnimator().GetPendingCount();
    Frames(static_cast<int>(delays[0] * 30.f) - 1);
    EXPECT_EQ(board->GetFlyAnimator().GetRunningCount() + board->GetFlyAnimator().GetPendingCount(), flying);
    Frames(static_cast<int>((delays[1] - delays[0]) * 30.f) + 6);
    EXPECT_EQ(board->GetFlyAnimator().GetRunningCount() + board->GetFlyAnimator().GetPendingCount(), flying + 4);
    ASSERT_TRUE(RunEffects());
}

TEST_F(RedTotemTest, ACometExplodesTheChipsOfItsMaskWhereItLands)
{
    // The only chips: a plus around (3, 3) and a chip far away.
    for (const auto& p : std::vector<std::pair<int, int>>{{3, 3}, {2, 3}, {4, 3}, {3, 2}, {3, 4}, {7, 7}})
        PutChip(p.first, p.second, CHIP_BLUE);
    SetTotemLevels({{CHIP_RED, 4}});
    Red()->Prepare();
    Red()->Activate();
    // The big X holds the most chips (three) on the plus's arms: the four
    // comets aim there.
    std::vector<cRedTotemExplosion*> comets = Comets();
    ASSERT_EQ(comets.size(), 4u);
    std::vector<sCell*> targets;
    for (cRedTotemExplosion* comet : comets)
        targets.push_back(comet->GetTargetCell());
    for (const auto& p : std::vector<std::pair<int, int>>{{2, 3}, {4, 3}, {3, 2}, {3, 4}})
        EXPECT_EQ(std::count(targets.begin(), targets.end(), Field().GetCell(p.first, p.second)), 1);
    // Each comet holds the field until it has landed and a while after.
    int heldAfterLanding = 0;
    for (int frame = 0; frame < 300 && Field().GetLiveEffects().First() != nullptr; ++frame) {
        for (cRedTotemExplosion* comet : Comets())
            if (comet->IsArrived() && comet->IsGameFieldUpdateBlocked())
                ++heldAfterLanding;
        Frames(1);
    }
    EXPECT_EQ(Field().GetLiveEffects().First(), nullptr);
    EXPECT_GT(heldAfterLanding, 0);
    // The arms are gone; the middle, outside every X, and the far chip stay.
    EXPECT_EQ(ChipCount(), 2);
    EXPECT_NE(Field().GetCell(3, 3)->m_chip, nullptr);
    EXPECT_NE(Field().GetCell(7, 7)->m_chip, nullptr);
    EXPECT_EQ(LockedCells(), 0);
    EXPECT_EQ(Pool<cRedTotemExplosionKey>().GetInUseCount(), 0u) << "every comet back in its pool";
}

TEST_F(RedTotemTest, WithoutCometStartsOrMasksTheFiringCountsAndThrowsNothing)
{
    FillField();
    SetTotemLevels({{CHIP_RED, 3}});
    const int before = profile->GetLevel().m_totemsActivated;

    // No figure (its scene is missing): no comet starts.
    {
        cHiddenResource<cSceneResource> hidden("red_totem_anim_level3");
        Red()->Load(3);
    }
    ASSERT_EQ(Red()->GetFigure(), nullptr);
    {
        StderrCapture log;
        Red()->Prepare();
        Red()->Activate();
        EXPECT_NE(log.Text().find("red totem lacks its comet starts or its masks"), std::string::npos);
    }
    EXPECT_TRUE(Comets().empty());

    // A mask missing.
    Red()->Load(3);
    auto& masks = Singletone<cXmlDataManager<cMask>>::instance()->m_data;
    const cMask big = masks["red_totem_exp_2"];
    masks.erase("red_totem_exp_2");
    {
        StderrCapture log;
        Red()->Prepare();
        Red()->Activate();
        EXPECT_NE(log.Text().find("red totem lacks its comet starts or its masks"), std::string::npos);
    }
    masks["red_totem_exp_2"] = big;
    EXPECT_TRUE(Comets().empty());
    EXPECT_EQ(profile->GetLevel().m_totemsActivated, before + 2);
    EXPECT_EQ(LockedCells(), 0);
}

// --- A reset while trails fly -----------------------------------------------------------

class TotemResetTest : public TotemTest {};

TEST_F(TotemResetTest, TrailsThatLandAfterTheLevelWasResetDoNothing)
{
    // The field's reset stops every live effect: the yellow one is deleted,
    // the orange and red ones go back to their pools, while their trails
    // and comets fly on.
    FillField();
    SetTotemLevels({{CHIP_ORANGE, 1}, {CHIP_YELLOW, 1}, {CHIP_RED, 1}});
    board->m_state = 2;
    profile->GetLevel().m_elapsedTime = 30.f;
    for (eChipColor colour : {CHIP_ORANGE, CHIP_YELLOW, CHIP_RED}) {
        Totem(colour)->Prepare();
        Totem(colour)->Activate();
    }
    Frames(20);
    ASSERT_GT(board->GetFlyAnimator().GetRunningCount(), 2u);
    const int score = profile->GetLevel().m_score;
    Field().Reset();
    EXPECT_EQ(Field().GetLiveEffects().First(), nullptr);
    FillField();

    // An orange effect handed out again meanwhile waits for its own trail;
    // the old ones all land within the next 1.9 seconds, before it does.
    Totem(CHIP_ORANGE)->Hide(false);
    Totem(CHIP_ORANGE)->Prepare();
    Totem(CHIP_ORANGE)->Activate();
    std::vector<cOrangeTotemEffect*> fresh = LiveEffects<cOrangeTotemEffect>();
    ASSERT_EQ(fresh.size(), 1u);
    Frames(57);
    EXPECT_EQ(profile->GetLevel().m_score, score);
    EXPECT_EQ(ChipCount(), static_cast<int>(Field().GetCells().size())) << "no comet exploded anything";
    EXPECT_TRUE(fresh[0]->IsLive()) << "an old trail does not stop the new use";
    EXPECT_FLOAT_EQ(profile->GetLevel().m_elapsedTime, 30.f);
    ASSERT_TRUE(RunEffects());
    EXPECT_FLOAT_EQ(profile->GetLevel().m_elapsedTime, 25.f);
}

// --- The names the totems use --------------------------------------------------------

class TotemNamesTest : public TotemTest {};

TEST_F(TotemNamesTest, TheScenesSoundsTexturesAndEmittersTheTotemsNameAreShipped)
{
    cResourceManager* resources = Singletone<cResourceManager>::instance();
    for (const char* name : {"blue_totem_effect", "red_totem_comet", "red_totem_explosion", "green_totem_effect", "orange_totem_effect",
                             "purple_totem_effect", "white_totem_effect"})
        EXPECT_TRUE(resources->IsExists<cSceneResource>(name)) << name;
    for (eChipColor colour : kAll) {
        for (int level = 1; level <= 4; ++level) {
            const std::string scene = ColourName(colour) + "_totem_anim_level" + std::to_string(level);
            EXPECT_TRUE(resources->IsExists<cSceneResource>(scene)) << scene;
        }
        EXPECT_TRUE(resources->IsExists<cTextureResource>("white_totem_" + ColourName(colour))) << colour;
    }
    for (const char* name : {"totemblue1", "totemblue2", "totemred1", "totemred2", "totemgreen1", "totemgreen3",
                             "totemorange", "totempurp1", "totempurp2", "totemwhite1", "totemwhite2", "totemwhite3",
                             "totemyellow"})
        EXPECT_TRUE(resources->IsExists<cSoundResource>(name)) << name;
    for (const char* name : {"blue_totem", "red_totem_comet", "cometpoint", "orange_totem_effect1", "purple_totem",
                             "white_totem", "wealth_emitter"})
        EXPECT_TRUE(resources->IsExists<cMagicEmitterResource>(name)) << name;
    for (int kind = 0; kind < 2; ++kind)
        EXPECT_NE(cRedTotem::FindMask(kind), nullptr) << kind;
}

}  // namespace
