// Combos, random bonuses, shuffles and the level's shape around the moves:
// the combo's sounds up to combo7, its picture by length with the grouped
// score (none in puzzles) and its statistics, a combo a move makes, the
// random bonus of a big match, the shuffle refused while anything moves and
// one that deals every chip once without a line, the level's opening fall
// and closing explosion, the field tutorials, the dynamite demonstration
// and the board's idle glint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chip_mixer.h"
#include "converter.h"
#include "game_core_hooks.h"
#include "game_stat.h"
#include "help_manager.h"
#include "sand_fragments.h"
#include "scene_resource.h"
#include "chip_model.h"
#include "sound_manager.h"
#include "support_move.h"
#include "text_manager.h"
#include "text_render.h"

namespace {

// The list is a function-local static and so outlives a single test: SetUp empties it, and the
// combo picture test empties it again for each case, or entries of an earlier run would be
// compared too.
std::vector<std::pair<std::string, int>>& Trophies()
{
    static std::vector<std::pair<std::string, int>> trophies;
    return trophies;
}
void RecordTrophy(const std::string& id, int value) { Trophies().emplace_back(id, value); }

// The game offers the fixture's recording bonus only, upgraded once.
void RecordingBonusOnly(std::vector<std::string>& out) { out.push_back(cRecordingBonus::sm_typeKey); }
// The building names the same type key that the names hook offers, so both hooks speak of one
// bonus.
void RecordingBonusBuilding(std::vector<sCityBuildingInfo>& out)
{
    out.push_back({"archive", cRecordingBonus::sm_typeKey});
}

// Fixture for the tests below: it takes the board of the move loop, sends trophy reports to the
// list above, and offers lookups of sounds, pictures and texts. A test that needs chips calls Fill
// or Layout itself.
class RewardsTest : public MoveLoopTest {
protected:
    void SetUp() override
    {
        MoveLoopTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so this check is what
        // stops the rest from running on a half-built board.
        if (HasFatalFailure())
            return;
        UseBoardParts();
        Trophies().clear();
        GetGameCoreHooks().check_win_trophy_greater = &RecordTrophy;
    }

    static bool Playing(const std::string& sound)
    {
        return Singletone<cSoundManager>::instance()->IsPlaying(res_ptr<cSoundResource>(sound));
    }
    // The combo pictures on the board (live effects of tag 10).
    std::vector<cGameEffect*> Pictures()
    {
        // The result is a snapshot of borrowed pointers. Pictures go away as frames run, so take a
        // new list after each Frames call and don't keep an old one.
        std::vector<cGameEffect*> out;
        const auto& live = Field().GetLiveEffects();
        for (cGameEffect* e = live.First(); e != nullptr; e = live.Next(e))
            if (e->m_tag == 10)
                out.push_back(e);
        return out;
    }
    // What the text object of that name below the root shows.
    static std::string TextOf(cGameObject* root, const char* name)
    {
        // The search goes through the whole subtree. A missing object, or one whose render is not
        // a text render, gives the placeholder string, so the caller's comparison fails with a
        // readable message where a null pointer would crash.
        cGameObject* text = root->children().FindChildRec(name);
        const cTextRender* render = text != nullptr ? dynamic_cast<const cTextRender*>(text->GetRender()) : nullptr;
        return render != nullptr ? converter::to_utf8(render->GetText()) : "<no text object>";
    }
    static std::string Localised(const char* id)
    {
        return converter::to_utf8(Singletone<cTextManager>::instance()->get_text(id));
    }
    // A full grid of the colour draw (a fresh level's).
    void Fill()
    {
        // The drop fills the grid, and the wait lets the chips come to rest. The ASSERT leaves
        // only this helper; a calling test carries on after a failed fill.
        Field().MoveDown(0, 0);
        ASSERT_TRUE(RunUntilIdle());
    }
};

TEST_F(RewardsTest, EveryMatchOfACascadeRaisesTheComboSound)
{
    for (int length = 1; length <= 9; ++length) {
        // Silence before each step means that a sound heard below was started by this step and is
        // not left over from a shorter combo.
        Singletone<cSoundManager>::instance()->StopAll();
        Field().AddComboLength(1);
        EXPECT_EQ(Field().m_comboLength, length);
        // Exactly one sound may play, and none at length 1. Length 3 gives combo3 alone; length 9
        // is clamped by min(9, 7) and gives combo7 again.
        for (int n = 2; n <= 7; ++n)
            EXPECT_EQ(Playing("combo" + std::to_string(n)), n == std::min(length, 7) && length >= 2)
                << "length " << length << ", combo" << n;
    }
}

TEST_F(RewardsTest, AComboThatEndsShowsItsPictureByItsLength)
{
    EXPECT_EQ(cGameField::ComboPicture(5), nullptr);
    // The lengths sit on both sides of each limit: 5 has no picture, 6 to 12 give combo1, 13 to 20
    // combo2, and 21 starts combo3. The last case is long enough for combo3 at 30, so only the
    // puzzle mode can be what suppresses it.
    const struct {
        int length;
        const char* picture;
        int mode;
    } cases[] = {{5, nullptr, Match3Level::MODE_CLASSIC}, {6, "combo1", Match3Level::MODE_CLASSIC},
                 {12, "combo1", Match3Level::MODE_TIMED},  {13, "combo2", Match3Level::MODE_CLASSIC},
                 {20, "combo2", Match3Level::MODE_CLASSIC}, {21, "combo3", Match3Level::MODE_CLASSIC},
                 {30, nullptr, Match3Level::MODE_PUZZLE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        profile->GetLevel().m_mode = c.mode;
        Field().ResetComboLength();
        Frames(60);  // the earlier picture has gone
        ASSERT_TRUE(Pictures().empty());
        // The combo is credited with the difference between the level's score and this start
        // score. A start of 1000 tells the two apart: the level stands at 1235567, yet text and
        // trophy must show 1234567.
        Field().m_comboStartScore = 1000;
        profile->GetLevel().m_score = 1000 + 1234567;
        Trophies().clear();
        Field().m_comboLength = c.length;
        Field().ResetComboLength();
        EXPECT_EQ(Field().m_comboLength, 0);
        // The start score moves up to the level's score, so the next combo counts only its own
        // points. This is checked before the branch below because it holds for combos without a
        // picture as well.
        EXPECT_EQ(Field().m_comboStartScore, 1000 + 1234567);
        Frames(1);
        const std::vector<cGameEffect*> pictures = Pictures();
        // Without a picture there is no trophy report either, both for the short combo and for the
        // puzzle level.
        if (c.picture == nullptr) {
            EXPECT_TRUE(pictures.empty());
            EXPECT_TRUE(Trophies().empty());
            continue;
        }
        // This must be an ASSERT, since the lines below index the first picture.
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(TextOf(pictures[0], "text"), Localised(c.picture) + " x " + std::to_string(c.length));
        EXPECT_EQ(TextOf(pictures[0], "text2"), "1 234 567 " + Localised("combo_score_received"));
        // The value reported under this id is the score gained, not the number of chips.
        EXPECT_EQ(Trophies(), (std::vector<std::pair<std::string, int>>{{"chips_per_combo", 1234567}}));
        // Over cell (4, 1), at the combo picture's depth.
        const cVector3d at = pictures[0]->geometry().GetLocalMatrix().GetTranslation();
        EXPECT_FLOAT_EQ(at.x, CellCenter(4, 1).x);
        EXPECT_FLOAT_EQ(at.y, CellCenter(4, 1).y);
        EXPECT_FLOAT_EQ(at.z, -810.f);
    }
}

TEST_F(RewardsTest, TheStatisticsCountEveryCombo)
{
    // The length is set by hand, and ResetComboLength is what records it. The shorter combo of 2
    // that follows must leave the record at 4, in the marketing statistics and in the profile
    // alike.
    Field().m_comboLength = 4;
    Field().ResetComboLength();
    EXPECT_EQ(Singletone<MarketingStats>::instance()->GetLongestCombo(), 4);
    Field().m_comboLength = 2;
    Field().ResetComboLength();
    EXPECT_EQ(Singletone<MarketingStats>::instance()->GetLongestCombo(), 4);
    EXPECT_EQ(profile->GetStat().m_longestCombo, 4);
    // At rest without a combo only the start score follows the level's.
    profile->GetLevel().m_score = 77;
    Field().ResetComboLength();
    EXPECT_EQ(Field().m_comboStartScore, 77);
}

TEST_F(RewardsTest, PointsAreGroupedByThousands)
{
    // The cases cover no separator, the first one at 1000, a leading group of two digits, two
    // separators at once, and a minus sign that stays outside the grouping.
    const std::pair<int, const char*> cases[] = {{0, "0"},           {999, "999"},         {1000, "1 000"},
                                                 {12345, "12 345"},  {1234567, "1 234 567"}, {-4500, "-4 500"}};
    for (const auto& c : cases)
        EXPECT_EQ(cGameField::GroupDigits(c.first), c.second);
}

TEST_F(RewardsTest, AMoveMakesACombo)
{
    Fill();
    // With refilling off no random chips drop in, so the laid out row stays as written until the
    // taps.
    Field().m_refillEnabled = false;
    ASSERT_TRUE(Layout({"RRGR...."}));
    Frames(2);
    // Swapping columns 2 and 3 of the top row turns RRGR into RRRG, a line of three in columns 0
    // to 2.
    Tap(2, 0);
    Tap(3, 0);
    ASSERT_TRUE(RunUntilIdle());
    // At rest the length is back at 0, so the combo can be proved only through the longest one
    // recorded.
    EXPECT_EQ(Field().m_comboLength, 0);
    EXPECT_GE(Singletone<MarketingStats>::instance()->GetLongestCombo(), 1);
}

TEST_F(RewardsTest, ABigMatchPutsABonusOnAFreeChip)
{
    GetGameCoreHooks().bonus_names = &RecordingBonusOnly;
    GetGameCoreHooks().city_buildings = &RecordingBonusBuilding;
    SetBonusStars(cRecordingBonus::sm_typeKey, 1);
    // Of the eight chips one is steel (S) and one is blocked (the lower case b), which leaves six
    // that may carry a bonus.
    ASSERT_TRUE(Layout({"RSbG", "GBRR"}));
    for (int round = 0; round < 3; ++round)
        Field().SpawnRandomBonus(4);
    // Neither steel nor a blocked chip, and never a second one.
    int carried = 0;
    for (const sCell& cell : Field().GetCells())
        if (cell.m_chip != nullptr && cell.m_chip->GetBonus() != nullptr && !cell.m_chip->IsBlocked()) {
            ++carried;
            EXPECT_NE(cell.m_chip->GetColor(), CHIP_STEEL);
            EXPECT_EQ(cell.m_chip->GetBonus()->GetName(), cRecordingBonus::sm_typeKey);
        }
    // Three calls must give three carriers. A bonus put on a blocked chip, or a second one on the
    // same chip, would leave the count short.
    EXPECT_EQ(carried, 3);
    // Every free chip carries one: nothing more happens.
    for (int round = 0; round < 8; ++round)
        Field().SpawnRandomBonus(4);
    carried = 0;
    for (const sCell& cell : Field().GetCells())
        carried += cell.m_chip != nullptr && cell.m_chip->GetBonus() != nullptr && !cell.m_chip->IsBlocked() ? 1 : 0;
    // Eleven calls have been made by now, but the count stops at the six free chips.
    EXPECT_EQ(carried, 6);
}

TEST_F(RewardsTest, AShuffleWaitsUntilNothingMoves)
{
    Fill();
    // Each entry brings the field into one state that must refuse a shuffle, and then takes it
    // back so that the next entry is tested alone.
    struct sHold {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
    };
    sCell& corner = *Field().GetCell(0, 0);
    // Captured by reference, because one closure creates the effect and another stops it later.
    cRecordingEffect* blocker = nullptr;
    const sHold holds[] = {
        {"a fall", [&] { Field().AnimateFallFromTop(*Field().GetCell(2, 2), 0.f, 1); }, [&] { RunUntilIdle(); }},
        {"a swap", [&] { Field().Swap(*Field().GetCell(4, 4), *Field().GetCell(5, 4)); }, [&] { RunUntilIdle(); }},
        {"a locked cell", [&] { corner.m_locked = true; }, [&] { corner.m_locked = false; }},
        {"an empty cell",
         [&] { corner.Reset(); },
         [&] {
             PutChip(0, 0, CHIP_STEEL);
         }},
        {"an effect that holds the field",
         [&] {
             struct cHolding : cRecordingEffect {
                 using cRecordingEffect::cRecordingEffect;
                 bool IsGameFieldUpdateBlocked() override { return true; }
             };
             blocker = new cHolding(board);
             blocker->DoStart(board);
         },
         [&] { blocker->DoStop(); }},
    };
    for (const sHold& h : holds) {
        SCOPED_TRACE(h.what);
        h.make();
        // Taken after the hold is made, since a swap or an emptied cell changes the grid by
        // itself. The comparison then shows only what the refused shuffle did.
        const std::string before = Letters();
        EXPECT_FALSE(Field().Shuffle());
        EXPECT_FALSE(Field().GetChipMixer().IsMixing());
        EXPECT_EQ(Letters(), before);
        h.undo();
        Frames(1);
    }
    // Idle and full: it shuffles; a second one meanwhile is refused.
    ASSERT_TRUE(Field().IsIdle());
    ASSERT_TRUE(Field().Shuffle());
    EXPECT_TRUE(Playing("lifelostback"));
    EXPECT_FALSE(Field().Shuffle());
    EXPECT_FALSE(Field().IsIdle());
}

TEST_F(RewardsTest, AShuffleDealsEveryChipOnceWithoutALine)
{
    // A fixed seed makes whatever draws from std::rand in this test repeat from run to run.
    std::srand(38);
    // A field of lines: every chip of each colour, some blocked, one steel.
    std::vector<std::string> rows(8, "RRRGGGBB");
    rows[3] = "OOOYYYSp";
    ASSERT_TRUE(Layout(rows));
    // Two records are kept: the multiset proves that the mix of colours and blocked chips is
    // unchanged, and the pointer set proves that the very same objects are dealt. A chip standing
    // in two cells would shrink the second set below 64.
    std::multiset<std::pair<int, bool>> before;
    std::set<cChip*> chips;
    for (const sCell& cell : Field().GetCells()) {
        before.insert({cell.m_chip->GetColor(), cell.m_chip->IsBlocked()});
        chips.insert(cell.m_chip);
    }
    ASSERT_TRUE(Field().Shuffle());
    float seconds = 0.f;
    // The limit of 11 seconds keeps a mixer that never ends from hanging the test; the checks
    // after the loop then report it. A normal shuffle has to finish in under 6.
    while (Field().GetChipMixer().IsMixing() && seconds < 11.f) {
        Frames(1);
        seconds += 1.f / 30.f;
    }
    EXPECT_FALSE(Field().GetChipMixer().IsMixing());
    EXPECT_LT(seconds, 6.f);
    std::multiset<std::pair<int, bool>> after;
    std::set<cChip*> dealt;
    for (const sCell& cell : Field().GetCells()) {
        ASSERT_NE(cell.m_chip, nullptr);
        EXPECT_FALSE(cell.m_locked);
        // The link must agree in both directions: the cell holds the chip and the chip knows this
        // cell.
        EXPECT_EQ(cell.m_chip->GetCell(), &cell);
        after.insert({cell.m_chip->GetColor(), cell.m_chip->IsBlocked()});
        dealt.insert(cell.m_chip);
        const cVector3d at = cell.m_chip->geometry().GetLocalMatrix().GetTranslation();
        EXPECT_NEAR(at.x, cell.m_center.x, 1.f);
        EXPECT_NEAR(at.y, cell.m_center.y, 1.f);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(dealt, chips) << "the same chips, each in one cell";
    EXPECT_FALSE(HasLine()) << Letters();
}

TEST_F(RewardsTest, ALevelOpensWithItsChipsFallingInAndEndsWithThemAllExploding)
{
    Fill();
    const std::string layout = Letters();
    Field().AnimateStartLevel();
    EXPECT_TRUE(Playing("newlevel"));
    // Every chip falls in from above the grid, the top row from highest.
    EXPECT_EQ(Field().GetChipAnimators().size(), 64u);
    // Read before any frame runs, so the chips must already be lifted when AnimateStartLevel
    // returns.
    const float top = Field().GetCell(0, 0)->m_chip->geometry().GetLocalMatrix().GetTranslation().y;
    EXPECT_GT(top, CellCenter(0, 0).y);
    EXPECT_GT(top, Field().GetCell(0, 7)->m_chip->geometry().GetLocalMatrix().GetTranslation().y);
    ASSERT_TRUE(RunUntilIdle());
    // The opening moves only the pictures; which chip belongs to which cell stays as it was.
    EXPECT_EQ(Letters(), layout);
    // The end: every chip explodes, without sand.
    cFragmentPreSandSimultor* presand = board->GetBackFragments()->GetSimulator<cFragmentPreSandSimultor>("presand");
    // The count before the explosion is the reference: if it is unchanged afterwards, the closing
    // explosion put no pieces into this simulator.
    const unsigned pieces = presand->Size();
    Field().AnimateEndLevel();
    for (const sCell& cell : Field().GetCells())
        EXPECT_EQ(cell.m_chip, nullptr);
    EXPECT_EQ(presand->Size(), pieces);
}

TEST_F(RewardsTest, ATutorialPointsAtFreeChipsOnce)
{
    // No tutorial of the field's own comes in between.
    profile->GetLevel().m_mode = Match3Level::MODE_PUZZLE;
    Fill();
    sCell& a = *Field().GetCell(0, 0);
    sCell& b = *Field().GetCell(1, 0);
    // Not over an empty or a locked cell.
    const eChipColor colour = b.m_chip->GetColor();
    // The colour was read first because the reset leaves the cell without a chip, and the same
    // colour is put back for the locked case.
    b.Reset();
    Field().ShowMatch3Help("tutor_match3", a, b);
    PutChip(1, 0, colour);
    b.m_locked = true;
    Field().ShowMatch3Help("tutor_match3", a, b);
    // One check covers both refused calls, the one over the empty cell and the one over the locked
    // cell.
    EXPECT_FALSE(help->IsHelpVisible());
    b.m_locked = false;
    Field().ShowMatch3Help("tutor_match3", a, b);
    Frames(1);
    ASSERT_TRUE(help->IsHelpVisible());
    HelpWindow* window = help->First();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetHelpId(), "tutor_match3");
    ASSERT_EQ(window->m_stages.size(), 2u);
    // The stage aims at the model of the chip, not at the cell.
    EXPECT_EQ(window->m_stages[0].target, static_cast<cGameObject*>(a.m_chip->GetModel()));
    EXPECT_EQ(window->m_stages[0].flags, 1);
    EXPECT_EQ(window->m_stages[0].animation, "click");
    EXPECT_EQ(window->m_stages[1].target, static_cast<cGameObject*>(b.m_chip->GetModel()));
    EXPECT_EQ(window->m_stages[1].flags, 3);
    EXPECT_EQ(window->m_stages[1].animation, "");
    // While one shows no other comes.
    Field().ShowMatch3Help("tutor_totem", a, b, *Field().GetCell(2, 0), *Field().GetCell(3, 0));
    // The refused tutorial is not queued, as nothing is visible once this window has closed. It is
    // not marked as shown either, since the same id opens below.
    EXPECT_EQ(help->Count(), 1u);
    window->Stop();
    Frames(30);
    ASSERT_FALSE(help->IsHelpVisible());
    EXPECT_TRUE(profile->IsHelpShown("tutor_match3"));
    Field().ShowMatch3Help("tutor_match3", a, b);
    EXPECT_FALSE(help->IsHelpVisible()) << "shown once";
    // Four cells: two moves in a row.
    Field().ShowMatch3Help("tutor_totem", a, b, *Field().GetCell(2, 1), *Field().GetCell(3, 1));
    Frames(1);
    window = help->First();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetHelpId(), "tutor_totem");
    std::vector<std::pair<int, std::string>> stages;
    for (const HelpStage& s : window->m_stages)
        stages.emplace_back(s.flags, s.animation);
    // The flags alternate 1, 3 for the two chips of each move, as in the window for two cells. The
    // animation is empty on the last stage only, so here the second stage has one too.
    EXPECT_EQ(stages, (std::vector<std::pair<int, std::string>>{{1, "click"}, {3, "click2"}, {1, "click3"}, {3, ""}}));
}

TEST_F(RewardsTest, TheDynamiteDemonstrationBuildsItsRowThenBlowsItUp)
{
    Fill();
    const eChipColor colour = CHIP_YELLOW;
    // The flag belongs to the class, not to this field, so it may still be set from before. Each
    // call switches between building and blowing up; this one brings it to the state in which the
    // next call builds.
    if (cGameField::IsScenarioChipSet())
        Field().Scenario_DynamiteBonus(colour);
    // The second round starts from what the first leaves behind, an empty grid with all cells
    // locked, and must build the same row again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Field().Scenario_DynamiteBonus(colour);
        EXPECT_TRUE(cGameField::IsScenarioChipSet());
        for (const sCell& cell : Field().GetCells()) {
            EXPECT_TRUE(cell.m_locked);
            // Three chips in row 4, columns 3 to 5; the other 61 cells must be empty.
            const bool row = cell.m_row == 4 && cell.m_column >= 3 && cell.m_column <= 5;
            EXPECT_EQ(cell.m_chip != nullptr, row) << cell.m_column << "," << cell.m_row;
            if (row) {
                EXPECT_EQ(cell.m_chip->GetColor(), colour);
            }
        }
        Frames(5);
        Field().Scenario_DynamiteBonus(colour);
        EXPECT_FALSE(cGameField::IsScenarioChipSet());
        for (const sCell& cell : Field().GetCells()) {
            EXPECT_EQ(cell.m_chip, nullptr);
            EXPECT_TRUE(cell.m_locked) << "the cells stay locked";
        }
        Frames(5);
    }
}

TEST_F(RewardsTest, TheIdleGlintRunsOverTheChipsAsAWave)
{
    Fill();
    auto& pool = Pool<cGameEffectAnimationKey>();
    // The pool may already have keys in use, so only the growth is counted as glints.
    const std::size_t before = pool.GetInUseCount();
    board->StartIdleEffect(0);
    const std::size_t glints = pool.GetInUseCount() - before;
    // About two cells in three, the first always.
    EXPECT_GE(glints, 32u);
    EXPECT_LE(glints, 64u);
    float latest = 0.f;
    const auto& live = Field().GetLiveEffects();
    for (cGameEffect* e = live.First(); e != nullptr; e = live.Next(e))
        latest = std::max(latest, e->m_delay);
    // The root of 98 is the distance between opposite corners, 7 columns and 7 rows apart, about
    // 9.9. Divided by 7 and multiplied by 0.7 this gives a longest delay of about 0.99; the small
    // addition allows for float rounding.
    EXPECT_LE(latest, std::sqrt(98.f) / 7.f * 0.7f + 1e-4f);
    // By the same formula 0.8 is a distance of 8, so at least one glint must start near the far
    // corner, for example 6 columns and 6 rows away with about 0.85.
    EXPECT_GT(latest, 0.8f);
}

}  // namespace
