// The level form's life: running it (resume, editor file or a fresh
// level), preparing, restarting, clearing and leaving a level, saving it,
// the puzzle rounds' layouts, the tutorial layouts and the countdown with
// its difficulty questions.
#include <cstdio>
#include <vector>

#include "board.h"
#include "board_level_parts.h"
#include "chip.h"
#include "converter.h"
#include "file.h"
#include "game_message_box.h"
#include "game_stat.h"
#include "log.h"
#include "object_text.h"
#include "profile.h"
#include "reporting_api.h"
#include "resource.h"
#include "stream.h"
#include "text_manager.h"
#include "xml_parameters.h"

namespace {

// The text of a text object (nothing for other objects).
void SetText(cGameObject* object, const std::wstring& text)
{
    if (object != nullptr && object->GetType() == std::string("text"))
        SetObjectText(object, text);
}

// The puzzle round a level left in play was in, 1 to 3 (0: none kept): a
// profile variable beside "global.puzzleLevel", written with the field.
const char kPuzzleRoundVariable[] = "global.puzzleRound";

std::wstring Text(const std::string& id) { return Singletone<cTextManager>::instance()->get_text(id); }

std::wstring Decimal(int n) { return std::to_wstring(n); }

// "puzzle_levels/l<level>/round<round>/<name>".
std::string PuzzleKey(int level, int round, const char* name)
{
    // Level 3, round 2 and "file" give "puzzle_levels/l3/round2/file".
    char key[96];
    std::snprintf(key, sizeof key, "puzzle_levels/l%i/round%i/%s", level, round, name);
    return key;
}

bool Contains(const std::vector<std::string>& names, const char* name)
{
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Run, Startup, Restart, Kill

void cBoard::Run()
{
    Profile* profile = Profile::m_active;
    // Until the crystal tutorial has been shown, the first tutorial counts as not shown, so
    // StartupHintLevel offers its layout again on a fresh level.
    if (m_helpManager != nullptr && !m_helpManager->IsHelpShown("tutor_crystal"))
        m_helpManager->SetHelpShown("tutor_match3", false);
    motion().Play("timer");
    animation().Play("timer");
    motion().Stop("timer");
    animation().Stop("timer");
    if (m_time != nullptr)
        m_time->properties().SetVariable("text", "");
    // Minus one means that no round has begun: StartCountDown then opens a puzzle with its intro
    // and moves on to round 0.
    m_puzzleRound = -1;
    board_parts::StopMusic();
    SetText(m_scoresFull, std::wstring());
    // Any state but BS_PLAYING keeps the board's input and buttons such as hint, shuffle and undo
    // from acting while the field is being filled.
    m_state = BS_DEALING;
    board_parts::RunTotems(*this);

    if (profile != nullptr && !profile->GetEditorLevelPath().empty()) {
        // The developer's level file, exactly as it stands.  The board
        // writes its field over the file when it goes: a file it could not
        // read is kept beside it first (a new or empty one is just written).
        const std::string path = profile->GetEditorLevelPath();
        bool refused = false;
        {
            // The inner block closes the file before KeepDamagedCopy works on the same path.
            cFileStream file(path, FILE_OPEN_ALWAYS, FILE_ACCESS_READ_WRITE);
            if (file.is_valid())
                refused = file.size() != 0 && !board_parts::LoadField(*this, &file);
            else
                LOG_ERROR("The level %s could not be opened", path.c_str());
        }
        if (refused) {
            LOG_ERROR("The level %s could not be read", path.c_str());
            KeepDamagedCopy(path);
        }
    } else if (profile != nullptr && profile->GetLevel().m_board.size() != 0) {
        // A level in progress, saved: it goes on where it was left.
        Match3Level& level = profile->GetLevel();
        level.m_board.seek(0, SEEK_OFFSET_BEGIN);
        board_parts::LoadField(*this, &level.m_board);
        m_snapshotPending = false;
        // A puzzle goes on in the round it was left in (its first round
        // opens with the puzzle's own text again).
        if (level.m_mode == Match3Level::MODE_PUZZLE) {
            const int round = profile->GetVariableInt(kPuzzleRoundVariable);
            // The stored round counts from 1 and m_puzzleRound from 0: a stored 2 becomes 1, and
            // StartCountDown shows "2 of 3". A stored 1, 0 or anything out of range gives -1,
            // which starts with the intro.
            m_puzzleRound = round >= 2 && round <= 3 ? round - 1 : -1;
        }
        // Startup empties the crystal receiver: the level's crystals are
        // shown once it has.
        Startup(true);
        m_scoreAnimator.SetValue(level.m_score);
        LoadCrystals(level.m_collectedColors);
    } else {
        // Restart sets the level up and calls Startup itself, so this branch needs no more.
        Restart(true);
    }
    // The form runs only after the field is filled. A StartCountDown from Startup that came before
    // the form was working has returned at once; SelectState calls it again on each change of
    // state.
    cGameForm::Run();
    board_parts::PlaySoundOnce("match3_appear");
}

// Prepares the form around a field that is already loaded or set up. A resumed level skips the
// score bonus and the animated start, which belong to a fresh one.
void cBoard::Startup(bool resumed)
{
    Profile* profile = Profile::m_active;
    Singletone<MarketingStats>::instance()->ResetPerLevelStat();
    const int levelNumber = profile != nullptr ? profile->GetLevel().m_levelNumber : 0;
    if (cGameObject* number = children().FindChildRec("res_level"))
        number->properties().SetVariable("text", std::to_string(levelNumber));
    static const char* const kMusic[3] = {"gameplay1", "gameplay2", "gameplay3"};
    // One of the three tracks at random; a puzzle replaces the choice below.
    m_music = kMusic[math_lib::rand() % 3];

    cGameObject* puzzleLook = children().FindChildRec("puzzle_mod_parent");
    cGameObject* defaultLook = children().FindChildRec("default_mod_parent");
    const bool puzzle = profile != nullptr && profile->GetLevel().m_mode == Match3Level::MODE_PUZZLE;
    if (puzzle) {
        m_music = "city";
        m_puzzleMode = true;
        // A puzzle has a fixed set of chips: nothing drops in.
        m_gameField.m_refillEnabled = false;
        motion().Play("timer");
        animation().Play("timer");
        // Played, moved to the end and stopped at once, so the timer stands at its last pose
        // instead of running.
        motion().SetProgress("timer", 1.f);
        animation().SetProgress("timer", 1.f);
        motion().Stop("timer");
        animation().Stop("timer");
    } else {
        m_puzzleMode = false;
    }
    // With both looks present exactly one is visible and enabled. If one is missing, a puzzle
    // leaves the other as it is, while other modes still show the default look or hide the puzzle
    // one.
    if (puzzleLook != nullptr && defaultLook != nullptr) {
        puzzleLook->SetVisible(puzzle);
        puzzleLook->SetEnable(puzzle);
        defaultLook->SetVisible(!puzzle);
        defaultLook->SetEnable(!puzzle);
    } else if (!puzzle) {
        for (cGameObject* look : {puzzleLook, defaultLook})
            if (look != nullptr) {
                look->SetVisible(look == defaultLook);
                look->SetEnable(look == defaultLook);
            }
    }
    // A puzzle counts moves, not time: no clock and no bar in a puzzle (the
    // strip below the field shows the buttons' captions there instead).
    for (cGameObject* clockPart : {m_clock, m_timerParent})
        if (clockPart != nullptr)
            clockPart->SetVisible(!puzzle);
    m_crystalReceiver.Reset();

    const int addScore = m_specialBonusPanel.GetBonusLevel(SpecialBonusType::ADD_SCORE);
    // The bonus goes in once, at a fresh start: a resumed level's saved score already contains it.
    // A bonus level of 2 reads "special_bonuses/add_score/l2".
    if (!resumed && addScore > 0 && profile != nullptr) {
        char key[64];
        std::snprintf(key, sizeof key, "special_bonuses/add_score/l%i", addScore);
        profile->GetLevel().m_score += Singletone<XmlParameters>::instance()->GetInt(key);
    }
    StartCountDown(false);
    m_gameField.AnimateStartLevel(!resumed);
}

// Tears the board down, sets the same level up again from its own number and mode, then hands over
// to Startup. Kill must come before the setup, since the tutorial and puzzle layouts are loaded
// into the field there.
void cBoard::Restart(bool)
{
    Profile* profile = Profile::m_active;
    board_parts::DeactivateTotems(*this);
    if (m_helpManager != nullptr)
        m_helpManager->Stop();
    board_parts::StopSound("score_frenzy_loop");
    board_parts::StopSound("warning");
    Kill();
    m_doubleFrenzyCount = 0;
    if (profile != nullptr) {
        // Snapshots of the earlier attempt must go, or undo could bring its board back.
        profile->GetLevelHistory().clear();
        profile->GetStat().OnLevelStart();
    }
    // No snapshot holds the new board yet, so undo must not take the top of the history for the
    // present state.
    m_snapshotPending = true;
    if (profile != nullptr) {
        Match3Level& level = profile->GetLevel();
        switch (level.m_mode) {
        case Match3Level::MODE_CLASSIC:
            // The setup comes before the tutorial check, which may then load a layout into the
            // field.
            level.SetUpDefault(level.m_levelNumber);
            StartupHintLevel();
            break;
        case Match3Level::MODE_TIMED:
            level.SetUpTimed(level.m_levelNumber);
            StartupHintLevel();
            break;
        case Match3Level::MODE_PUZZLE:
            board_parts::HideTotemPictures(*this);
            LoadPuzzleLevel();
            break;
        default:
            break;
        }
    }
    Startup();
    if (m_hintButton != nullptr) {
        // A new attempt starts with the hint ready, whatever was left of the last cooldown.
        m_hintButton->SetEnable(true);
        m_hintCooldown = 0.f;
    }
}

// Empties the field, the effects and the score display. The level's data and m_state are left to
// the callers: Restart sets the level up anew, and undo puts a snapshot in its place.
void cBoard::Kill()
{
    m_flyAnimator.Clear();
    m_gameField.Reset();
    cGameObject* totemEnd = GetScore();
    totemEnd->motion().Stop("score_by_totem");
    totemEnd->animation().Stop("score_by_totem");
    // The three animators and the score object above must exist by now; the sand and the text
    // objects may be absent.
    for (cFragmentAnimator* animator : {m_backFragments, m_frontFragments, m_cameraFragments})
        animator->Clear();
    if (m_sand)
        m_sand->Clear();
    m_scoreAnimator.SetValue(0);
    for (cGameObject* text : {m_scoresFull, m_scoresLeft, m_scoresRight})
        SetText(text, std::wstring());
}

// ---------------------------------------------------------------------------
// Stop, the form's states, saving

void cBoard::Stop()
{
    board_parts::StopSound("score_frenzy_loop");
    // Only a level in play is saved here. The field goes into the level before the profile is
    // written, so that the saved profile holds the board as the player left it; levels that keep
    // no board save the rest alone.
    if (m_state == BS_PLAYING) {
        Profile* profile = Profile::m_active;
        if (profile != nullptr) {
            if (profile->GetLevel().KeepsBoard())
                SaveFieldIntoLevel();
            profile->Save();
        }
    }
    if (m_helpManager != nullptr)
        m_helpManager->Stop();
    m_crystalReceiver.Stop();
    cGameForm::Stop();
    board_parts::PlaySoundOnce("match3_disappear");
}

void cBoard::SelectState(enGameFormState state)
{
    // The called action or the base class may destroy the board. The guard tells whether it still
    // exists, and after each such call the method returns without touching a member if it does
    // not.
    cLifeGuard life(this);
    if (state == FORM_STATE_STOPPED && !m_pendingAction.empty()) {
        // The action is copied and cleared before the call, so a nested change of state cannot
        // call it twice and the name outlives the board.
        const std::string action = m_pendingAction;
        m_pendingAction.clear();
        CallAction(action);
        if (!life)
            return;
    }
    cGameForm::SelectState(state);
    if (!life)
        return;
    // Called for each state, but StartCountDown returns at once unless the form is working.
    StartCountDown(false);
}

// Unlike Stop, this saves in whatever state the board is.
void cBoard::SaveProfile()
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    if (profile->GetLevel().KeepsBoard())
        SaveFieldIntoLevel();
    profile->Save();
}

void cBoard::SaveFieldIntoLevel()
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    // The stream is rewritten whole: a shorter record leaves no old tail.
    cMemoryStream& stream = profile->GetLevel().m_board;
    stream.resize(0);
    stream.seek(0, SEEK_OFFSET_BEGIN);
    board_parts::SaveField(*this, &stream);
    // The round goes with the field, because Run needs both to resume a puzzle.
    KeepPuzzleRound();
}

void cBoard::KeepPuzzleRound()
{
    Profile* profile = Profile::m_active;
    if (profile != nullptr && profile->GetLevel().m_mode == Match3Level::MODE_PUZZLE)
        profile->SetVariableInt(kPuzzleRoundVariable, PuzzleRoundNumber());
}

// ---------------------------------------------------------------------------
// Layouts: puzzle rounds and tutorials

void cBoard::LoadPuzzleLevel()
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    Match3Level& level = profile->GetLevel();
    level.SetUpPuzzle(level.m_levelNumber);
    // Each round has its own layout, named by its "file" entry. With no name or an empty resource
    // the method returns, and the target stays as SetUpPuzzle left it.
    const std::string& file =
        Singletone<XmlParameters>::instance()->GetString(PuzzleKey(level.m_levelNumber, PuzzleRoundNumber(), "file"));
    if (file.empty())
        return;
    res_ptr<cDataResource> layout(file);
    if (layout.empty())
        return;
    // Rewound because an earlier load of the same resource may have left the stream at its end, as
    // when a round is played again.
    layout->GetStream().seek(0, SEEK_OFFSET_BEGIN);
    board_parts::LoadField(*this, &layout->GetStream());
    int crystals = 0;
    for (const sCell& cell : m_gameField.GetCells())
        if (cell.m_chip != nullptr && cell.m_chip->HasCrystal())
            ++crystals;
    // The target is whatever the layout holds: five chips with crystals on the field make a target
    // of 5.
    level.m_crystalsTarget = crystals;
}

int cBoard::PuzzleRoundCount() const
{
    const Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return 0;
    // Gives the current round's "count" entry, the number that undo shows beside the "min_moves"
    // text, not the number of rounds. The cast is there only to call GetLevel on a const profile;
    // nothing is changed.
    return Singletone<XmlParameters>::instance()->GetInt(
        PuzzleKey(const_cast<Profile*>(profile)->GetLevel().m_levelNumber, PuzzleRoundNumber(), "count"));
}

// Loads the layout of the first tutorial that is due and returns true, or returns false and leaves
// the field alone. The basic match tutorial comes first, then the bonus ones, then the totem.
bool cBoard::StartupHintLevel()
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr || m_helpManager == nullptr)
        return false;
    auto shown = [this](const char* id) { return m_helpManager->IsHelpShown(id); };
    auto load = [this](const char* name) {
        res_ptr<cDataResource> layout(name);
        if (layout.empty())
            return false;
        layout->GetStream().seek(0, SEEK_OFFSET_BEGIN);
        board_parts::LoadField(*this, &layout->GetStream());
        return true;
    };
    // If this layout is missing, load returns false and the checks go on.
    if (!shown("tutor_match3") && load("m3level_tutor_match3"))
        return true;
    if (!shown("tutor_match4") && !shown("tutor_match5") && !shown("tutor_bonus")) {
        std::vector<std::string> bonuses;
        profile->GetBonuses(bonuses, true, 0);
        // Bonus layouts wait until the basic tutorial has been shown and the player has a bonus.
        // Returning here also holds the totem tutorial back until at least one of the three above
        // has been shown.
        if (!shown("tutor_match3") || bonuses.empty())
            return false;
        const char* layout =
            Contains(bonuses, "color_discard_bonus") ? "m3level_tutor_bonus5" : "m3level_tutor_bonus4";
        // Checked before the flag is raised, so that no tutorial is left pending without its
        // layout.
        if (res_ptr<cDataResource>(layout).empty())
            return false;
        m_gameField.m_match4TutorialPending = true;
        return load(layout);
    }
    // Needs the totem itself as well: a red totem level of 0 gives no tutorial.
    if (shown("tutor_match3") && !shown("tutor_totem") && profile->bonusLevel("red_totem") > 0 &&
        !res_ptr<cDataResource>("m3level_tutor_red_totem").empty()) {
        m_gameField.m_totemTutorialPending = true;
        return load("m3level_tutor_red_totem");
    }
    return false;
}

// ---------------------------------------------------------------------------
// The countdown and the difficulty questions

void cBoard::StartCountDown(bool skipPrompts)
{
    if (GetState() != FORM_STATE_WORKING)
        return;
    Profile* profile = Profile::m_active;
    board_parts::ResetTotems(*this);
    if (profile == nullptr)
        return;
    const Match3Level& level = profile->GetLevel();
    if (level.m_mode == Match3Level::MODE_PUZZLE) {
        // The first call turns -1 into 0 and shows the intro; the next finds 0 and announces round
        // 1 of 3.
        if (m_puzzleRound < 0) {
            m_state = BS_PUZZLE_INTRO;
            m_puzzleRound = 0;
            StartTextEffect("puzzle_start_text_effect", m_effectsParent, "start_in_countdown", Text("puzzle_start"));
            board_parts::PlaySoundOnce("puzzle_start");
        } else {
            m_state = BS_COUNTDOWN;
            StartTextEffect("round_game_text_effect", m_effectsParent, "start_in_countdown",
                            Text("puzzle_round") + L"\n" + Decimal(m_puzzleRound + 1) + L" " + Text("of") + L" 3");
        }
        // Stored in both cases, so that the variable follows the round just announced.
        KeepPuzzleRound();
        return;
    }
    const int withoutMedals = profile->GetVariableInt("global.levelsWithoutMedals");
    const int withoutFail = profile->GetVariableInt("global.levelsWithoutFail");
    // Questions are asked only until the game has been completed once, and not again straight
    // after an answer, which passes skipPrompts.
    if (!skipPrompts && profile->GetVariableInt("global.gameCompletedCount") == 0) {
        // Up to level 8 the threshold is 5, from level 9 it is 10.
        const int threshold = level.m_levelNumber > 8 ? 10 : 5;
        const int difficulty = profile->GetVariableInt("global.difficultyLevel");
        // At difficulty 1 the offer to lower it repeats every third level without a medal: with a
        // threshold of 5 it comes at 5, 8, 11 and so on.
        if (difficulty == 1 && withoutMedals >= threshold && (withoutMedals - threshold) % 3 == 0) {
            AskDifficulty(true);
            return;
        }
        // The offer to raise it comes only when the count equals the threshold. The count then
        // goes back to 0, so it must build up again before the next offer.
        if (difficulty == 0 && withoutFail == threshold) {
            AskDifficulty(false);
            profile->SetVariable("global.levelsWithoutFail", "0");
            return;
        }
    }
    m_state = BS_COUNTDOWN;
    if (m_startTextEffect != nullptr) {
        m_startTextEffect->motion().Play("start_in_countdown");
        m_startTextEffect->animation().Play("start_in_countdown");
    }
    board_parts::PlaySoundOnce("count_down");
}

void cBoard::AskDifficulty(bool lower)
{
    cGameMessageBoxYesNo* box = new cGameMessageBoxYesNo();
    // The box deletes itself when it stops, so the board keeps no pointer to it.
    box->m_bDeleteOnStop = true;
    box->SetAction("on_yes", lower ? MakeCallback(this, &cBoard::OnLowerDifficultyYes)
                                   : MakeCallback(this, &cBoard::OnUpperDifficultyYes));
    // Both questions share this answer, since refusing changes no setting either way.
    box->SetAction("on_no", MakeCallback(this, &cBoard::OnLowerDifficultyNo));
    box->SetTitle("");
    std::string message;
    // The text manager gives wide text, and the message is passed on as a narrow string.
    converter::convert(Text(lower ? "ask_lower_difficulty_text" : "ask_upper_difficulty_text"), message);
    box->SetMessage(message);
    box->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, 100.f)));
    box->Run();
    // With the state away from BS_PLAYING the board takes no input; play goes on when an answer
    // calls StartCountDown.
    m_state = BS_RESULTS;
}

namespace {

void ReportDifficulty(const char* answer)
{
    ReportingEvent event("Difficulty level changed");
    // The level number goes with the answer, or 0 when there is no active profile.
    const int level = Profile::m_active != nullptr ? Profile::m_active->GetLevel().m_levelNumber : 0;
    event.SetValue(answer, std::to_string(level));
}

}  // namespace

void cBoard::OnLowerDifficultyYes(cGameObject*)
{
    ReportDifficulty("In-game popup shown and difficulty decreased");
    // 0 is the lower setting and 1 the higher, the same values StartCountDown compares when it
    // chooses a question.
    if (Profile::m_active != nullptr)
        Profile::m_active->SetDifficultyLevel(0);
    // Passing true skips the questions: the count of levels without medals is not reset here, so
    // the same one could otherwise come up again at once.
    StartCountDown(true);
}

void cBoard::OnLowerDifficultyNo(cGameObject*)
{
    ReportDifficulty("In-game popup shown and skipped");
    StartCountDown(true);
}

void cBoard::OnUpperDifficultyYes(cGameObject*)
{
    ReportDifficulty("In-game popup shown and difficulty increased");
    if (Profile::m_active != nullptr)
        Profile::m_active->SetDifficultyLevel(1);
    StartCountDown(true);
}
