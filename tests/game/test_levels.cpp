// The level list: reading "levels" and "medals", the medal of a score, the
// expert difficulty and the auto-balance, the crystal table, and the
// game's own level and tuning data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levels.h"
#include "profile.h"
#include "resource_manager.h"
#include "scratch_dir.h"
#include "stderr_capture.h"
#include "support_game.h"
#include "xml_parameters.h"

namespace {

using Scores = std::vector<int32_t>;

class LevelsTest : public GameCoreTest {
protected:
    // SetUp has deleted the singletons, so the first call in a case makes a new list, which tries
    // to read its resources at that moment. Anything it should find must be in place before.
    Levels* List() { return Singletone<Levels>::instance(); }
    void LoadLevels(const std::string& xml)
    {
        // The document lives only until this function returns, while the cases read the list
        // afterwards.
        std::unique_ptr<cXmlFile> file = ParseXml(xml);
        List()->LoadLevels(file->root());
    }
    void LoadMedals(const std::string& xml)
    {
        std::unique_ptr<cXmlFile> file = ParseXml(xml);
        List()->LoadMedals(file->root());
    }
};

TEST_F(LevelsTest, EachChildOfTheRootIsALevelWithItsDefaults)
{
    StderrCapture log;
    // The elements are picked to disagree with each other: medals out of order, a probability with
    // an unknown name, an element not called "level", a missing id, a negative one, one past the
    // initial table, one too large and one used twice.
    LoadLevels(
        "<levels medalMult=\"1.5\">"
        "<level id=\"1\" file=\"one.m3_lvl\" sandLeakFactor=\"0.5\">"
        "  <medal value=\"300\"/><medal value=\"100\"/><medal value=\"200\"/><star value=\"900\"/>"
        "  <probability red=\"2.0\" blue=\"0.5\" unknown=\"9.0\"/><bad_probability steel=\"0.1\"/><other/>"
        "</level>"
        "<anything id=\"3\"/>"
        "<level><medal value=\"7\"/></level>"
        "<level id=\"-4\"><medal value=\"1\"/></level>"
        "<level id=\"1500\"><medal value=\"5\"/></level>"
        "<level id=\"70000\"/>"
        "<level id=\"3\"><medal value=\"33\"/></level>"
        "</levels>");
    Levels* list = List();
    EXPECT_FLOAT_EQ(1.5f, list->GetMedalMultiplier());
    EXPECT_FLOAT_EQ(1.f, list->GetStarMultiplier());  // missing: 1.0
    // The list is indexed by id and has 1000 entries when nothing is loaded. Id 1500 makes it grow
    // to 3002, which is (1500 + 1) x 2; the refused 70000 must not make it grow further.
    EXPECT_EQ(3002u, list->GetLoaded().size());

    const TimedLevelDesc* one = list->FindTimedById(1);
    ASSERT_NE(nullptr, one);
    // Medals are sorted on loading, since the file gives 300, 100, 200; the star is kept apart
    // from them.
    EXPECT_EQ((Scores{100, 200, 300}), one->medals);
    EXPECT_EQ(900, one->star);
    EXPECT_EQ("one.m3_lvl", one->file);
    EXPECT_FLOAT_EQ(0.5f, one->sandLeakFactor);
    // One entry for each of seven colours, with red first and blue third. Colours not named get
    // 1.0 and the unknown name is dropped; steel has its own field, filled from bad_probability.
    EXPECT_EQ((std::vector<float>{2.f, 1.f, 0.5f, 1.f, 1.f, 1.f, 1.f}), one->probabilities);
    EXPECT_FLOAT_EQ(0.1f, one->steel);
    EXPECT_FLOAT_EQ(0.f, one->blocked);
    EXPECT_FALSE(one->chest);

    const TimedLevelDesc* zero = list->FindTimedById(0);  // no id: 0
    ASSERT_NE(nullptr, zero);
    EXPECT_EQ((Scores{7}), zero->medals);
    EXPECT_EQ((std::vector<float>(7, 1.f)), zero->probabilities);
    EXPECT_FLOAT_EQ(1.f, zero->sandLeakFactor);
    EXPECT_EQ(0, zero->star);

    const TimedLevelDesc* three = list->FindTimedById(3);  // the later element replaced the first
    ASSERT_NE(nullptr, three);
    EXPECT_EQ((Scores{33}), three->medals);
    EXPECT_TRUE(three->chest);

    EXPECT_NE(nullptr, list->FindTimedById(1500));
    // In turn: a negative id, two unused entries inside the table, the first index past its end,
    // and the refused id. Each must give null rather than an empty description.
    for (int id : {-4, 2, 999, 3002, 70000})
        EXPECT_EQ(nullptr, list->FindTimedById(id)) << id;
    EXPECT_NE(std::string::npos, log.Text().find("level id 70000 is above 65535"));
}

TEST_F(LevelsTest, MultipliersThatAreNoPositiveNumberCountAsOne)
{
    // Zero, a negative number and no number at all take the same way out: 1.0 and a message naming
    // the attribute. The valid starMult beside it must still be read.
    for (const char* text : {"0", "-2.0", "abc"}) {
        StderrCapture log;
        LoadLevels(std::string("<levels medalMult=\"") + text + "\" starMult=\"2.5\"/>");
        EXPECT_FLOAT_EQ(1.f, List()->GetMedalMultiplier()) << text;
        EXPECT_FLOAT_EQ(2.5f, List()->GetStarMultiplier());
        EXPECT_NE(std::string::npos, log.Text().find("medalMult")) << text;
    }
}

TEST_F(LevelsTest, WithoutItsResourcesTheListIsEmptyAndEveryScoreGetsMedalOne)
{
    Levels* list = List();  // reads "levels" and "medals": neither exists
    // The entries exist but are empty, which is why looking up id 1 gives null although index 1 is
    // within the table.
    EXPECT_EQ(1000u, list->GetLoaded().size());
    EXPECT_EQ(nullptr, list->FindTimedById(1));
    EXPECT_FLOAT_EQ(1.f, list->GetMedalMultiplier());
    for (int score : {-1, 0, 1000000})
        EXPECT_EQ(1, list->GetMedalId(score));
}

TEST_F(LevelsTest, TheMedalOfAScoreIsTheHighestReachedAndTheLowestBelowAll)
{
    // The table is keyed by score. The entry without a score lands at 0, and id 9 loses to id 1
    // because both ask for 500. A score of -5 lies below the whole table and gets the lowest
    // medal.
    LoadMedals("<medals><m id=\"1\" score=\"500\"/><m id=\"2\" score=\"1000\"/><m id=\"0\"/>"
               "<m id=\"9\" score=\"500\"/></medals>");
    EXPECT_EQ(3u, List()->GetMedalTable().size());  // of two with one score the first stays
    const int cases[][2] = {{-5, 0}, {0, 0}, {499, 0}, {500, 1}, {999, 1}, {1000, 2}, {5000, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], List()->GetMedalId(c[0])) << c[0];

    // Below a table without a score-0 entry: its lowest medal, not its highest.
    LoadMedals("<medals><m id=\"4\" score=\"100\"/><m id=\"5\" score=\"200\"/></medals>");
    EXPECT_EQ(4, List()->GetMedalId(50));

    // Expert: the score is taken back by the medal multiplier first.
    LoadMedals("<medals><m id=\"0\" score=\"0\"/><m id=\"1\" score=\"500\"/><m id=\"2\" score=\"1000\"/></medals>");
    LoadLevels("<levels medalMult=\"2.0\"/>");
    Profile p;
    // A difficulty level of "1" selects expert, the mode in which medalMult applies.
    p.SetVariable("global.difficultyLevel", "1");
    Profile::m_active = &p;
    List()->RecomputeDifficulty();
    // 1999 / 2.0 is 999.5, just short of the 1000 for medal 2; 2000 / 2.0 reaches it exactly.
    EXPECT_EQ(1, List()->GetMedalId(1999));
    EXPECT_EQ(2, List()->GetMedalId(2000));
}

TEST_F(LevelsTest, TheAutoBalanceRaisesTheMedalsOfAPlayerWhoMissesThem)
{
    const std::string level = "<levels><level id=\"5\"><medal value=\"100\"/><medal value=\"300\"/>"
                              "<medal value=\"200\"/><star value=\"400\"/></level></levels>";
    // The lower two medals rise by v, the highest medal and the star by top. In the first row 100
    // and 200 gain 100, while 300 and 400 gain 135. In the last row the lower two gain 50 and the
    // others 65, as trunc(1.37 x 50) = 68 is rounded down to a multiple of 5.
    struct Case {
        const char* why;
        const char* minBalance;
        const char* finalMult;
        int step;
        Scores medals;
        int star;
    } cases[] = {
        // v = 2 x 50 = 100; top = max(trunc(1.37 x 100) = 137 rounded down to 135, 100)
        {"a step of 2", "0.8", "1.37", 2, {200, 300, 435}, 535},
        {"top at least v", "0.8", "0.5", 2, {200, 300, 400}, 500},
        {"no step, min below 1", "0.8", "1.37", 0, {100, 200, 300}, 400},
        // w = (trunc(1.5 x 100) - 100) / 50 = 1; v = 50; g = 68 -> 65
        {"min above 1", "1.5", "1.37", 0, {150, 250, 365}, 465},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Parameters are added to those already there, so each row starts without the singletons
        // of the row before.
        SingletoneManager::process().DeleteAll();
        // The 999 for multiplierHigh is a decoy: this profile is not on expert, so only
        // multiplierLow may be used, and a mix-up would show in the medals.
        AddParams(std::string("<p><autoBalance minBalance=\"") + c.minBalance + "\"><multiplierLow stage1=\"50\"/>" +
                  "<multiplierHigh stage1=\"999\"/><finalMultiplier stage1=\"" + c.finalMult + "\"/></autoBalance></p>");
        LoadLevels(level);
        Profile p;
        // The step is stored per level id, here for the level 5 that is loaded above; it must be
        // set before the recompute reads it.
        p.SetAutoBalanceValue(5, c.step);
        Profile::m_active = &p;
        List()->RecomputeDifficulty();
        const TimedLevelDesc* desc = List()->FindTimedById(5);
        ASSERT_NE(nullptr, desc);
        EXPECT_EQ(c.medals, desc->medals);
        EXPECT_EQ(c.star, desc->star);
        // Recomputing writes to a separate working list. If it changed the loaded values, a second
        // recompute would raise medals that were raised already.
        EXPECT_EQ((Scores{100, 200, 300}), List()->GetLoaded()[5].medals);  // the loaded list stays
        // The profile ends with this turn of the loop, so the pointer to it is cleared first.
        Profile::m_active = nullptr;
    }
}

TEST_F(LevelsTest, ExpertScoresGrowWithTheModifierAndStagesWithoutAMultiplierStayUnbalanced)
{
    AddParams("<p><autoBalance minBalance=\"0.8\"><multiplierHigh stage1=\"100\" stage3=\"0\"/>"
              "<finalMultiplier stage1=\"1.5\"/></autoBalance></p>");
    // Ids 1, 9 and 17 are the first levels of stages 1, 2 and 3, as a stage has eight levels.
    const std::string levels = "<levels medalMult=\"1.2\" starMult=\"1.5\">"
                               "<level id=\"1\"><medal value=\"1000\"/><star value=\"2000\"/></level>"
                               "<level id=\"9\"><medal value=\"1000\"/></level>"
                               "<level id=\"17\"><medal value=\"1000\"/></level></levels>";
    struct Case {
        const char* modifier;
        int medal;
        int star;
    } cases[] = {{"0", 1200, 3000}, {"1", 1800, 4500}, {"2", 2700, 6750}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifier);
        LoadLevels(levels);
        Profile p;
        p.SetVariable("global.difficultyLevel", "1");
        p.SetVariable("global.difficultyModifier", c.modifier);
        Profile::m_active = &p;
        // The capture starts after loading, so the text holds only what the recompute says.
        StderrCapture log;
        List()->RecomputeDifficulty();
        const std::string text = log.Text();
        EXPECT_EQ((Scores{c.medal}), List()->FindTimedById(1)->medals);
        EXPECT_EQ(c.star, List()->FindTimedById(1)->star);
        // Stage 2 has no multiplier, stage 3 a multiplier of 0: not balanced,
        // said once for each.
        EXPECT_EQ((Scores{c.medal}), List()->FindTimedById(9)->medals);
        EXPECT_EQ((Scores{c.medal}), List()->FindTimedById(17)->medals);
        EXPECT_NE(std::string::npos, text.find("stage2 is missing or 0"));
        EXPECT_NE(std::string::npos, text.find("stage3 is missing or 0"));
        // A stage with a usable multiplier must not be complained about.
        EXPECT_EQ(std::string::npos, text.find("stage1 is missing"));
        Profile::m_active = nullptr;
    }
}

TEST_F(LevelsTest, TheCrystalTableEndsBeforeTheFirstMissingMultiplier)
{
    AddParams("<p><match3><crystalMultiplier l2=\"3\" l3=\"5\" l5=\"9\"/></match3></p>");
    XmlParametersCache* cache = Singletone<XmlParametersCache>::instance();
    // The missing l4 ends the table, so 4 gives 0 and so does 5, although l5 is present.
    // Multipliers below 2 and far past the end give 0 as well.
    const int cases[][2] = {{-1, 0}, {0, 0}, {1, 0}, {2, 3}, {3, 5}, {4, 0}, {5, 0}, {100, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], cache->GetCrystalCountByMultiplier(c[0])) << c[0];
}

#ifdef GAME_DATA_DIR
// The game's own "levels", "medals" and "game_params", read as the game
// reads them.
class ShippedLevelDataTest : public LevelsTest {
protected:
    void SetUp() override
    {
        // The order matters: the base deletes the singletons, so it must run before the resources
        // are loaded, and these must be there before a case first asks for the list.
        LevelsTest::SetUp();
        cResourceManager* resources = Singletone<cResourceManager>::instance();
        resources->SetResourceRoot(std::string(GAME_DATA_DIR) + "/..");
        // A failure here also keeps the body of the case from running, so it cannot go on with an
        // empty list.
        ASSERT_TRUE(resources->LoadFile("game"));
        Singletone<XmlParameters>::instance()->Load("game_params", "");
    }
};

TEST_F(ShippedLevelDataTest, EveryLevelHasAscendingMedalsAStarAndTuningForItsStage)
{
    Levels* list = List();
    XmlParameters* params = Singletone<XmlParameters>::instance();
    EXPECT_FLOAT_EQ(0.8f, params->GetFloat("autoBalance/minBalance"));
    int levels = 0;
    for (const TimedLevelDesc& level : list->GetLoaded()) {
        // Unused ids are still entries of the list and have no medals to check.
        if (level.id == TimedLevelDesc::kEmptyId)
            continue;
        ++levels;
        SCOPED_TRACE(level.id);
        EXPECT_GE(level.id, 1);
        // This has to stop the case on failure, because the next lines index the three medals.
        ASSERT_EQ(3u, level.medals.size());
        EXPECT_LT(level.medals[0], level.medals[1]);
        EXPECT_LT(level.medals[1], level.medals[2]);
        EXPECT_GT(level.star, level.medals[2]);
        // Levels 1 to 8 give stage 1 and level 9 gives stage 2; without the - 1, level 8 would
        // already fall into stage 2.
        const std::string stage = std::to_string((level.id - 1) / 8 + 1);
        EXPECT_GT(params->GetInt("autoBalance/multiplierLow/stage" + stage), 0);
        EXPECT_GT(params->GetInt("autoBalance/multiplierHigh/stage" + stage), 0);
        EXPECT_GT(params->GetFloat("autoBalance/finalMultiplier/stage" + stage), 0.f);
    }
    // With no levels the loop above would check nothing and pass.
    EXPECT_GT(levels, 0);
    EXPECT_NE(nullptr, list->FindTimedById(1));

    // Every score has a medal picture: the table starts at score 0.
    ASSERT_FALSE(list->GetMedalTable().empty());
    // The table is ordered by score, so its first key is the lowest one.
    EXPECT_EQ(0, list->GetMedalTable().begin()->first);

    // A new player's medals are the file's.
    Profile p;
    // The fresh profile has no expert setting and no balance steps, and minBalance is below 1, so
    // the recompute must leave each medal as loaded.
    Profile::m_active = &p;
    list->RecomputeDifficulty();
    for (std::size_t id = 0; id < list->GetLoaded().size(); ++id)
        EXPECT_EQ(list->GetLoaded()[id].medals, list->GetWorking()[id].medals) << id;
    Profile::m_active = nullptr;
}

TEST_F(ShippedLevelDataTest, EveryTrophyHasThreeRisingThresholds)
{
    XmlParameters* params = Singletone<XmlParameters>::instance();
    EXPECT_GT(params->GetInt("trophy/crystals_per_time/time"), 0);
    for (const char* trophy : Profile::kTrophies) {
        SCOPED_TRACE(trophy);
        const std::string key = std::string("trophy/") + trophy + "/level_";
        // Neighbouring thresholds may be equal but must not fall; only the first has to be above
        // 0, which puts the other two above 0 as well.
        const int one = params->GetInt(key + "1");
        EXPECT_GT(one, 0);
        EXPECT_LE(one, params->GetInt(key + "2"));
        EXPECT_LE(params->GetInt(key + "2"), params->GetInt(key + "3"));
    }
    EXPECT_EQ(2, Singletone<XmlParametersCache>::instance()->GetCrystalCountByMultiplier(2));
}
#endif

}  // namespace
