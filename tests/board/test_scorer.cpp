// The scorer: nested computations scored once, the points of a match and
// of chips a bonus destroyed with every factor, the size of the text, the
// special feats in their order of precedence with their extra points, the
// multiplied score's text, silent puzzle levels and texts kept on the
// screen.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "converter.h"
#include "game_effect.h"
#include "game_text.h"
#include "match3_level.h"
#include "object_property.h"
#include "platform_manager.h"
#include "scene_resource.h"
#include "scorer.h"
#include "support_move.h"
#include "text_manager.h"
#include "text_render.h"
#include "xml_parameters.h"
#include "xml_text.h"

namespace {

// The expected values are built from the tuning parameters, not written as numbers, so the tests
// still hold when the game's tuning changes.
int Param(const std::string& key) { return Singletone<XmlParameters>::instance()->GetInt(key); }

// Each test drives the field's own scorer through Begin, Count and End calls, then checks two
// results: the change in the level's score and the text effect it left among the live effects.
class ScorerTest : public MoveLoopTest {
protected:
    // Timed mode is set because a puzzle level shows no score text and adds no feat points. The
    // combo length multiplies a match's points, so 1 makes it neutral.
    void SetUp() override
    {
        MoveLoopTest::SetUp();
        profile->GetLevel().m_mode = Match3Level::MODE_TIMED;
        Field().m_comboLength = 1;
    }
    Scorer& S() { return Field().GetScorer(); }

    // The case tables fill this by position, so the order of the fields matters: {3, 0, 2, 3, 8}
    // is three chips, no bonus, two crystals, three cells and swap id 8. Fields left out keep
    // their defaults, and {} is a plain match of three.
    struct sScoring {
        int chips = 3;
        int bonuses = 0;
        int crystals = 0;
        int cells = 3;       // 0: not a match-three
        int doubleId = 0;
        int offset = 0;      // text size offset
        int multiplier = 0;  // a score-multiplier bonus's factor (0: none)
    };
    // One computation; answers the points it added to the level.
    int Score(const sScoring& s, const cVector3d& at = cVector3d(0.f, 0.f, 0.f))
    {
        // The score is taken before and after, so the answer includes the feat extras and
        // multipliers that EndCompute applies, whatever the level had scored earlier.
        const int before = profile->GetLevel().m_score;
        S().BeginCompute();
        S().m_matchCellCount = s.cells;
        S().SetDoubleMatch3(s.doubleId);
        for (int i = 0; i < s.chips; ++i)
            S().CountChip();
        for (int i = 0; i < s.bonuses; ++i)
            S().CountBonus();
        for (int i = 0; i < s.crystals; ++i)
            S().CountCrystal();
        S().m_textSizeOffset = s.offset;
        if (s.multiplier != 0)
            S().SetMultiplier(s.multiplier);
        S().EndCompute(at);
        // Past the quick-match window for the next one.
        profile->GetLevel().m_elapsedTime += 3.f;
        return profile->GetLevel().m_score - before;
    }
    // The newest score text shown, or null.
    cGameEffectAnimation* LastText()
    {
        // The walk goes through the whole list and keeps the last hit, which relies on newer
        // effects standing later in it. The filter "text_effect" covers the score_size,
        // little_bonus and score_multiplier scenes and skips other animations.
        cGameEffectAnimation* last = nullptr;
        for (cGameEffect* e : Field().GetLiveEffects().Items())
            if (cGameEffectAnimation* a = dynamic_cast<cGameEffectAnimation*>(e))
                if (a->GetScene() && a->GetScene()->GetName().find("text_effect") != std::string::npos)
                    last = a;
        return last;
    }
    // A missing text gives an empty name, so a comparison fails with a message instead of crashing
    // on null.
    std::string SceneOf(cGameEffectAnimation* a) { return a != nullptr ? a->GetScene()->GetName() : ""; }
    // What a text object shows.
    std::string TextOf(cGameObject* o)
    {
        // Both a missing object and one drawn by something other than a text render end in the
        // marker string, which no expected text equals.
        const cTextRender* render = o != nullptr ? dynamic_cast<const cTextRender*>(o->GetRender()) : nullptr;
        return render != nullptr ? converter::to_utf8(render->GetText()) : "<no text object>";
    }
    void ClearTexts()
    {
        // Cases that look at LastText call this at their end, so that a text from one case cannot
        // be taken for the next one's. The zero-length frame runs the board once without moving
        // time on.
        Field().Reset();
        Field().m_comboLength = 1;  // the reset dropped it
        Frames(1, 0.f);
    }
};

// The outer computation holds the cell count while four nested ones count a chip each. Closing a
// nested one must leave the score alone, and its chip must still reach the outer total.
TEST_F(ScorerTest, OnlyTheOutermostComputationScores)
{
    const int before = profile->GetLevel().m_score;
    S().BeginCompute();
    S().m_matchCellCount = 4;
    for (int chip = 0; chip < 4; ++chip) {
        S().BeginCompute();
        S().CountChip();
        S().EndCompute(cVector3d());
        EXPECT_EQ(profile->GetLevel().m_score, before);
    }
    // Four nested Begin and End pairs have cancelled out, so just the outer Begin is still open.
    EXPECT_EQ(S().GetDepth(), 1);
    S().EndCompute(cVector3d());
    EXPECT_EQ(S().GetDepth(), 0);
    // The worked example: four cells, no bonus, combo 1: forMatch3 x 2.
    EXPECT_EQ(profile->GetLevel().m_score - before, Param("match3/score/forMatch3") * 2);
    EXPECT_EQ(SceneOf(LastText()), "score_size1_text_effect");
    EXPECT_EQ(TextOf(LastText()->children().FindChildRec("text")), std::to_string(Param("match3/score/forMatch3") * 2));
}

// The cases pin down one formula: a match gives (cells - 2) x forMatch3, fired bonuses join it
// before the combo factor, and crystals are added after it. The frenzy, crystal multiplier and
// double score then scale the result. With no match, each chip gives forBonusKillChip and the
// combo is ignored.
TEST_F(ScorerTest, ThePointsOfAComputationWithEveryFactor)
{
    const int m3 = Param("match3/score/forMatch3"), bonus = Param("match3/score/forBonus");
    const int kill = Param("match3/score/forBonusKillChip"), crystal = Param("match3/score/forCrystal");
    const float frenzy = Singletone<XmlParameters>::instance()->GetFloat("match3/score/frenzyMultiplier");
    // A parameter of zero would let several cases pass whatever the scorer did with it.
    ASSERT_GT(m3 * bonus * kill * crystal, 0);
    // The matches have 3, 4 or 6 cells on purpose: five or seven would earn a feat, whose extra
    // points would spoil the exact sums.
    struct Case {
        const char* what;
        sScoring s;
        int combo;
        bool frenzy;
        int crystalMultiplier;
        const char* doubleScore;
        int points;
    } cases[] = {
        {"three chips", {3, 0, 0, 3}, 1, false, 1, "", m3},
        {"four chips", {4, 0, 0, 4}, 1, false, 1, "", 2 * m3},
        {"six chips", {6, 0, 0, 6}, 1, false, 1, "", 4 * m3},
        {"a combo of 3", {3, 0, 0, 3}, 3, false, 1, "", 3 * m3},
        {"a bonus in a combo of 2", {3, 1, 0, 3}, 2, false, 1, "", (m3 + bonus) * 2},
        {"a crystal, not times the combo", {3, 0, 1, 3}, 2, false, 1, "", crystal + 2 * m3},
        {"chips a bonus killed: no combo", {2, 1, 0, 0}, 4, false, 1, "", 2 * kill + bonus},
        {"the frenzy", {4, 0, 0, 4}, 1, true, 1, "", static_cast<int>(frenzy * 2 * m3)},
        {"a crystal multiplier of 3", {3, 0, 0, 3}, 1, false, 3, "", 3 * m3},
        {"double score", {3, 0, 0, 3}, 1, false, 2, "true", 4 * m3},
        {"double score by 1", {3, 0, 0, 3}, 1, false, 1, "1", 2 * m3},
        {"\"yes\" is no double score", {3, 0, 0, 3}, 1, false, 1, "yes", m3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Dropping the history keeps matches of earlier cases from completing a streak here and
        // adding its extra.
        S().ResetAll();
        Field().m_comboLength = c.combo;
        others.frenzy = c.frenzy;
        others.multiplier = c.crystalMultiplier;
        profile->SetVariable("global.doDoubleScore", c.doubleScore);
        EXPECT_EQ(Score(c.s), c.points);
    }
}

TEST_F(ScorerTest, TheTextGrowsWithThePoints)
{
    // Chips a bonus killed score forBonusKillChip each, fired bonuses
    // forBonus: the points come in steps of their greatest common divisor,
    // so each size is tried just below and just above its threshold.
    const int kill = Param("match3/score/forBonusKillChip"), bonus = Param("match3/score/forBonus");
    ASSERT_GT(kill, 0);
    ASSERT_GT(bonus, 0);
    // Sums of the two values are multiples of this step, so a threshold itself may be out of
    // reach.
    const int step = std::gcd(kill, bonus);
    // The largest multiple of the step under t, and below it the smallest one at or over t. With a
    // step of 100, t = 1050 gives 1049 / 100 * 100 = 1000 and 1149 / 100 * 100 = 1100. If t is a
    // multiple itself, the second gives t, so a threshold belongs to the larger size.
    auto below = [step](int t) { return (t - 1) / step * step; };
    auto above = [step](int t) { return (t + step - 1) / step * step; };
    // The offset shifts the size found from the points, and the result is held within 1 to 7: size
    // 4 with -2 gives 2, size 1 with -2 stays 1, and size 7 with +1 stays 7.
    struct Case {
        int points, offset, size;
    } cases[] = {{below(1050), 0, 1}, {above(1050), 0, 2},  {below(2050), 0, 2},  {above(2050), 0, 3},
                 {above(5050), 0, 5}, {below(12050), 0, 6}, {above(12050), 0, 7}, {40000, 0, 7},
                 {above(3050), -2, 2}, {below(3050), -2, 1}, {step, -2, 1},       {above(1050), 3, 5},
                 {above(12050), 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, offset " << c.offset);
        S().ResetAll();
        sScoring s;
        // Zero cells makes this no match, so neither the combo nor the five-cell feats touch the
        // sum.
        s.cells = 0;
        // Finds the fewest bonuses that leave a rest divisible by the chip value. With kill 20,
        // bonus 50 and 1050 points, 1050 % 20 is 10 but 1000 % 20 is 0, so one bonus and 50 chips
        // do. Remainders repeat after kill steps, hence the bound.
        for (s.bonuses = 0; s.bonuses < kill && (c.points - s.bonuses * bonus) % kill != 0; ++s.bonuses) {
        }
        s.chips = (c.points - s.bonuses * bonus) / kill;
        // A small target can need more bonus points than it has: 10 points with kill 20 and bonus
        // 50 would give (10 - 50) / 20 = -2 chips. The test stops there, as such a case cannot be
        // scored.
        ASSERT_GE(s.chips, 0);
        s.offset = c.offset;
        EXPECT_EQ(Score(s), c.points);
        EXPECT_EQ(SceneOf(LastText()), "score_size" + std::to_string(c.size) + "_text_effect");
        EXPECT_EQ(S().m_textSizeOffset, 0) << "the offset serves one text";
        ClearTexts();
    }
}

TEST_F(ScorerTest, PointsPastTheIntRangeStopAtItsTopInTheLargestText)
{
    // Tuning far above the game's own: the points stop at the largest int,
    // which reaches the last size threshold.
    auto* perChipParam = dynamic_cast<XmlValueParameter<int>*>(
        Singletone<XmlParameters>::instance()->Find("match3/score/forBonusKillChip"));
    ASSERT_NE(perChipParam, nullptr);
    const int kill = perChipParam->value();
    // This changes the shared parameter in place, so the value saved in kill has to be loaded back
    // at the end. The loop uses EXPECT checks, which carry on after a failure and so still reach
    // that line.
    const auto tune = [perChipParam](int perChip) {
        std::unique_ptr<cXmlFile> xml = XmlFromText("<p value=\"" + std::to_string(perChip) + "\"/>");
        perChipParam->Load(xml->root());
    };
    const int top = 2147483647;
    // Floats just under 2^31 lie 128 apart, so 2147483600 rounds up to 2147483648, one more than
    // an int holds. The other three cases each come to 3000000000, by the chip count, the crystal
    // multiplier and the double score.
    struct Case {
        const char* what;
        int perChip, chips, crystalMultiplier;
        const char* doubleScore;
    } cases[] = {
        {"a sum that is 2^31 as a float", 2147483600, 1, 1, ""},
        {"chips past the range", 1500000000, 2, 1, ""},
        {"a crystal multiplier past it", 1000000000, 1, 3, ""},
        {"double score past it", 1500000000, 1, 1, "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tune(c.perChip);
        S().ResetAll();
        // The case adds the largest int, so a score already above 0 would overflow, and the
        // difference Score answers would not be the top.
        profile->GetLevel().m_score = 0;
        profile->GetStat().OnLevelStart();
        others.multiplier = c.crystalMultiplier;
        profile->SetVariable("global.doDoubleScore", c.doubleScore);
        sScoring s;
        s.cells = 0;
        s.chips = c.chips;
        EXPECT_EQ(Score(s), top);
        EXPECT_EQ(SceneOf(LastText()), "score_size7_text_effect");
        EXPECT_EQ(TextOf(LastText()->children().FindChildRec("text")), std::to_string(top));
        profile->GetLevel().m_score = 0;  // before the board's score panel sees it
        ClearTexts();
    }
    tune(kill);
}

// The matches in before build up the history and the last one is measured. Cases that qualify for
// two feats at once show which one wins, since one text and one extra are expected.
TEST_F(ScorerTest, SpecialFeatsAddTheirPointsInTheirOrder)
{
    // A null special means that the last match must show a plain score text.
    struct Case {
        const char* what;
        std::vector<sScoring> before;  // scored first
        sScoring last;
        bool quick;  // all at one moment of level time
        const char* special;
    } cases[] = {
        {"five matches within two seconds", {{}, {}, {}, {}}, {3, 0, 0, 3}, true, "enjoy_five_match3_two_seconds"},
        {"four are not", {{}, {}, {}}, {3, 0, 0, 3}, true, nullptr},
        {"the fifth quick one beats five cells", {{}, {}, {}, {}}, {5, 0, 0, 5}, true,
         "enjoy_five_match3_two_seconds"},
        {"three matches with bonuses", {{3, 1, 0, 3}, {3, 1, 0, 3}}, {3, 1, 0, 3}, false, "enjoy_three_bonuses"},
        {"a match without breaks the streak", {{3, 1, 0, 3}, {3, 0, 0, 3}}, {3, 1, 0, 3}, false, nullptr},
        {"three matches with crystals", {{3, 0, 1, 3}, {3, 0, 1, 3}}, {3, 0, 1, 3}, false,
         "enjoy_three_match_crystals"},
        {"five cells", {}, {5, 0, 0, 5}, false, "enjoy_five_chips"},
        {"seven cells", {}, {7, 0, 0, 7}, false, "enjoy_seven_chips"},
        {"six cells are nothing", {}, {6, 0, 0, 6}, false, nullptr},
        {"five cells beat three crystals", {}, {5, 0, 3, 5}, false, "enjoy_five_chips"},
        {"three crystals", {}, {3, 0, 3, 3}, false, "enjoy_three_crystals"},
        {"two crystals", {}, {3, 0, 2, 3}, false, "enjoy_two_crystals"},
        {"the second match of a swap", {{3, 0, 0, 3, 7}}, {3, 0, 0, 3, 7}, false, "enjoy_double_match3"},
        {"a double match beats two crystals", {{3, 0, 0, 3, 8}}, {3, 0, 2, 3, 8}, false, "enjoy_double_match3"},
        {"ids of two swaps are no double", {{3, 0, 0, 3, 9}}, {3, 0, 0, 3, 10}, false, nullptr},
        {"two crystals a bonus collected", {}, {2, 1, 2, 0}, false, "enjoy_two_crystals"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S().ResetAll();
        for (const sScoring& s : c.before) {
            Score(s);
            // Score moves the level time on by 3 seconds, past the two-second window. Taking them
            // back puts the matches at one moment: four before and the last make five quick ones,
            // while three before make four.
            if (c.quick)
                profile->GetLevel().m_elapsedTime -= 3.f;
        }
        const int points = Score(c.last);
        cGameEffectAnimation* text = LastText();
        ASSERT_NE(text, nullptr);
        const std::string shown = TextOf(text->children().FindChildRec("text"));
        if (c.special == nullptr) {
            EXPECT_NE(SceneOf(text), "little_bonus_text_effect");
            EXPECT_EQ(shown, std::to_string(points));
        } else {
            // The feat's name serves twice: under "enjoy/" it is the key of its extra points, and
            // alone it is the id of its line of text.
            const int extra = Param(std::string("enjoy/") + c.special);
            ASSERT_GT(extra, 0);
            EXPECT_EQ(SceneOf(text), "little_bonus_text_effect");
            const std::string line = converter::to_utf8(Singletone<cTextManager>::instance()->get_text(c.special));
            ASSERT_FALSE(line.empty());
            // The number under the line is the whole sum, the match's points and the extra
            // together.
            EXPECT_EQ(shown, line + "\n+" + std::to_string(points));
            EXPECT_GT(points, extra) << "the extra joins the points";
        }
        ClearTexts();
    }
}

TEST_F(ScorerTest, AMultipliedScoreShowsItsSumAtTheBonusAndNoFeat)
{
    const cVector3d bonus(120.f, -40.f, 0.f);
    const int before = profile->GetLevel().m_score;
    S().BeginCompute();
    // The position set here differs from the one given to EndCompute, so the checks at the end
    // show which of the two the text uses.
    S().SetPosition(bonus);
    S().SetMultiplier(3);
    // Five cells would normally earn enjoy_five_chips. They give (5 - 2) x forMatch3, times 3
    // makes 9 x forMatch3, and an added extra would show as a larger total.
    S().m_matchCellCount = 5;
    for (int i = 0; i < 5; ++i)
        S().CountChip();
    S().EndCompute(cVector3d(-100.f, 100.f, 0.f));
    const int total = profile->GetLevel().m_score - before;
    EXPECT_EQ(total, 3 * 3 * Param("match3/score/forMatch3")) << "times 3, no extra for five cells";
    cGameEffectAnimation* text = LastText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SceneOf(text), "score_multiplier_text_effect");
    // The text spells out the calculation: the sum before the factor, the factor, then "=" and the
    // product.
    EXPECT_EQ(TextOf(text->children().FindChildRec("text1")), std::to_string(total / 3));
    EXPECT_EQ(TextOf(text->children().FindChildRec("text3")), "3");
    EXPECT_EQ(TextOf(text->children().FindChildRec("text4")), "=" + std::to_string(total));
    const cVector3d at = text->geometry().GetLocalMatrix().GetTranslation();
    EXPECT_FLOAT_EQ(at.x, bonus.x);
    EXPECT_FLOAT_EQ(at.y, bonus.y);
    EXPECT_FLOAT_EQ(at.z, -520.f);
}

TEST_F(ScorerTest, APuzzleScoresSilentlyAndKeepsItsFeatsForLater)
{
    profile->GetLevel().m_mode = Match3Level::MODE_PUZZLE;
    const int before = profile->GetLevel().m_score;
    Score({3, 0, 0, 3, 5});
    // This match has five cells and repeats the swap id of the one before, so it would earn a feat
    // in a timed level. Here it gives just its 3 x forMatch3, and both matches together 4 x.
    const int points = Score({5, 0, 0, 5, 5});
    EXPECT_EQ(points, 3 * Param("match3/score/forMatch3")) << "no extra in a puzzle";
    EXPECT_EQ(profile->GetLevel().m_score - before, 4 * Param("match3/score/forMatch3"));
    EXPECT_EQ(LastText(), nullptr);
    // The double-match entries were not used up: another match of the same
    // swap id shows the double.
    profile->GetLevel().m_mode = Match3Level::MODE_TIMED;
    Score({3, 0, 0, 3, 5});
    EXPECT_EQ(SceneOf(LastText()), "little_bonus_text_effect");
}

// The text's box must keep 20 units clear of either side. With h = 384 and a half width of 60, a
// text asked for at x = -374 would begin at -434; it moves to -304, where its left edge is at
// -364.
TEST_F(ScorerTest, ATextNearAnEdgeIsMovedInside)
{
    // The sideways limit is half the video's height, not its width, with 0 in the middle.
    const float h = static_cast<float>(Singletone<PlatformManager>::instance()->GetVideoSize().height / 2);
    struct Case {
        float x;
        int side;  // -1 moved right, 1 moved left, 0 stays
    } cases[] = {{0.f, 0}, {-h + 10.f, -1}, {h - 10.f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        S().ResetAll();
        // Four cells earn no feat, so the plain score scene appears, whose label is a direct child
        // named "text".
        Score({4, 0, 0, 4}, cVector3d(c.x, 50.f, 0.f));
        cGameEffectAnimation* text = LastText();
        ASSERT_NE(text, nullptr);
        cGameObject* label = text->children().FindChild("text");
        ASSERT_NE(label, nullptr);
        cTextRender* render = dynamic_cast<cTextRender*>(label->GetRender());
        ASSERT_NE(render, nullptr);
        // Half the width of the laid-out text. The text is centred on its position, so its edges
        // lie at x - w and x + w.
        const float w = (render->bboxParsedText().max.x - render->bboxParsedText().min.x) * 0.5f;
        ASSERT_GT(w, 0.f);
        const cVector3d at = text->geometry().GetLocalMatrix().GetTranslation();
        EXPECT_FLOAT_EQ(at.y, 50.f);
        EXPECT_FLOAT_EQ(at.z, -810.f);
        if (c.side == 0)
            EXPECT_FLOAT_EQ(at.x, c.x);
        else if (c.side < 0)
            EXPECT_FLOAT_EQ(at.x - w, -h + 20.f) << "its left edge 20 inside";
        else
            EXPECT_FLOAT_EQ(at.x + w, h - 20.f) << "its right edge 20 inside";
        ClearTexts();
    }
}

}  // namespace
