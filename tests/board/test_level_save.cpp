// A level kept and taken up again: a level left in play resumed with its
// field, score and crystals, the record rewritten whole, the developer's
// level file written whole when the board goes, the puzzle's undo, and the
// tutorial layout a fresh level opens with.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "board_level_parts.h"
#include "bonus.h"
#include "chip.h"
#include "converter.h"
#include "crystal_receiver.h"
#include "file.h"
#include "game_core_hooks.h"
#include "object_text.h"
#include "resource.h"
#include "scratch_dir.h"
#include "special_bonus_panel.h"
#include "support_level.h"

namespace {

class LevelSaveTest : public LevelTest {
protected:
    // The crystals the receiver shows (on its shelf or arrived).
    std::size_t CrystalsShown()
    {
        const cCrystalReceiver& receiver = board->GetCrystalReceiver();
        return receiver.GetShelf().size() + receiver.GetArrived().size();
    }
    // The field's record as the board writes it.
    std::string Record()
    {
        cMemoryStream stream;
        board_parts::SaveField(*board, &stream);
        return std::string(reinterpret_cast<const char*>(stream.data()), stream.size());
    }
    // The bonus kinds the field's chips carry, cell by cell.
    std::vector<std::string> Bonuses()
    {
        std::vector<std::string> out;
        for (const sCell& cell : Field().GetCells())
            if (cell.m_chip != nullptr && cell.m_chip->GetBonus() != nullptr)
                out.push_back(std::to_string(cell.m_column) + "," + std::to_string(cell.m_row) + " " +
                              cell.m_chip->GetBonus()->GetName());
        return out;
    }
    static std::string FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The letters of the field loaded from a level file of the packs.
    std::string LettersOfLayout(const std::string& name)
    {
        res_ptr<cDataResource> layout(name);
        if (layout.empty())
            return "(no " + name + ")";
        board->Kill();
        layout->GetStream().seek(0, SEEK_OFFSET_BEGIN);
        board_parts::LoadField(*board, &layout->GetStream());
        return Letters();
    }
};

TEST_F(LevelSaveTest, ALevelLeftInPlayIsResumedWithItsFieldScoreAndCrystals)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_CLASSIC, 3));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    // The add-score bonus was given as the level began; it is not given again.
    SpecialBonusPanel& panel = board->GetSpecialBonusPanel();
    ASSERT_FALSE(panel.m_slots.empty());
    panel.m_slots[0].m_type = SpecialBonusType::ADD_SCORE;
    panel.m_slots[0].m_level = 2;
    Level().m_score = 4321;
    Level().m_collectedColors = {CHIP_RED, CHIP_BLUE, CHIP_GREEN};
    // An earlier, longer record in the stream leaves nothing behind.
    Level().m_board.write(std::string(20000, 'x').data(), 20000);
    const std::string letters = Letters();
    const std::string record = Record();

    board->Stop();
    ASSERT_TRUE(PlayUntil([&] { return board->GetState() == FORM_STATE_STOPPED; }, 3.f));
    const cMemoryStream& saved = Level().m_board;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data()), saved.size()), record);

    board->Run();
    ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_PLAYING && board->GetState() == FORM_STATE_WORKING; },
                          12.f));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    EXPECT_EQ(Letters(), letters);
    EXPECT_EQ(Level().m_score, 4321);
    EXPECT_FLOAT_EQ(board->GetScoreAnimator().m_target, 4321.f);
    EXPECT_EQ(CrystalsShown(), 3u);
    EXPECT_EQ(Level().m_collectedColors.size(), 3u);
}

TEST_F(LevelSaveTest, ALevelTakenUpAgainIsNotDealtItsOpeningBonusesAgain)
{
    // A timed level opens with the random bonuses of the panel (five at its
    // level 3) and the add-score bonus; leaving and resuming gives neither.
    SpecialBonusPanel& panel = board->GetSpecialBonusPanel();
    ASSERT_GE(panel.m_slots.size(), 2u);
    panel.m_slots[0].m_type = SpecialBonusType::RANDOM_BONUS;
    panel.m_slots[0].m_level = 3;
    panel.m_slots[1].m_type = SpecialBonusType::ADD_SCORE;
    panel.m_slots[1].m_level = 1;
    ASSERT_TRUE(StartLevel(Match3Level::MODE_TIMED, 3));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    const std::string letters = Letters();
    const std::vector<std::string> bonuses = Bonuses();
    const int score = Level().m_score;
    ASSERT_EQ(bonuses.size(), 5u);
    ASSERT_GT(score, 0);
    for (int time = 1; time <= 3; ++time) {
        SCOPED_TRACE("resumed " + std::to_string(time) + " times");
        board->Stop();
        ASSERT_TRUE(PlayUntil([&] { return board->GetState() == FORM_STATE_STOPPED; }, 3.f));
        board->Run();
        ASSERT_TRUE(PlayUntil(
            [&] { return board->m_state == BS_PLAYING && board->GetState() == FORM_STATE_WORKING && Field().IsIdle(); },
            12.f));
        EXPECT_EQ(Letters(), letters);
        EXPECT_EQ(Bonuses(), bonuses);
        EXPECT_EQ(Level().m_score, score);
    }
}

TEST_F(LevelSaveTest, APuzzleLeftInItsThirdRoundGoesOnInThatRound)
{
    profile->SetVariableInt("global.puzzleLevel", 4);
    Level().SetUpPuzzle(4);
    board->Run();
    // The first two rounds are won on an empty field.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_COUNTDOWN; }, 12.f));
        board->Kill();
        Field().m_refillEnabled = false;
        ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_ROUND_WON_CLEARING; }, 8.f));
    }
    ASSERT_TRUE(PlayUntil(
        [&] { return board->m_state == BS_PLAYING && board->GetState() == FORM_STATE_WORKING && Field().IsIdle(); },
        12.f));
    ASSERT_EQ(board->m_puzzleRound, 2);
    const std::string letters = Letters();
    EXPECT_EQ(TextOf("scores_full"), "Moves 0 of 8");

    // The player thought about the round for more than a minute.
    Level().m_elapsedTime = 75.f;
    board->Stop();
    ASSERT_TRUE(PlayUntil([&] { return board->GetState() == FORM_STATE_STOPPED; }, 3.f));
    // What a save keeps of the round, beside the level record.
    EXPECT_EQ(profile->GetVariableInt("global.puzzleRound"), 3);
    board->Run();
    ASSERT_TRUE(PlayUntil([&] { return board->m_state == BS_COUNTDOWN; }, 12.f));
    EXPECT_EQ(board->m_puzzleRound, 2);
    cGameObject* roundText = board->GetEffectsParent()->children().FindChildRec("text");
    ASSERT_NE(roundText, nullptr);
    std::string shown;
    converter::convert(GetObjectText(roundText), shown);
    EXPECT_NE(shown.find("3 of 3"), std::string::npos) << shown;
    ASSERT_TRUE(PlayUntil(
        [&] { return board->m_state == BS_PLAYING && board->GetState() == FORM_STATE_WORKING && Field().IsIdle(); },
        12.f));
    EXPECT_EQ(Letters(), letters);
    EXPECT_EQ(TextOf("scores_full"), "Moves 0 of 8");
}

// Leaving (Stop) keeps the field of a level in play, saving it (the game
// sent to the background or quit) whatever the state: a timed or classic
// level's only before its minute is up, a puzzle's however long its clock
// ran, since a puzzle shows no clock and its minute ends nothing.
TEST_F(LevelSaveTest, ALevelKeepsItsBoardInPlayBeforeItsMinuteAndAPuzzleWhateverItsClock)
{
    enum eHow { LEAVE, SAVE };
    struct Case {
        const char* what;
        int mode;
        float elapsed;
        int state;
        eHow how;
        bool saved;
    } cases[] = {
        {"timed, left in play", Match3Level::MODE_TIMED, 30.f, BS_PLAYING, LEAVE, true},
        {"timed, left at its time up", Match3Level::MODE_TIMED, 60.f, BS_PLAYING, LEAVE, false},
        {"timed, left in the results", Match3Level::MODE_TIMED, 30.f, BS_RESULTS, LEAVE, false},
        {"timed, saved in play", Match3Level::MODE_TIMED, 30.f, BS_PLAYING, SAVE, true},
        {"timed, saved at its time up", Match3Level::MODE_TIMED, 60.f, BS_PLAYING, SAVE, false},
        {"classic, left after a minute", Match3Level::MODE_CLASSIC, 75.f, BS_PLAYING, LEAVE, false},
        {"classic, saved after a minute", Match3Level::MODE_CLASSIC, 75.f, BS_PLAYING, SAVE, false},
        {"puzzle, left in play", Match3Level::MODE_PUZZLE, 30.f, BS_PLAYING, LEAVE, true},
        {"puzzle, left after a minute", Match3Level::MODE_PUZZLE, 75.f, BS_PLAYING, LEAVE, true},
        {"puzzle, saved after a minute", Match3Level::MODE_PUZZLE, 75.f, BS_PLAYING, SAVE, true},
        {"puzzle, left after a minute in its last round's end", Match3Level::MODE_PUZZLE, 75.f, BS_RESULTS, LEAVE,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StartLevel(c.mode, 2));
        ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
        Level().m_board.resize(0);
        Level().m_elapsedTime = c.elapsed;
        board->m_state = c.state;
        if (c.how == LEAVE)
            board->Stop();
        else
            board->SaveProfile();
        EXPECT_EQ(Level().m_board.size() != 0, c.saved);
        if (c.saved) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(Level().m_board.data()), Level().m_board.size()),
                      Record());
        }
        if (c.how == SAVE)
            board->Stop();
        PlayUntil([&] { return board->GetState() == FORM_STATE_STOPPED; }, 3.f);
        Level().m_board.resize(0);
    }
}

TEST_F(LevelSaveTest, TheDevelopersLevelFileIsWrittenWholeWhenTheBoardGoes)
{
    ScratchDir dir("level_save");
    const std::string path = dir.path() + "/mine.m3level";
    {
        std::ofstream old(path, std::ios::binary);
        old << std::string(50000, 'z');
    }
    ASSERT_TRUE(StartLevel(Match3Level::MODE_CLASSIC, 1));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    profile->SetEditorLevelPath(path);
    const std::string record = Record();
    m_scene->Update(0.f);
    cGameObject::Delete(board);
    board = nullptr;
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written.size(), record.size());
    EXPECT_EQ(written, record);
    profile->SetEditorLevelPath("");
}

// Each refused file gets a copy of its own: a second refusal keeps the first
// copy and numbers the next, as the profiles' ".bad" copies are numbered.
TEST_F(LevelSaveTest, ADevelopersLevelFileTheBoardCannotReadIsKeptBesideItBeforeItIsWritten)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_CLASSIC, 1));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    const std::string whole = Record();
    const std::string letters = Letters();
    ScratchDir dir("level_save");
    const std::string path = dir.path() + "/mine.m3level";
    const struct {
        const char* what;
        bool exists;
        std::string bytes;
        const char* copy;  // the copy made of the bytes ("" none)
    } cases[] = {
        {"no file yet", false, "", ""},
        {"an empty file", true, "", ""},
        {"a whole level", true, whole, ""},
        {"a level cut short", true, whole.substr(0, whole.size() / 2), ".damaged"},
        {"bytes of something else", true, std::string(300, 'z'), ".damaged2"},
        {"a whole level again", true, whole, ""},
        {"a level cut shorter", true, whole.substr(0, whole.size() / 3), ".damaged3"},
    };
    std::map<std::string, std::string> copies;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path.c_str());
        if (c.exists) {
            std::ofstream out(path, std::ios::binary);
            out << c.bytes;
        }
        profile->SetEditorLevelPath("");
        Rebuild();
        profile->SetEditorLevelPath(path);
        board->Run();
        Frames(2);
        if (c.bytes == whole) {
            EXPECT_EQ(Letters(), letters);
        }
        const std::string record = Record();
        m_scene->Update(0.f);
        cGameObject::Delete(board);
        board = nullptr;
        EXPECT_EQ(FileBytes(path), record);
        if (*c.copy != '\0')
            copies[path + c.copy] = c.bytes;
        for (const auto& copy : copies)
            EXPECT_TRUE(FileBytes(copy.first) == copy.second) << copy.first << " holds other bytes";
        const std::string next = copies.empty() ? ".damaged" : ".damaged" + std::to_string(copies.size() + 1);
        EXPECT_FALSE(cFileSystem::IsFileExists(path + next)) << "a copy of a file that was not refused";
    }
    profile->SetEditorLevelPath("");
    Rebuild();
}

class UndoTest : public LevelSaveTest {
protected:
    // A puzzle round in play on the case's own chips: a move of the reds on
    // the bottom row, and the blues' move after it.
    bool PlayRound()
    {
        Level().SetUpPuzzle(1);
        board->Run();
        if (!PlayUntil([&] { return board->m_state == BS_COUNTDOWN; }, 12.f))
            return false;
        board->Kill();
        Field().m_refillEnabled = false;
        if (!Layout({"", "", "", "", "", "", "", "RRGRBBGB"}))
            return false;
        // The round's first snapshot is taken once the field rests.
        return PlayUntil([&] { return board->m_state == BS_PLAYING && !profile->GetLevelHistory().empty(); }, 12.f);
    }
    void Swap(int x0, int x1)
    {
        Press(CellCenter(x0, 7));
        Frames(1, 1.f / 60.f);
        Release(CellCenter(x0, 7));
        Frames(1, 1.f / 60.f);
        Press(CellCenter(x1, 7));
        Frames(1, 1.f / 60.f);
        Release(CellCenter(x1, 7));
        Frames(1, 1.f / 60.f);
    }
};

TEST_F(UndoTest, TheUndoGoesBackToTheFieldBeforeTheLastMoveWithItsCrystalsOnce)
{
    ASSERT_TRUE(PlayRound());
    ASSERT_EQ(profile->GetLevelHistory().size(), 1u);
    // The round had one crystal in when it began.
    profile->GetLevelHistory()[0].m_collectedColors = {CHIP_RED};
    const std::string start = Letters();
    const int startScore = Level().m_score;

    struct Case {
        const char* what;
        bool settled;  // the move's cascade has ended before the undo
    } cases[] = {{"after the move", true}, {"during the move", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Swap(2, 3);
        if (c.settled) {
            ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle() && profile->GetLevelHistory().size() == 2; }, 5.f));
            EXPECT_GT(Level().m_score, startScore);
            EXPECT_EQ(Level().m_movesMade, 1);
        } else {
            ASSERT_TRUE(PlayUntil([&] { return Letters() != start; }, 1.f));
            EXPECT_FALSE(Field().IsIdle());
        }
        // The receiver shows more crystals than the snapshot had.
        board->GetCrystalReceiver().LoadCrystals({CHIP_BLUE, CHIP_GREEN});
        board->OnBackButtonClicked(nullptr);
        EXPECT_EQ(Letters(), start);
        EXPECT_EQ(Level().m_score, startScore);
        EXPECT_EQ(Level().m_movesMade, 0);
        EXPECT_EQ(CrystalsShown(), 1u);
        EXPECT_EQ(profile->GetLevelHistory().size(), 1u);
        EXPECT_EQ(board->m_state, BS_PLAYING);
        ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 3.f));
    }
}

TEST_F(UndoTest, TheUndoIsLeftAloneOutsideAPuzzleInPlay)
{
    ASSERT_TRUE(StartLevel(Match3Level::MODE_CLASSIC, 2));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    const std::string letters = Letters();
    Level().m_score = 900;
    board->OnBackButtonClicked(nullptr);
    EXPECT_EQ(Letters(), letters);
    EXPECT_EQ(Level().m_score, 900);
}

// The bonus kinds a player may own in these cases.
void TwoBonusKinds(std::vector<std::string>& out) { out = {"color_discard_bonus", "dynamite_bonus"}; }
// The buildings that give them and the red totem.
void ThreeBuildings(std::vector<sCityBuildingInfo>& out)
{
    out = {{"factory", "color_discard_bonus"}, {"mine", "dynamite_bonus"}, {"shrine", "red_totem"}};
}

TEST_F(LevelSaveTest, AFreshLevelOpensOnTheTutorialLayoutThatIsDue)
{
    GetGameCoreHooks().bonus_names = &TwoBonusKinds;
    GetGameCoreHooks().city_buildings = &ThreeBuildings;
    struct Case {
        const char* what;
        std::vector<const char*> seen;
        std::vector<const char*> owned;  // bonus kinds with a star
        int redTotemStars;
        const char* layout;  // null: none
        bool match4Pending, totemPending;
    } cases[] = {
        {"new player", {}, {}, 0, "m3level_tutor_match3", false, false},
        {"first match seen, a dynamite owned", {"tutor_match3"}, {"dynamite_bonus"}, 0, "m3level_tutor_bonus4", true, false},
        {"first match seen, a discard owned", {"tutor_match3"}, {"color_discard_bonus"}, 0, "m3level_tutor_bonus5", true,
         false},
        {"first match seen, no bonus", {"tutor_match3"}, {}, 0, nullptr, false, false},
        {"bonus seen, the red totem raised", {"tutor_match3", "tutor_bonus"}, {}, 1, "m3level_tutor_red_totem", false,
         true},
        {"bonus seen, no totem", {"tutor_match3", "tutor_bonus"}, {}, 0, nullptr, false, false},
        {"all seen", {"tutor_match3", "tutor_bonus", "tutor_totem"}, {}, 1, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeeTutorials(false);
        for (const char* id : c.seen)
            profile->SetHelpShown(id, true);
        for (const char* kind : {"color_discard_bonus", "dynamite_bonus"})
            profile->setBonusStars(kind, 0);
        for (const char* kind : c.owned)
            profile->setBonusStars(kind, 1);
        profile->setBonusStars("red_totem", c.redTotemStars);
        board->Kill();
        Field().m_match4TutorialPending = false;
        Field().m_totemTutorialPending = false;
        const bool loaded = board->StartupHintLevel();
        const std::string letters = Letters();
        EXPECT_EQ(loaded, c.layout != nullptr);
        EXPECT_EQ(Field().m_match4TutorialPending, c.match4Pending);
        EXPECT_EQ(Field().m_totemTutorialPending, c.totemPending);
        if (c.layout != nullptr) {
            EXPECT_EQ(letters, LettersOfLayout(c.layout));
        } else {
            EXPECT_EQ(letters.find_first_not_of(".\n"), std::string::npos) << letters;
        }
    }
}

TEST_F(LevelSaveTest, TheFirstTutorialsMoveSettlesWithTheTutorialsCrystalOnTheField)
{
    // A new player's first level: the match-three tutorial's layout, then
    // its move once the tutorial has shown; the crystal tutorial's refill
    // follows (orange, blue, green with a crystal from the top).
    SeeTutorials(false);
    ASSERT_TRUE(StartLevel(Match3Level::MODE_CLASSIC, 1));
    ASSERT_TRUE(PlayUntil([&] { return Field().IsIdle(); }, 5.f));
    ASSERT_EQ(Letters(), LettersOfLayout("m3level_tutor_match3"));
    profile->SetHelpShown("tutor_match3", true);
    Field().Swap(*Field().GetCell(5, 4), *Field().GetCell(4, 4));
    // At rest two frames running: the frame in which a match explodes can
    // end at rest with its holes still open.
    int rest = 0;
    ASSERT_TRUE(PlayUntil([&] { return (rest = Field().IsIdle() ? rest + 1 : 0) == 2; }, 8.f)) << Letters();
    int crystals = 0;
    for (const sCell& cell : Field().GetCells())
        if (cell.m_chip != nullptr && cell.m_chip->HasCrystal())
            ++crystals;
    EXPECT_EQ(crystals, 1) << Letters();
}

TEST_F(LevelSaveTest, APuzzleRoundOpensOnItsLayout)
{
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        Level().SetUpPuzzle(5);
        board->m_puzzleRound = round - 1;
        board->LoadPuzzleLevel();
        const std::string letters = Letters();
        EXPECT_NE(letters.find_first_not_of(".\n"), std::string::npos) << "chips on the field";
        EXPECT_EQ(letters, LettersOfLayout("puzzle_l5_r" + std::to_string(round)));
    }
}

}  // namespace
