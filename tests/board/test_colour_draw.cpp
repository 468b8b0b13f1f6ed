// The colour draw: the weighted colour list by mode, level and the
// player's balancing variables (enabled colours only, every enabled colour
// when none weighs anything), draws without repetition, refills that never
// make a line (with the level's steel and blocked chips, at most one a
// refill), redistribution that deals every pooled chip exactly once, and an
// unfillable layout tried 102 times once per refill.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chip_mixer_alg.h"
#include "levels.h"
#include "match3_level.h"
#include "resource_manager.h"
#include "support_move.h"
#include "xml.h"
#include "xml_parameters.h"
#include "xml_resource.h"

namespace {

// Fixture for the colour draw. Its tests write mode, level number and balancing variables into the
// shared profile, and some replace the list in the Levels singleton, so that state has to be in
// place before Init or Run and the list has to be put back afterwards.
class ColourDrawTest : public MoveLoopTest {
protected:
    // The Levels singleton outlives a single test, so a list set through UseLevels would otherwise
    // reach the tests that follow. If the resource does not resolve, the current list stays.
    void TearDown() override
    {
        // The shipped level list again.
        res_ptr<cXmlResource> levels("levels");
        if (levels)
            Singletone<Levels>::instance()->LoadLevels(levels->root());
        MoveLoopTest::TearDown();
    }
    // Levels from a text ("<levels>...</levels>").
    void UseLevels(const std::string& xml)
    {
        cMemoryStream stream;
        stream.write(xml.data(), xml.size());
        // Writing leaves the position behind the last byte, so without the seek the parser would
        // start at the end of the text.
        stream.seek(0, SEEK_OFFSET_BEGIN);
        cXmlFile doc;
        // A fatal assertion in a helper leaves just the helper: on a parse error the test is
        // marked failed but goes on, with the previous level list still loaded.
        ASSERT_TRUE(doc.Load(&stream));
        Singletone<Levels>::instance()->LoadLevels(doc.root());
    }
    void PlayTimed(int level)
    {
        profile->GetLevel().m_mode = Match3Level::MODE_TIMED;
        profile->GetLevel().m_levelNumber = level;
    }
    // Colour -> normalised weight; also checks the ascending order.
    std::map<int, float> Weights(const cRandomChipEnumerator& e)
    {
        std::map<int, float> out;
        // Starting from 0 makes the ascending check reject a negative first weight as well.
        float last = 0.f, sum = 0.f;
        for (const cRandomChipEnumerator::sItem& item : e.GetItems()) {
            EXPECT_GE(item.m_weight, last) << "ascending";
            last = item.m_weight;
            sum += item.m_weight;
            out[item.m_color] = item.m_weight;
        }
        // An enumerator without items has nothing to normalise, so the sum of 1 is required only
        // when something was listed.
        if (!out.empty()) {
            EXPECT_NEAR(sum, 1.f, 1e-5f);
        }
        return out;
    }
    // A grid whose lines (of three) the test counts itself.
    static bool HasLine(const cChipMixerAlg& alg)
    {
        // Cells beyond the right or bottom edge, steel chips and empty cells all read as -1, which
        // the c(x, y) >= 0 test below keeps from matching each other. Looking right and down is
        // enough, because each line is found from its leftmost or topmost cell. A blocked chip
        // counts by its colour.
        auto c = [&](int x, int y) {
            if (x >= alg.m_width || y >= alg.m_height)
                return -1;
            const int colour = alg.m_cells[static_cast<std::size_t>(x + y * alg.m_width)].m_color;
            return colour == CHIP_STEEL || colour == CHIP_EMPTY ? -1 : colour;
        };
        for (int y = 0; y < alg.m_height; ++y)
            for (int x = 0; x < alg.m_width; ++x)
                if (c(x, y) >= 0 && ((c(x + 1, y) == c(x, y) && c(x + 2, y) == c(x, y)) ||
                                     (c(x, y + 1) == c(x, y) && c(x, y + 2) == c(x, y))))
                    return true;
        return false;
    }
};

// On a phone yellow is not in play.
class SmallColourDrawTest : public ColourDrawTest {
protected:
    int TargetPlatform() const override { return 1; }
};

// Each row sets up the profile, builds a fresh enumerator and compares the normalised weights. Raw
// weights are divided by their sum: in the row with 7 levels without medals the threshold is (9 -
// 1) / 8 + 5 = 6, so red weighs 1.5 against six colours of 1, giving 1.5 / 7.5 = 0.2 for red and
// about 0.133 for the others.
TEST_F(ColourDrawTest, TheColourListFollowsTheModeTheLevelAndTheBalancing)
{
    // Read from the parameters so that the expected shares, such as balance / (6 + balance),
    // follow the configured value when it is tuned.
    const float balance = Singletone<XmlParameters>::instance()->GetFloat("autoBalance/totemColorBalance");
    ASSERT_GT(balance, 0.f);
    const float s7 = 1.f / 7.f;
    struct Case {
        const char* what;
        int mode;
        int level;
        std::map<std::string, std::string> variables;
        bool steel;
        // A bit mask by colour number: 1u << 6 brings in colour 6, which timed level 1 leaves out,
        // at weight 1, so seven colours share equally.
        unsigned include;
        std::map<int, float> weights;
    } cases[] = {
        {"a classic level: every colour alike", Match3Level::MODE_CLASSIC, 1, {}, false, 0,
         {{0, s7}, {1, s7}, {2, s7}, {3, s7}, {4, s7}, {5, s7}, {6, s7}}},
        {"with steel", Match3Level::MODE_PUZZLE, 1, {}, true, 0,
         {{0, .125f}, {1, .125f}, {2, .125f}, {3, .125f}, {4, .125f}, {5, .125f}, {6, .125f}, {7, .125f}}},
        {"timed level 1 has no white", Match3Level::MODE_TIMED, 1, {}, false, 0,
         {{0, 1 / 6.f}, {1, 1 / 6.f}, {2, 1 / 6.f}, {3, 1 / 6.f}, {4, 1 / 6.f}, {5, 1 / 6.f}}},
        {"once the game was completed white weighs 1", Match3Level::MODE_TIMED, 1,
         {{"global.gameCompletedCount", "1"}}, false, 0,
         {{0, s7}, {1, s7}, {2, s7}, {3, s7}, {4, s7}, {5, s7}, {6, s7}}},
        {"a colour the pools hold joins", Match3Level::MODE_TIMED, 1, {}, false, 1u << 6,
         {{0, s7}, {1, s7}, {2, s7}, {3, s7}, {4, s7}, {5, s7}, {6, s7}}},
        {"a colour asked for weighs the balance", Match3Level::MODE_TIMED, 9,
         {{"global.spawnSpecificColor2", "true"}}, false, 0,
         {{0, 1 / (6 + balance)}, {1, 1 / (6 + balance)}, {2, balance / (6 + balance)}, {3, 1 / (6 + balance)},
          {4, 1 / (6 + balance)}, {5, 1 / (6 + balance)}, {6, 1 / (6 + balance)}}},
        {"(9 - 1) / 8 + 5 < 7 levels without medals: red, the first heaviest, gains 0.5",
         Match3Level::MODE_TIMED, 9, {{"global.levelsWithoutMedals", "7"}}, false, 0,
         {{0, 1.5f / 7.5f}, {1, 1 / 7.5f}, {2, 1 / 7.5f}, {3, 1 / 7.5f}, {4, 1 / 7.5f}, {5, 1 / 7.5f}, {6, 1 / 7.5f}}},
        {"6 levels without medals are not more", Match3Level::MODE_TIMED, 9, {{"global.levelsWithoutMedals", "6"}},
         false, 0, {{0, s7}, {1, s7}, {2, s7}, {3, s7}, {4, s7}, {5, s7}, {6, s7}}},
        {"a timed level without a description", Match3Level::MODE_TIMED, 900, {}, false, 0,
         {{0, s7}, {1, s7}, {2, s7}, {3, s7}, {4, s7}, {5, s7}, {6, s7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& v : c.variables)
            profile->SetVariable(v.first, v.second);
        profile->GetLevel().m_mode = c.mode;
        profile->GetLevel().m_levelNumber = c.level;
        // Built after the profile is set, since Init is handed just the steel flag and the mask
        // and the mode, level and variables reach it through the profile.
        cRandomChipEnumerator e;
        e.Init(c.steel, c.include);
        const std::map<int, float> weights = Weights(e);
        // The size check catches a colour that should not be listed; the loop below looks up the
        // expected ones alone, and at() throws if one of them is missing.
        ASSERT_EQ(weights.size(), c.weights.size());
        for (const auto& w : c.weights)
            EXPECT_NEAR(weights.at(w.first), w.second, 1e-5f) << "colour " << w.first;
        // The rows share one profile, so a variable set for this row must not carry over into the
        // next.
        for (const auto& v : c.variables)
            profile->SetVariable(v.first, "");
    }
}

TEST_F(ColourDrawTest, ALevelThatLeavesEveryColourOutDrawsEveryEnabledColour)
{
    UseLevels("<levels><level id=\"1\"><probability red=\"0\" green=\"0\" blue=\"0\" orange=\"0\" yellow=\"0\" "
              "purple=\"0\" white=\"0\"/></level></levels>");
    PlayTimed(1);
    cRandomChipEnumerator e;
    e.Init(false);
    EXPECT_EQ(Weights(e).size(), 7u);
    // A fresh chip never comes out without a colour.
    cChipMixerAlg alg;
    alg.Init(8, 8);
    // With this flag Run fills the empty cells with newly drawn chips; the shuffling test leaves
    // it off and has them dealt from the pool.
    alg.m_refill = true;
    alg.Run();
    for (const sChip& cell : alg.m_cells)
        EXPECT_NE(cell.m_color, CHIP_EMPTY);
    EXPECT_EQ(alg.m_attempts, 1);
}

TEST_F(SmallColourDrawTest, YellowIsLeftOutInEveryModeOnAPhone)
{
    for (int mode : {Match3Level::MODE_CLASSIC, Match3Level::MODE_TIMED, Match3Level::MODE_PUZZLE}) {
        profile->GetLevel().m_mode = mode;
        // Level 9 has white in timed mode, so leaving out yellow gives six colours in all three
        // modes. Timed level 1 lacks white too and would give five.
        profile->GetLevel().m_levelNumber = 9;
        cRandomChipEnumerator e;
        e.Init(false);
        const std::map<int, float> weights = Weights(e);
        EXPECT_EQ(weights.size(), 6u) << mode;
        EXPECT_EQ(weights.count(CHIP_YELLOW), 0u) << mode;
    }
}

TEST_F(ColourDrawTest, ADrawTriesEachColourOnceAndThenHasNoneLeft)
{
    cRandomChipEnumerator none;
    // Starts as a blocked red chip so that the checks prove both fields are overwritten when there
    // is nothing to draw.
    cChipType t(CHIP_RED, true);
    none.FirstColor(t);
    EXPECT_EQ(t.m_color, CHIP_EMPTY);
    EXPECT_EQ(t.m_blocked, 0);

    profile->GetLevel().m_mode = Match3Level::MODE_CLASSIC;
    cRandomChipEnumerator e;
    // Steel joins the seven colours, hence the eight kinds expected from each round.
    e.Init(true);
    for (int seed = 1; seed <= 20; ++seed) {
        std::srand(static_cast<unsigned>(seed));
        std::set<int> drawn;
        cChipType kind(CHIP_EMPTY, true);
        // The same object carries the blocked flag in and the drawn colour out, and CHIP_EMPTY
        // ends the round. The enumerator is reused for all 20 seeds, so FirstColor has to begin a
        // full new round each time.
        for (e.FirstColor(kind); kind.m_color != CHIP_EMPTY; e.NextColor(kind)) {
            EXPECT_TRUE(drawn.insert(kind.m_color).second) << "drawn twice: " << kind.m_color;
            EXPECT_EQ(kind.m_blocked, 1) << "the blocked flag stays";
        }
        EXPECT_EQ(drawn.size(), 8u);
    }
}

TEST_F(ColourDrawTest, RefillsMakeNoLineAndAtMostOneSteelOrBlockedChip)
{
    // Level 48: steel 0.04, blocked 0.10.
    PlayTimed(48);
    const TimedLevelDesc* level = Singletone<Levels>::instance()->FindTimedById(48);
    ASSERT_NE(level, nullptr);
    ASSERT_GT(level->steel, 0.f);
    ASSERT_GT(level->blocked, 0.f);
    int steel = 0, blocked = 0, none = 0, lines = 0, keptSpecial = 0;
    for (int seed = 1; seed <= 300; ++seed) {
        std::srand(static_cast<unsigned>(seed));
        cChipMixerAlg alg;
        alg.Init(8, 8);
        alg.m_refill = true;
        // Every third run keeps the lower half, which may hold a steel chip.
        const bool half = seed % 3 == 0;
        // The pattern holds no line itself: neighbours in a row differ by 1 modulo 6, and rows 4
        // to 7 start at 4, 0, 3 and 5. A line found afterwards therefore involves a refilled cell.
        if (half)
            for (int y = 4; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    alg.Cell(x, y).m_color = static_cast<eChipColor>((x + 2 * y + (y / 2)) % 6);
        // Half the kept boards get a steel chip, that is each sixth seed: 50 of the 300 runs.
        if (half && seed % 2 == 0)
            alg.Cell(3, 6).m_color = CHIP_STEEL;
        const bool hadSpecial = half && seed % 2 == 0;
        alg.Run();
        int specials = 0;
        for (const sChip& cell : alg.m_cells) {
            EXPECT_NE(cell.m_color, CHIP_EMPTY);
            // A chip that is both steel and blocked counts once.
            specials += cell.m_color == CHIP_STEEL || cell.m_blocked != 0 ? 1 : 0;
        }
        lines += HasLine(alg) ? 1 : 0;
        // These runs are judged by their own count: the kept steel chip must remain the single
        // special one. They stay out of the tallies below, which cover the other 250 runs.
        if (hadSpecial) {
            keptSpecial += specials == 1 ? 1 : 0;
            continue;
        }
        EXPECT_LE(specials, 1) << seed;
        bool s = false, b = false;
        for (const sChip& cell : alg.m_cells) {
            s = s || cell.m_color == CHIP_STEEL;
            b = b || cell.m_blocked != 0;
        }
        steel += s ? 1 : 0;
        blocked += b ? 1 : 0;
        none += specials == 0 ? 1 : 0;
    }
    // Counted before the branch above, so this covers all 300 runs, kept steel included.
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(keptSpecial, 50) << "no second special beside one on the field";
    EXPECT_GT(steel, 0);
    EXPECT_GT(blocked, steel) << "blocked chips are the likelier";
    // An entirely empty field goes without in about one run of ten.
    EXPECT_GT(none, 0);
    EXPECT_LT(none, 80);
}

TEST_F(ColourDrawTest, ShufflingDealsEveryPooledChipIntoExactlyOneCell)
{
    // Level 1 lists no white; the white chips on the field are dealt too.
    PlayTimed(1);
    for (int seed = 1; seed <= 40; ++seed) {
        std::srand(static_cast<unsigned>(seed));
        cChipMixerAlg alg;
        alg.Init(8, 8);
        // The pool gets 7 steel chips (i = 8, 17, ... 62) and 57 coloured ones. The source column
        // and row serve as an identity, since column + 8 * row gives back i; a chip dealt twice
        // would fail the insertion below.
        for (int i = 0; i < 64; ++i) {
            sChip chip;
            chip.m_color = static_cast<eChipColor>(i % 9 == 8 ? CHIP_STEEL : i % 7);
            chip.m_sourceColumn = i % 8;
            chip.m_sourceRow = i / 8;
            alg.AddToPool(chip);
        }
        ASSERT_EQ(alg.m_pooledCount, 64);
        alg.Run();
        std::set<int> sources;
        for (const sChip& cell : alg.m_cells) {
            ASSERT_NE(cell.m_color, CHIP_EMPTY) << seed;
            EXPECT_TRUE(sources.insert(cell.m_sourceColumn + 8 * cell.m_sourceRow).second) << seed;
        }
        EXPECT_EQ(sources.size(), 64u);
        EXPECT_EQ(alg.m_pooledCount, 0);
        EXPECT_FALSE(HasLine(alg)) << seed;
    }
}

TEST_F(ColourDrawTest, AnUnfillableLayoutIsTried102TimesOncePerRefill)
{
    // Red and green are the only kinds that can be drawn: with steel and blocked at 0, no special
    // chip can settle the hole without a line.
    UseLevels("<levels><level id=\"1\"><probability red=\"1\" green=\"1\" blue=\"0\" orange=\"0\" yellow=\"0\" "
              "purple=\"0\" white=\"0\"/><bad_probability steel=\"0\" blocked=\"0\"/></level></levels>");
    PlayTimed(1);
    // The hole between two reds and two greens takes neither.
    const std::vector<std::string> rows = {"RR.GGRRG", "RRGGRRGG", "GGRRGGRR", "GGRRGGRR",
                                           "RRGGRRGG", "RRGGRRGG", "GGRRGGRR", "GGRRGGRR"};
    cChipMixerAlg alg;
    alg.Init(8, 8);
    alg.m_refill = true;
    // The hole is at column 2 of row 0, with RR to its left and GG to its right, so either colour
    // completes three in a row.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (rows[y][x] != '.')
                alg.Cell(x, y).m_color = rows[y][x] == 'R' ? CHIP_RED : CHIP_GREEN;
    alg.Run();
    EXPECT_EQ(alg.m_attempts, 102);
    EXPECT_NE(alg.Cell(2, 0).m_color, CHIP_EMPTY) << "the last attempt stands, line and all";

    // On the field: one refill while the chip falls in, however many frames.
    ASSERT_TRUE(Layout(rows));
    // Taken after the layout, so that the frames below are measured from here. The count must rise
    // by one in the first frame and then stand still: a refill that ended with a line is not tried
    // again while its chip is falling.
    const int refills = Field().m_refills;
    for (int frame = 0; frame < 10; ++frame) {
        Frames(1, 1.f / 60.f);
        EXPECT_EQ(Field().m_refills, refills + 1) << frame;
    }
    EXPECT_EQ(Field().m_lastRefillAttempts, 102);
    ASSERT_NE(Field().GetCell(2, 0)->m_chip, nullptr);
}

}  // namespace
