// The level form's frame: the level's states from the deal to the results,
// the clock, the music, the puzzle rounds, the idle rules of play and the
// board's parts stepped in their order.
#include <cmath>
#include <vector>

#include "board.h"
#include "board_level_parts.h"
#include "chip.h"
#include "game_core_hooks.h"
#include "game_effect.h"
#include "game_message_box.h"
#include "in_game_options.h"
#include "match_hints.h"
#include "input.h"
#include "platform_manager.h"
#include "profile.h"
#include "profile_manager.h"
#include "sound_manager.h"
#include "sound_resource.h"
#include "text_manager.h"

namespace {

// Either kind of playback counts. A null object counts as not playing, so a state waiting on a
// missing object moves on instead of hanging.
bool Plays(const cGameObject* object, const std::string& name)
{
    return object != nullptr && (object->motion().IsPlaying(name) || object->animation().IsPlaying(name));
}

bool IsSmallScreen() { return Singletone<PlatformManager>::instance()->IsSmallScreen(); }

// Whether the flow's pause window, or the options it opened, is up.
bool PauseWindowHolds()
{
    const sGameCoreHooks& hooks = GetGameCoreHooks();
    // The hook may be unset and the window may be of another type; both end as null and hold
    // nothing up.
    InGameOptions* pause = hooks.pause_window != nullptr ? dynamic_cast<InGameOptions*>(hooks.pause_window()) : nullptr;
    return pause != nullptr && pause->IsHold();
}

// Whether the flow's mini game is on screen.
bool MiniGameShown()
{
    const sGameCoreHooks& hooks = GetGameCoreHooks();
    const cGameForm* minigame = hooks.minigame_form != nullptr ? hooks.minigame_form() : nullptr;
    return minigame != nullptr && minigame->IsVisible();
}

}  // namespace

// Steps one frame in a fixed order: input and pause checks, buttons, the state machine, the clock,
// the field, settling, idle rules, the form itself, texts, and last the test for the level's end.
// Later steps rely on what earlier ones left in m_state, so moving one changes which frame a state
// ends in.
void cBoard::Update(float dt)
{
    // Tells whether the board outlived a call. It is tested after StepState, the field's update
    // and the form's update; once it fails no member may be touched.
    cLifeGuard life(this);
    Profile* profile = Profile::m_active;
    Match3Level* level = profile != nullptr ? &profile->GetLevel() : nullptr;
    // Without a profile the mode falls back to classic, so the puzzle branches below can use level
    // without a null check.
    const int mode = level != nullptr ? level->m_mode : Match3Level::MODE_CLASSIC;

    // Behind the timed results and the mini game the board takes nothing.
    const TimedStatsForm* results = m_timedStatsForm.m_pForm;
    const bool resultsUp = m_state == BS_RESULTS && results != nullptr && results->GetState() >= FORM_STATE_APPEAR &&
                           results->GetState() <= FORM_STATE_DISAPPEAR;
    SetEnable(!(resultsUp || MiniGameShown()));

    // Returning here freezes states, clock, field and effects alike, while the enabling above is
    // still kept up to date.
    if (PauseWindowHolds() || cGameMessageBox::IsAnyShown())
        return;

    if (!m_music.empty())
        board_parts::PlayMusic(m_music);

    if (mode == Match3Level::MODE_PUZZLE) {
        // Going back needs at least one move made in this round.
        if (m_backButton != nullptr)
            m_backButton->SetEnable(level->m_movesMade >= 1 && m_state == BS_PLAYING);
        if (m_restartButton != nullptr)
            m_restartButton->SetEnable(m_state == BS_PLAYING);
        // Skipping is refused once the puzzle is complete, or while the last round, number 2, is
        // being cleared.
        if (m_skipButton != nullptr)
            m_skipButton->SetEnable(!(m_state == BS_PUZZLE_COMPLETE || (m_state == BS_ROUND_WON_CLEARING && m_puzzleRound == 2)));
    }

    // While the form appears or the results are up, only the base form is stepped; the state
    // machine and the clock stand still.
    if (m_state == BS_RESULTS || GetState() == FORM_STATE_APPEAR) {
        cGameForm::Update(dt);
        return;
    }

    StepState(dt);
    if (!life)
        return;

    // The clock runs only in play, with the time tutorial behind, no hint
    // on screen and the start text over.
    const bool working = GetState() == FORM_STATE_WORKING;
    // A level with an editor path does not run the clock. The profile is read only behind the
    // level check, since a level implies a profile.
    if (level != nullptr && profile->GetEditorLevelPath().empty() && m_state == BS_PLAYING && working &&
        (m_helpManager == nullptr || (!m_helpManager->IsHelpVisible() && m_helpManager->IsHelpShown("tutor_time"))) &&
        !Plays(m_effectsParent, "start_in_countdown")) {
        level->m_elapsedTime += dt;
        profile->GetStat().AddGameTime(dt);
    }
    if (level != nullptr && mode != Match3Level::MODE_PUZZLE && m_timerParent != nullptr) {
        // The timer is posed rather than left running: its progress is set each frame from the
        // elapsed time, so half of kTimedLevelLength gives 0.5.
        m_timerParent->motion().Play("timer");
        m_timerParent->animation().Play("timer");
        m_timerParent->motion().SetProgress("timer", level->m_elapsedTime / kTimedLevelLength);
        m_timerParent->animation().SetProgress("timer", level->m_elapsedTime / kTimedLevelLength);
        m_timerParent->motion().Stop("timer");
        m_timerParent->animation().Stop("timer");
    }

    // The score frenzy speeds up everything after the clock.
    if (m_gameField.IsScoreFrenzy())
        dt *= 1.1f;
    if (Singletone<PlatformManager>::instance()->GetTargetPlatform() != 6)
        m_simpleAnimator.Update(dt);
    m_specialBonusPanel.Update(dt);
    // The field waits through the countdown and the puzzle's intro, and whenever the board is
    // disabled or not running.
    if (m_state != BS_COUNTDOWN && m_state != BS_PUZZLE_INTRO && IsEnabled() && IsRunning()) {
        m_gameField.Update(dt);
        if (!life)
            return;
    }

    // StepState enters this state with the timer at 0. Only frames with an idle field and no
    // effect 10 add to it, so a busy frame pauses the wait without starting it over.
    if (m_state == BS_SETTLING && m_gameField.IsIdle() && !m_gameField.IsEffectPlaying(10)) {
        m_stateTimer += dt;
        if (m_stateTimer > 0.5f) {
            board_parts::StopSound("score_frenzy_loop");
            m_state = BS_RESULTS;
            // With cheats on, holding the pointer on m_clockPatch at this moment requests all
            // medals. The request is set before the form is run, and reaches only a form that is
            // already loaded.
            if (TimedStatsForm* form = m_timedStatsForm.m_pForm)
                if (Singletone<cProfileManager>::instance()->IsCheats() && m_clockPatch != nullptr &&
                    Singletone<cInput>::instance()->IsHeld(DEVICE_POINTER, 0) && board_parts::IsTouched(m_clockPatch))
                    form->m_allMedalsRequest = true;
            ShowResults(m_timedStatsForm);
            // The panel and the field are written into the profile first, so that the save below
            // includes them.
            m_specialBonusPanel.SaveToProfile();
            if (level != nullptr && level->KeepsBoard())
                SaveFieldIntoLevel();
            if (profile != nullptr)
                profile->Save();
        }
    }

    bool idleFrame = false;
    if (m_state == BS_PLAYING && working) {
        // A disabled hint button is one that is cooling down; the time runs only in play.
        if (m_hintButton != nullptr && !m_hintButton->IsEnabled()) {
            m_hintCooldown -= dt;
            if (m_hintCooldown <= 0.f)
                m_hintButton->SetEnable(true);
        }
        if (m_shuffleButton != nullptr && level != nullptr)
            m_shuffleButton->SetVisible(level->m_shufflesLeft > 0);
        if (m_gameField.IsIdle()) {
            IdleHousekeeping(dt);
            idleFrame = true;
        }
    }
    // One busy frame clears all three timers, so the limits in IdleHousekeeping measure unbroken
    // idleness.
    if (!idleFrame)
        m_idleTime = m_lizardTime = m_idleEffectTime = 0.f;

    m_flyAnimator.Update(dt);
    board_parts::UpdateTotems(*this, dt);
    cGameForm::Update(dt);
    if (!life)
        return;
    m_crystalReceiver.Update(dt);
    UpdateTexts(dt);

    // The form's state is asked for again because the value in working was read before the form's
    // update.
    if (m_state == BS_PLAYING && GetState() == FORM_STATE_WORKING)
        TestLevelEnd(idleFrame);
}

// Moves the level on by at most one state per frame. A countdown leads to the deal and then to
// play; time up leads through the bonus discharge to settling. A won puzzle round is cleared and
// followed by the next round or the completed puzzle, and a failed one is cleared and restarted.
// Settling itself ends in Update.
void cBoard::StepState(float dt)
{
    Profile* profile = Profile::m_active;
    switch (m_state) {
    case BS_DEALING:
        if (m_gameField.GetChipAnimators().empty())
            m_state = BS_PLAYING;
        break;
    case BS_COUNTDOWN:
        if (!Plays(m_startTextEffect, "start_in_countdown"))
            m_state = BS_DEALING;
        break;
    case BS_TIME_UP:
        if (!Plays(this, "time_is_up_effect"))
            m_state = BS_BONUS_DISCHARGE;
        break;
    case BS_BONUS_DISCHARGE:
        m_stateTimer += dt;
        // Holds off while chips are being shuffled, and leaves more than 0.2 between one discharge
        // and the next.
        if (board_parts::IsShuffling(*this) || m_stateTimer <= 0.2f)
            break;
        m_stateTimer = 0.f;
        // Sets off one bonus chip per turn and returns. Each turn scans from the first cell again,
        // so bonus chips that have moved or arrived since are still found. When none is left that
        // is unlocked and unblocked, the board goes on to settle.
        for (sCell& cell : m_gameField.GetCells())
            if (!cell.m_locked && cell.m_chip != nullptr && !cell.m_chip->IsBlocked() &&
                cell.m_chip->GetBonus() != nullptr) {
                cell.m_chip->Explode("color_discard", true);
                return;
            }
        m_state = BS_SETTLING;
        break;
    case BS_PUZZLE_INTRO:
        if (Plays(m_effectsParent, "start_in_countdown"))
            break;
        if (m_helpManager != nullptr)
            m_helpManager->ShowHelp("tutor_puzzle", "tutor_window_big", m_gameField.GetCenterOfTheField(), nullptr);
        // The countdown waits until the help window is gone; without a help manager it starts at
        // once.
        if (m_helpManager == nullptr || !m_helpManager->IsHelpVisible())
            StartCountDown(false);
        break;
    case BS_ROUND_WON:
    case BS_ROUND_FAILED:
        // Here the timer runs down, from the 1 that TestLevelEnd sets, whereas the discharge
        // counts it up.
        m_stateTimer -= dt;
        if (m_stateTimer < 0.f && !Plays(m_effectsParent, "start_in_countdown")) {
            m_state = m_state == BS_ROUND_WON ? BS_ROUND_WON_CLEARING : BS_ROUND_FAILED_CLEARING;
            m_gameField.AnimateEndLevel();
            // Wound up again for the clearing state, which waits for the timer and the text effect
            // before it acts.
            m_stateTimer = 1.f;
        }
        break;
    case BS_ROUND_WON_CLEARING:
        m_stateTimer -= dt;
        if (m_stateTimer >= 0.f || Plays(m_effectsParent, "start_in_countdown"))
            break;
        // A round below 2 leads to the next one; round 2 completes the puzzle. The number is
        // raised before LoadPuzzleLevel runs.
        if (m_puzzleRound < 2) {
            ++m_puzzleRound;
            if (m_helpManager != nullptr)
                m_helpManager->Stop();
            m_crystalReceiver.Reset();
            m_scoreAnimator.SetValue(0);
            // With the history cleared, going back cannot reach into the round before;
            // IdleHousekeeping takes the new round's first snapshot once the field is idle.
            m_snapshotPending = true;
            if (profile != nullptr)
                profile->GetLevelHistory().clear();
            LoadPuzzleLevel();
            Startup();
        } else {
            if (profile != nullptr) {
                profile->SetVariable("global.puzzleLevel", "0");
                profile->SetFreeStars(profile->GetFreeStars() + 1);
                profile->SetNewStars(profile->GetStoreState().value + 1);
            }
            m_puzzleRound = -1;
            m_state = BS_PUZZLE_COMPLETE;
            Profile::AddBonusStar(1);
            // BS_PUZZLE_COMPLETE waits for this motion on the board. If the effect cannot start,
            // that state simply passes on.
            StartTextEffect("star_getting", this, "win_star_3", std::wstring());
            board_parts::PlaySoundOnce("extra_star_achieved");
        }
        break;
    case BS_ROUND_FAILED_CLEARING:
        m_stateTimer -= dt;
        if (m_stateTimer < 0.f && !Plays(m_effectsParent, "start_in_countdown"))
            Restart(true);
        break;
    case BS_PUZZLE_COMPLETE:
        if (!Plays(this, "win_star_3")) {
            m_state = BS_RESULTS;
            Stop();
            // The action is only stored here, after the form has been told to stop.
            m_pendingAction = "on_shop";
        }
        break;
    default:
        break;
    }
}

// Called by Update only in play, with the form working and the field idle. It takes the pending
// puzzle snapshot, keeps classic and timed boards playable, offers help and plays the timed
// level's idle effects.
void cBoard::IdleHousekeeping(float dt)
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    Match3Level& level = profile->GetLevel();
    if (m_puzzleMode && m_snapshotPending) {
        m_snapshotPending = false;
        // The level is copied first, then the copy's board stream is emptied and rewound and the
        // present field written into it. Without the emptying, old board data could remain behind
        // the new.
        profile->GetLevelHistory().push_back(level);
        Match3Level& snapshot = profile->GetLevelHistory().back();
        snapshot.m_board.resize(0);
        snapshot.m_board.seek(0, SEEK_OFFSET_BEGIN);
        board_parts::SaveField(*this, &snapshot.m_board);
    }
    if (level.m_mode == Match3Level::MODE_CLASSIC || level.m_mode == Match3Level::MODE_TIMED) {
        const int moves = CountMoves();
        // A board without moves is reshuffled at once, before any help is considered.
        if (moves == 0)
            m_gameField.Shuffle();
        const sGameStat& stat = profile->GetStat();
        // Help is offered only after level time 4, with a zero count from m_chipTimes for that
        // span, no hint already wanted and no help window open.
        if (stat.m_levelTime > 4.f && stat.m_chipTimes.GetCount(stat.m_levelTime, 4.f) == 0 &&
            m_gameField.GetHintManager().GetWanted() == 0 && m_helpManager != nullptr && !m_helpManager->IsHelpVisible()) {
            HelpWindow* window = nullptr;
            // The order matters: a last remaining move first brings up the shuffle tutorial, if it
            // has not been shown. Otherwise a hint is given automatically, but only once the hint
            // tutorial has been shown; until then the tutorial comes first.
            if (moves == 1 && !m_helpManager->IsHelpShown("tutor_shuffle")) {
                window = m_helpManager->ShowHelp("tutor_shuffle", IsSmallScreen() ? "tutor_shuffle" : "tutor_down_right",
                                                 m_shuffleButton, nullptr);
            } else if (m_helpManager->IsHelpShown("tutor_hint")) {
                // Goes through the button's own handler, so an automatic hint follows the same
                // path as a click.
                OnHintButtonClicked(nullptr);
            } else {
                window = m_helpManager->ShowHelp("tutor_hint", IsSmallScreen() ? "tutor_down" : "tutor_down_right",
                                                 m_hintButton, m_hintButton);
            }
            // Stays null after an automatic hint. A tutorial window opened here leaves the screen
            // undimmed and has no OK button.
            if (window != nullptr) {
                window->SetScreenBlackOut(false);
                window->SetShowOkButton(false);
            }
        }
    }
    if (level.m_mode == Match3Level::MODE_TIMED) {
        m_idleTime += dt;
        m_lizardTime += dt;
        m_idleEffectTime += dt;
        // m_idleTime measures the whole idle stretch and m_lizardTime the time since the last
        // lizard, so one appears after 20 and the next no sooner than 20 later.
        if (m_idleTime > 20.f && m_lizardTime > 20.f && !Plays(this, "lizard1") && !Plays(this, "lizard2") &&
            !Plays(this, "lizard3")) {
            // The remainder is 0, 1 or 2, which picks lizard1, lizard2 or lizard3.
            const std::string lizard = "lizard" + std::to_string(1 + math_lib::rand() % 3);
            motion().Play(lizard);
            animation().Play(lizard);
            m_lizardTime = 0.f;
        }
        if (m_idleTime > 4.f && m_idleEffectTime > 4.f) {
            m_idleEffectTime = 0.f;
            StartIdleEffect(0);
        }
    }
}

// Decides by mode whether the level is over, sets the next state and starts what the player sees
// and hears. Only the puzzle mode needs an idle field.
void cBoard::TestLevelEnd(bool idleFrame)
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    Match3Level& level = profile->GetLevel();
    switch (level.m_mode) {
    case Match3Level::MODE_TIMED:
        // Asked every frame, so the warning starts again whenever it has run out, until the time
        // is up.
        if (level.m_elapsedTime >= kWarningTime && !board_parts::IsSoundPlaying("warning"))
            board_parts::PlaySoundOnce("warning");
        if (level.m_elapsedTime >= kTimedLevelLength) {
            m_state = BS_TIME_UP;
            // The discharge that follows counts this timer up, so it has to start from 0.
            m_stateTimer = 0.f;
            board_parts::StopSound("warning");
            board_parts::StopMusic();
            board_parts::PlaySoundOnce("lifelost");
            board_parts::DeactivateTotems(*this);
            if (m_sand)
                m_sand->SetScoreFrenzyDisabled(true);
            StartTextEffect("time_is_up_effect", this, "time_is_up_effect", std::wstring());
        }
        break;
    case Match3Level::MODE_CLASSIC:
        if (m_crystalReceiver.IsFinished()) {
            m_state = BS_BONUS_DISCHARGE;
            ShowResults(m_match3StatsForm);
        }
        break;
    case Match3Level::MODE_PUZZLE: {
        // A round is judged only when all is at rest: field, effects 10 and 11, crystals and
        // flying objects. Judging earlier could fail a round whose last match is still playing
        // out.
        if (!idleFrame || m_gameField.IsEffectPlaying(11) || m_gameField.IsEffectPlaying(10) ||
            m_crystalReceiver.IsAnimationPlaying() || m_flyAnimator.GetRunningCount() + m_flyAnimator.GetPendingCount() != 0)
            break;
        std::vector<sCell*> cells;
        m_gameField.GetCellsWithChips(cells, true);
        cTextManager* texts = Singletone<cTextManager>::instance();
        // The win is tested first, because an empty board has no moves either and would otherwise
        // count as failed.
        if (cells.empty()) {
            StartTextEffect("puzzle_win_text_effect", m_effectsParent, "start_in_countdown",
                            texts->get_text("puzzle_round_win"));
            m_state = BS_ROUND_WON;
            ReportMinigame(1);
            board_parts::PlaySoundOnce("puzzle_win");
            m_stateTimer = 1.f;
        } else if (CountMoves() == 0) {
            StartTextEffect("puzzle_fail_text_effect", m_effectsParent, "start_in_countdown",
                            texts->get_text("puzzle_round_fail"));
            m_state = BS_ROUND_FAILED;
            ReportMinigame(2);
            m_stateTimer = 1.f;
        }
        break;
    }
    default:
        break;
    }
}

// Runs the results form if the slot already holds it, passing on the slot's delete-on-stop setting
// before the run and calling the loaded callback after it. Otherwise it asks the slot to load the
// form.
template <class T>
void cBoard::ShowResults(safe_game_form<T, false>& slot)
{
    if (T* form = slot.m_pForm) {
        form->m_bDeleteOnStop = slot.m_bDeleteOnStop;
        form->Run();
        slot.m_onLoaded(form);
    } else {
        slot.Load(true);
    }
}

// The template's body is in this source file, so a form type used from another source file needs
// its own line here.
template void cBoard::ShowResults(safe_game_form<TimedStatsForm, false>&);
template void cBoard::ShowResults(safe_game_form<cMatch3StatsForm, false>&);

// Searches the whole field for moves on each call and keeps no result, so calling it every idle
// frame repeats the search.
int cBoard::CountMoves()
{
    std::vector<sMatchHint> moves;
    cMatchHelper(&m_gameField).findHints(moves);
    return static_cast<int>(moves.size());
}

void cBoard::LoadCrystals(const std::vector<int32_t>& colours)
{
    std::vector<eChipColor> crystals;
    crystals.reserve(colours.size());
    // The stored numbers are taken as eChipColor values unchanged and in order, so renumbering the
    // enum would change what saved lists mean.
    for (int32_t colour : colours)
        crystals.push_back(static_cast<eChipColor>(colour));
    m_crystalReceiver.LoadCrystals(crystals);
}
