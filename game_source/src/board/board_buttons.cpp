// The level form's buttons (menu, hint, shuffle, the puzzle's undo, restart
// and skip) and where the player goes after a level: the results forms'
// buttons, a replay, the puzzle that follows a level, the level screen, the
// stage map or the store.
#include <cstdio>
#include <vector>

#include "board.h"
#include "board_level_parts.h"
#include "object_text.h"
#include "profile.h"
#include "text_manager.h"
#include "xml_parameters.h"

// ---------------------------------------------------------------------------
// Buttons

void cBoard::OnMenuButtonClicked(cGameObject*) { CallAction("on_menu"); }

// A null button shows the hint and plays its sound without charge: the cooldown, the disabled
// button and the score cost apply only when a button object is passed.
void cBoard::OnHintButtonClicked(cGameObject* button)
{
    if (m_state != BS_PLAYING || (m_helpManager != nullptr && m_helpManager->IsHelpHold()) ||
        board_parts::IsShuffling(*this))
        return;
    board_parts::ShowOneHint(*this);
    board_parts::PlaySoundOnce("hint");
    if (button == nullptr)
        return;
    m_hintCooldown = kHintCooldown;
    if (m_hintButton != nullptr)
        m_hintButton->SetEnable(false);
    if (Profile* profile = Profile::m_active) {
        int32_t& score = profile->GetLevel().m_score;
        // The cost never takes the score below zero: a score equal to or under kHintCost becomes
        // 0.
        score = score - kHintCost > 0 ? score - kHintCost : 0;
    }
}

void cBoard::OnShuffleButtonClicked(cGameObject*)
{
    Profile* profile = Profile::m_active;
    if (m_state != BS_PLAYING || (m_helpManager != nullptr && m_helpManager->IsHelpHold()) || profile == nullptr ||
        profile->GetLevel().m_shufflesLeft < 1)
        return;
    // A shuffle is spent only when the field reports that it did one; a refused shuffle leaves the
    // count as it was.
    if (m_gameField.Shuffle())
        --profile->GetLevel().m_shufflesLeft;
}

// Undo rebuilds the whole board from a snapshot in the level history instead of reversing single
// moves. With two snapshots and no move pending, the newer one is dropped and the older loaded;
// with one left, that one is simply loaded again.
void cBoard::OnBackButtonClicked(cGameObject*)
{
    Profile* profile = Profile::m_active;
    if (m_state != BS_PLAYING || (m_helpManager != nullptr && m_helpManager->IsHelpHold()) || profile == nullptr ||
        profile->GetLevel().m_mode != Match3Level::MODE_PUZZLE)
        return;
    std::vector<Match3Level>& history = profile->GetLevelHistory();
    // The top snapshot is the present state unless a move is still pending.
    if (!m_snapshotPending && history.size() > 1)
        history.pop_back();
    if (history.empty())
        return;
    // The snapshot is copied and its entry stays in the history, where it is now the record of the
    // present state.
    const Match3Level snapshot = history.back();
    // Kill has to come before the load: it empties the field and zeroes the score animator, which
    // would wipe out anything restored earlier.
    Kill();
    // Reading moves the stream's position and the snapshot is const, so the load works on a second
    // copy.
    Match3Level from = snapshot;
    from.m_board.seek(0, SEEK_OFFSET_BEGIN);
    board_parts::LoadField(*this, &from.m_board);
    m_scoreAnimator.SetValue(snapshot.m_score);
    // The receiver shows the snapshot's crystals only, not them twice.
    m_crystalReceiver.Reset();
    LoadCrystals(snapshot.m_collectedColors);
    // The board now matches the top snapshot, so the next undo has to drop that one first.
    m_snapshotPending = false;
    if (cGameObject* moves = children().FindChildRec("scores_full"))
        if (moves->GetType() == std::string("text")) {
            char key[96];
            // For level 4 in round 2 the key is "puzzle_levels/l4/round2/count".
            std::snprintf(key, sizeof key, "puzzle_levels/l%i/round%i/count", snapshot.m_levelNumber,
                          PuzzleRoundNumber());
            const int count = Singletone<XmlParameters>::instance()->GetInt(key);
            SetObjectText(moves, Singletone<cTextManager>::instance()->get_text("min_moves") + L" " +
                                     std::to_wstring(count));
        }
    m_gameField.m_refillEnabled = false;
    m_state = BS_PLAYING;
    // Assigned last, so that anything the steps above changed in the level gives way to the
    // snapshot.
    profile->GetLevel() = snapshot;
}

void cBoard::OnRestartButtonClicked(cGameObject*) { Restart(true); }

void cBoard::OnSkipButtonClicked(cGameObject*)
{
    // m_puzzleRound counts from 0, so 2 is the third and last round: once that is won there is
    // nothing left to skip.
    if (m_state == BS_PUZZLE_COMPLETE || (m_state == BS_ROUND_WON_CLEARING && m_puzzleRound == 2) ||
        GetState() != FORM_STATE_WORKING)
        return;
    // Reported before OnNext, which in a puzzle stops the form.
    ReportMinigame(0);
    OnNext(nullptr);
}

// ---------------------------------------------------------------------------
// Results forms and navigation

void cBoard::OnTimedStatFormLoadComplete(TimedStatsForm* form)
{
    form->SetAction("on_ls", MakeCallback(this, &cBoard::OnLevelScreen));
    form->SetAction("on_next", MakeCallback(this, &cBoard::OnNext));
    form->SetAction("on_ss", MakeCallback(this, &cBoard::OnStageScreen));
    form->SetAction("on_shop", MakeCallback(this, &cBoard::OnShop));
    form->SetAction("on_finished", MakeCallback(this, &cBoard::OnFinished));
    form->SetHelpManager(m_helpManager);
}

void cBoard::OnMatch3StatFormLoadComplete(cMatch3StatsForm* form)
{
    form->SetAction("on_replay", MakeCallback(this, &cBoard::OnReplayMatch3));
    // The same way out as the timed form's "on_next".
    form->SetAction("on_ok", MakeCallback(this, &cBoard::OnNext));
}

void cBoard::OnReplayMatch3(cGameObject*)
{
    if (cMatch3StatsForm* form = m_match3StatsForm.m_pForm) {
        // The results form is stopped before the restart, with its before-stop callback called by
        // hand first.
        m_match3StatsForm.m_onBeforeStop(form);
        form->Stop();
    }
    Restart(true);
}

void cBoard::OnNext(cGameObject*)
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    switch (profile->GetLevel().m_mode) {
    case Match3Level::MODE_PUZZLE:
        // Clears the puzzle number that OnFinished stored.
        profile->SetVariableInt("global.puzzleLevel", 0);
        Stop();
        m_pendingAction = "on_shop";
        break;
    case Match3Level::MODE_TIMED:
        Restart(true);
        break;
    default:
        break;
    }
}

void cBoard::OnLevelScreen(cGameObject*)
{
    Stop();
    // The action is only noted here; SelectState calls it when the form reaches
    // FORM_STATE_STOPPED.
    m_pendingAction = "on_ls";
}

void cBoard::OnStageScreen(cGameObject*)
{
    Stop();
    m_pendingAction = "on_ss";
}

void cBoard::OnShop(cGameObject*)
{
    Stop();
    m_pendingAction = "on_shop";
}

void cBoard::OnFinished(cGameObject*)
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    // The profile's current level is already the next one: a current level of 6 means that level 5
    // was finished.
    const int finished = profile->GetCurrentLevel() - 1;
    for (int i = 0; i < 14; ++i)
        if (PUZZLE_FOLLOWS_LEVEL[i] == finished) {
            // Puzzles are numbered from 1, so a match at index 2 starts puzzle 3. The level has to
            // become a puzzle before Restart, which chooses its setup by the level's mode and
            // number.
            profile->GetLevel().SetUpPuzzle(i + 1);
            profile->SetVariableInt("global.puzzleLevel", i + 1);
            Restart(true);
            return;
        }
    // Equal stage values lead back to the level screen, different ones to the store.
    const bool sameStage = profile->GetVariableInt("global.animateProgressToStage") == profile->GetStageProgress();
    Stop();
    m_pendingAction = sameStage ? "on_ls" : "on_shop";
}
