// The developer command line: which option wins, what each does to the
// active profile, and when the loading screen is left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "game.h"
#include "game_main.h"
#include "match3_level.h"
#include "profile.h"
#include "scratch_dir.h"
#include "support_game_main.h"

namespace {

// The starts a case can expect. START_GAME stands for the callback the test passes in as the
// default.
enum enStart { START_GAME, START_STORE, START_MATCH3, START_PUZZLE, START_CITY };

// Turns the expected start into a callback that can be compared with the one UseCommandLine chose.
// The game is needed because OnGame is bound to an object: the callbacks match only if both were
// made from the same one.
cCallback<cGameObject*> StartOf(enStart s, cGame& game)
{
    switch (s) {
    case START_STORE:
        return MakeCallback(&game_start::OnStore);
    case START_MATCH3:
        return MakeCallback(&game_start::OnMatch3);
    case START_PUZZLE:
        return MakeCallback(&game_start::OnPuzzle);
    case START_CITY:
        return MakeCallback(&game_start::OnCity);
    case START_GAME:
        break;
    }
    return MakeCallback(&game, &cGame::OnGame);
}

// One row of the table: the arguments, then what must hold after them. leavesLoadingOut is the
// expected return value of UseCommandLine. Without a profile there is no level record, so mode and
// levelNumber are not checked in such a row.
struct sCase {
    std::vector<std::string> args;
    bool withProfile;
    bool leavesLoadingOut;
    enStart start;
    int mode;         // the current level record's mode afterwards
    int levelNumber;  // and its number
};

class CommandLineTest : public GameMainTest { };

TEST_F(CommandLineTest, EachOptionDecidesTheStartAndTheLevelRecord)
{
    const int classic = Match3Level::MODE_CLASSIC;
    const int puzzle = Match3Level::MODE_PUZZLE;
    // Rows with two options fix which one wins. With -level 3 and -empty the record stays at level
    // 1, since -empty ends the matter before the level is applied, while -store with -level 6
    // keeps the store as the start and still sets level 6.
    const sCase cases[] = {
        {{}, true, false, START_GAME, classic, 1},
        {{"-empty"}, true, true, START_GAME, classic, 1},
        // The first three count wherever they stand, before the start options.
        {{"-store", "-empty"}, true, true, START_GAME, classic, 1},
        {{"-level", "3", "-empty"}, true, true, START_GAME, classic, 1},
        {{"-load"}, true, false, START_GAME, classic, 1},
        {{"-store", "-load"}, true, false, START_GAME, classic, 1},
        {{"-store", "-location"}, true, false, START_GAME, classic, 1},
        {{"-store"}, true, false, START_STORE, classic, 1},
        {{"-store", "-city"}, true, false, START_CITY, classic, 1},  // "-city" wins in any order
        {{"-city", "-match3"}, true, false, START_CITY, classic, 1},
        {{"-puzzle", "-match3"}, true, false, START_MATCH3, classic, 1},
        {{"-puzzle"}, true, false, START_PUZZLE, puzzle, 1},
        {{"-puzzle", "0x0A"}, true, false, START_PUZZLE, puzzle, 10},
        {{"-puzzle", "010"}, true, false, START_PUZZLE, puzzle, 8},  // a leading 0 is octal
        {{"levels/test.m3level"}, true, false, START_MATCH3, classic, 1},
        {{"-level", "2", "levels/test.m3level"}, true, false, START_MATCH3, classic, 2},
        {{"-match3"}, false, false, START_GAME, classic, 1},  // no profile: nothing changes
        {{"-store", "-level", "6"}, true, false, START_STORE, classic, 6},
        {{"-level"}, true, false, START_GAME, classic, 1},  // no value: no level
    };
    for (const sCase& c : cases) {
        // SetUp runs once for the whole table, so each row clears the singletons and the active
        // profile itself. Otherwise the row without a profile would still find the one from the
        // row before.
        SingletoneManager::process().DeleteAll();
        Profile::m_active = nullptr;
        Profile* p = c.withProfile ? &ActivateProfile() : nullptr;
        std::string trace;
        for (const std::string& a : c.args)
            trace += a + " ";
        SCOPED_TRACE("args: " + trace);
        cGame game;
        const cCallback<cGameObject*> onGame = MakeCallback(&game, &cGame::OnGame);
        // Starts out as the default, so a command line that chooses nothing leaves it equal to the
        // START_GAME callback.
        cCallback<cGameObject*> start = onGame;
        EXPECT_EQ(game.UseCommandLine(c.args, onGame, start), c.leavesLoadingOut);
        EXPECT_TRUE(start == StartOf(c.start, game));
        if (p != nullptr) {
            EXPECT_EQ(p->GetLevel().m_mode, c.mode);
            EXPECT_EQ(p->GetLevel().m_levelNumber, c.levelNumber);
        }
    }
}

TEST_F(CommandLineTest, TheProgressPresetFillsEveryLevelBelowTheChosenOne)
{
    // Levels 1, 2 and 3 have two, three and one medals; those counts are what the preset has to
    // award below.
    LoadLevels(
        "<levels>"
        "<level id=\"1\"><medal value=\"100\"/><medal value=\"200\"/></level>"
        "<level id=\"2\"><medal value=\"100\"/><medal value=\"200\"/><medal value=\"300\"/></level>"
        "<level id=\"3\"><medal value=\"100\"/></level>"
        "<level id=\"4\"><medal value=\"100\"/></level>"
        "</levels>");
    Profile& p = ActivateProfile();
    // Given a value other than -1 so that the reset checked below is a real change.
    p.SetVariable("global.animateProgressToStage", "3");
    cGame game;
    cCallback<cGameObject*> start = MakeCallback(&game, &cGame::OnGame);
    // The star count is written in hexadecimal: 0x10 must be read as 16.
    const std::vector<std::string> args = {"-progress", "-level", "4", "-stars", "0x10", "-autobalance", "2"};
    EXPECT_FALSE(game.UseCommandLine(args, start, start));

    EXPECT_EQ(p.GetCurrentLevel(), 4);
    // Indexed by id - 1: each level below the chosen one gets every medal its entry lists, so
    // level 2 has three.
    const int medals[] = {2, 3, 1};
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(p.GetTimedLevelSaveData(id).CountMedals(), medals[id - 1]) << "level " << id;
    // The chosen level itself is left unplayed.
    EXPECT_EQ(p.GetTimedLevelSaveData(4).CountMedals(), 0);
    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(p.GetVariable("global.spawnSpecificColorUsed" + std::to_string(i)), "true");
    EXPECT_EQ(p.GetFreeStars(), 16);
    EXPECT_EQ(p.GetVariable("global.autoBalanceLevel"), "2");
    EXPECT_EQ(p.GetAutoBalanceValue(4), 2);
    EXPECT_EQ(p.GetVariable("global.animateProgressToLevel"), "0");
    EXPECT_EQ(p.GetVariable("global.animateProgressToStage"), "-1");
    // Afterwards the current record is a classic level 4.
    EXPECT_EQ(p.GetLevel().m_mode, Match3Level::MODE_CLASSIC);
    EXPECT_EQ(p.GetLevel().m_levelNumber, 4);
    EXPECT_EQ(p.GetLevel().m_crystalsTarget, 20);
}

TEST_F(CommandLineTest, AnEditorLevelIsKeptAsTheProfilesLevelPathAbsoluteFromTheStartFolder)
{
    // The start-up notes where the game was started and then moves into
    // the resource folder: a relative level is the start folder's.
    char started[4096];
    // Taken before the folder changes; it serves both for the expected path and for the way back
    // at the end.
    ASSERT_NE(::getcwd(started, sizeof started), nullptr);
    // Called for its effect, and before the chdir: the relative row expects a path below the first
    // folder, not below the scratch one.
    StartFolder();
    ScratchDir elsewhere("command_line");
    ASSERT_EQ(::chdir(elsewhere.path().c_str()), 0);
    const struct {
        const char* arg;
        std::string path;
    } cases[] = {
        {"my/level.m3level", std::string(started) + "/my/level.m3level"},
        {"/abs/level.m3level", "/abs/level.m3level"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        // A new profile for each row, so a path kept by the row before cannot satisfy this one.
        Profile& p = ActivateProfile();
        cGame game;
        cCallback<cGameObject*> start = MakeCallback(&game, &cGame::OnGame);
        // The level comes first and -progress after it, so the row also shows that the path and
        // the match-3 start survive a later option.
        game.UseCommandLine({c.arg, "-progress"}, start, start);
        EXPECT_EQ(p.GetEditorLevelPath(), c.path);
        EXPECT_TRUE(start == MakeCallback(&game_start::OnMatch3));
    }
    // Goes back before the scratch folder is destroyed at the end of the scope, so that later
    // tests do not run from a folder that is gone. The loop uses only EXPECT, so a failing row
    // still gets here.
    ASSERT_EQ(::chdir(started), 0);
}

}  // namespace
