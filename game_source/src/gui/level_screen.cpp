/*
 * Shows one stage's levels as chests on a ring of columns, lets the player turn the ring and start
 * a level, and plays the progress won since the last visit. UpdateStage poses the chests from the
 * profile and notes what is still to be animated; the lift-up wave then leads into those
 * animations. Update drives it all through m_animState, which stands still while the ring turns.
 * Play and shop start an animation, stop the form and leave an action in m_pendingAction;
 * OnDisappear holds the form until the state is Idle again, and RaisePending calls the action at
 * that point.
 */
#include "level_screen.h"

#include <cmath>
#include <cstdio>

#include "chest_object.h"
#include "game_core_hooks.h"
#include "game_finish_window.h"
#include "game_magic_emitter.h"
#include "input.h"
#include "levels.h"
#include "log.h"
#include "match3_level.h"
#include "platform_manager.h"
#include "profile.h"
#include "scene_resource.h"
#include "screen_format.h"
#include "screen_tools.h"

namespace {

const int kLastStage = 4;
const float kWaveStep = 0.3f;       // seconds a wave waits at each pair of columns
const float kMedalSlotPause = 0.2f;
const float kSwipeThreshold = 20.f;
const float kFlightTime = 1.f;

Profile* Active() { return Profile::m_active; }

void Enable(cGameObject* root, const char* name, bool enabled)
{
    if (cGameObject* object = root->children().FindChildRec(name))
        object->SetEnable(enabled);
}

// Whether the level offers an extra star (a level without a record does not).
bool OffersStar(int level)
{
    const TimedLevelDesc* desc = Singletone<Levels>::instance()->FindTimedById(level);
    return desc != nullptr && desc->chest;
}

// The level the screen stands on: the level record's, when it holds a
// timed level (the one last played, or left in play).  After a puzzle, or
// a developer's classic level, the record names no level of the ring, and
// the reached level stands for it.
int CurrentLevel(Profile* profile)
{
    if (profile == nullptr)
        return 1;
    const Match3Level& level = profile->GetLevel();
    return level.m_mode == Match3Level::MODE_TIMED ? level.m_levelNumber : profile->GetCurrentLevel();
}

// Makes `level` the current one.  Only a timed record takes the number,
// and only the number: the record is not set up anew.  A level left in play
// keeps its number as well, so that its board is offered again as the
// level it was played as (Play sets the chosen level up).
void SetCurrentLevel(Profile* profile, int level)
{
    Match3Level& record = profile->GetLevel();
    if (record.m_mode == Match3Level::MODE_TIMED && !record.IsLeftInPlay())
        record.m_levelNumber = level;
}

}  // namespace

LevelScreen::LevelScreen(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
{
    // Only the holder of the finish window is set up here. The window itself is asked for in the
    // GetBrilliant state, after the last chest of the last stage.
    m_gameFinishForm.m_name = "game_finish";
    m_gameFinishForm.m_pParent = this;
    m_gameFinishForm.m_onLoaded = MakeCallback(this, &LevelScreen::OnGameFinishWindowLoadComplete);

    SetPreloaderProgress(0.1f);
    res_ptr<cSceneResource> scene = Singletone<cScreenFormatLoader>::instance()->LoadSceneResource("level_screen_form");
    if (scene && scene->get() != nullptr)
        Load(scene->get());
    SetPreloaderProgress(0.5f);

    m_slideArea = children().FindChildRec("slide_area");
    m_chestClick = children().FindChildRec("chest_click");
    // DoProcessInput does nothing unless both areas exist, so a scene without "slide_area" takes
    // its swipes on the chest's click area instead.
    if (m_slideArea == nullptr)
        m_slideArea = m_chestClick;

    ApplyActionRec("left", "on_click", MakeCallback(this, &LevelScreen::OnLeft));
    ApplyActionRec("right", "on_click", MakeCallback(this, &LevelScreen::OnRight));
    ApplyActionRec("play", "on_click", MakeCallback(this, &LevelScreen::OnPlay));
    ApplyActionRec("shop", "on_click", MakeCallback(this, &LevelScreen::OnShop));
    ApplyActionRec("map", "on_click", MakeCallback(this, &LevelScreen::OnMap));
    ApplyActionRec("minigame", "on_click", MakeCallback(this, &LevelScreen::OnMinigame));
    SetAction("on_credits_stopped", MakeCallback(this, &LevelScreen::OnCreditsStopped));

    // The columns must be collected before SetPosition and LoadStage, which clamp the position to
    // their count and hang one chest on each.
    children().FindChildrenRec(m_columns, "column", 1);
    for (cGameObject* column : m_columns)
        column->SetEnable(false);

    LoopName(this, "effect");
    LoopName(this, "movie_effect");

    SetPosition(0);
    LoadStage(Active() != nullptr ? Active()->GetVariableInt("global.currentStage") : 0);

    m_emitter = new cGameMagicEmitter("emitter", this);
    m_emitter->SetResource("chest_complete_emitter");
    // The animator moves the emitter along the path that SwitchAnimState lays out for the chest
    // flight.
    m_flightAnimator.m_target = m_emitter;

    SetPreloaderProgress(1.f);
}

LevelScreen::~LevelScreen() { LOG_MESSAGE("LevelScreen::~LevelScreen()"); }

// ---------------------------------------------------------------------------
// Columns, chests and the stage

cGameObject* LevelScreen::Column(int index) const
{
    return index >= 0 && index < ColumnCount() ? m_columns[index] : nullptr;
}

// The far side of the ring, where the lift-up wave ends and the lift-down wave starts: with 8
// columns, position 6 gives (6 + 4) % 8 = 2.
int LevelScreen::Opposite() const
{
    const int n = ColumnCount();
    return n > 0 ? (m_position + n / 2) % n : 0;
}

// Null while no chests are loaded, so callers have to allow for it.
ChestObject* LevelScreen::GetSelectedChest() const
{
    return m_position >= 0 && m_position < static_cast<int>(m_chests.size()) ? m_chests[m_position] : nullptr;
}

void LevelScreen::Tint(int column, float grey)
{
    if (cGameObject* c = Column(column)) {
        c->geometry().SetLocalColor(sColor{grey, grey, grey, 1.f});
        c->geometry().MarkColorChanged();
    }
}

void LevelScreen::SetPosition(int position)
{
    const int n = ColumnCount();
    // The position is clamped here, not wrapped as in Scroll. The upper bound comes first so that
    // a ring without columns ends on 0 and not on -1.
    if (position > n - 1)
        position = n - 1;
    if (position < 0)
        position = 0;
    // Both positions become equal, so no column is left to fade from. The ring is put straight
    // into the last frame of its turn, without playing it.
    m_prevPosition = m_position = position;
    for (int i = 0; i < n; ++i)
        Tint(i, 0.7f);
    Tint(position, 1.f);
    SetEndPose(this, Numbered("chest_rotate_", position + 1));
}

// Replaces the chests by those of another stage. A stage has 8 levels and column j holds level
// stage * 8 + j + 1, so stage 2 shows levels 17 to 24 on 8 columns, and level 20 stands at
// position 20 - 16 - 1 = 3. A current level outside the stage is clamped to the first or last
// column.
void LevelScreen::LoadStage(int stage)
{
    m_stage = stage;
    m_animState = Idle;
    m_progressPending = m_chestEffectPending = false;
    for (ChestObject* chest : m_chests)
        cGameObject::Delete(chest);
    // The list is emptied right after the deletes, so that GetSelectedChest can't hand out a
    // deleted chest.
    m_chests.clear();
    SetPosition(CurrentLevel(Active()) - stage * 8 - 1);
    for (int j = 0; j < ColumnCount(); ++j) {
        cGameObject* holder = m_columns[j]->children().FindChildRec("chest");
        ChestObject* chest = new ChestObject("chest", holder != nullptr ? holder : m_columns[j]);
        chest->Init(true);
        chest->LoadByLevel(stage * 8 + j + 1);
        m_chests.push_back(chest);
    }
}

// Brings the chests that LoadStage made into the poses the profile calls for. What was won since
// the last visit is left in its old pose and marked in two flags: m_progressPending for a level to
// unlock, m_chestEffectPending for a completed chest that flies to its progress slot first.
// AfterWave uses them up once the columns are raised.
void LevelScreen::UpdateStage()
{
    Profile* profile = Active();
    for (int j = 0; j < static_cast<int>(m_chests.size()); ++j)
        m_chests[j]->LoadByLevel(m_stage * 8 + j + 1);
    PlayName(this, "reset");
    if (m_stage == kLastStage)
        PlayName(this, "set_brilliant");
    m_animState = Idle;
    m_progressPending = m_chestEffectPending = false;
    if (profile == nullptr)
        return;

    // A won level is shown first; the reached level is only read.
    const int reached = profile->GetCurrentLevel();
    const int toLevel = profile->GetVariableInt("global.animateProgressToLevel");
    int current = CurrentLevel(profile);
    // The variable names the level to unlock, so the screen opens on the one before it: 12 on
    // stage 1 gives level 11 and position 11 - 8 - 1 = 2.
    if (toLevel != 0) {
        current = toLevel - 1;
        SetCurrentLevel(profile, current);
    }
    SetPosition(current - m_stage * 8 - 1);
    const int toStage = profile->GetVariableInt("global.animateProgressToStage");
    if (m_position < ColumnCount() - 1 || toStage != -1) {
        // If the level just won is on this stage, its chest flies and the next one unlocks. If the
        // level to unlock is the stage's first, the level before it lies on the previous stage: 9
        // on stage 1 gives position -1, clamped to 0, and only the unlock is played.
        if (toLevel > 0) {
            if (GetLevel() == toLevel - 1)
                m_progressPending = m_chestEffectPending = true;
            else if (m_position == 0)
                m_progressPending = true;
        }
        // While a stage change is pending too, the level variable is kept, so that a later
        // UpdateStage can still play the unlock on the new stage.
        if (toStage == -1)
            profile->SetVariable("global.animateProgressToLevel", "0");
    }

    for (int j = 0; j < static_cast<int>(m_chests.size()); ++j) {
        ChestObject* chest = m_chests[j];
        const int level = m_stage * 8 + j + 1;
        const sTimedLevelSaveData& save = profile->GetTimedLevelSaveData(level);
        bool allMedals = true;
        const std::vector<ChestObject::sChestMedal>& coins = chest->GetCoins();
        for (int k = 0; k < chest->GetMedalCount(); ++k) {
            const bool won = save.HasMedal(k);
            // The coins get the same end poses below whether won or not; visibility alone tells
            // them apart.
            if (k < static_cast<int>(coins.size()) && coins[k].coin != nullptr)
                coins[k].coin->SetVisible(won);
            allMedals = allMedals && won;
        }
        SetEndPose(chest, "rotate");
        SetEndPose(chest, "win_medal");
        if (allMedals) {
            SetEndPose(chest, "open_chest");
            PlayName(chest, "idle_chest");
            // A random starting point keeps the opened chests from moving in step.
            SetNameProgress(chest, "idle_chest", math_lib::frand());
            // The chest about to fly is left out, because the ChestComplete state waits for this
            // same name to play. On the last column the key or brilliant waits with it and is
            // played afterwards.
            if (!(m_chestEffectPending && level == reached - 1)) {
                SetEndPose(this, Numbered("chest_complete_", j + 1));
                if (j == ColumnCount() - 1)
                    SetEndPose(this, m_stage == kLastStage ? "get_brilliant" : "get_key");
            }
        }
        // Levels up to the reached one rest unlocked, except the reached one while its unlock is
        // pending: it stays locked so that StartUnlock has chains to break.
        if (level <= reached && !(level == reached && m_progressPending)) {
            SetEndPose(chest, "unlock");
            for (int k = 1; k <= chest->GetMedalCount(); ++k)
                SetEndPose(chest, Numbered("unlock2_", k));
            if (OffersStar(level)) {
                SetEndPose(chest, "show_slot_star");
                if (save.m_flag)
                    SetEndPose(chest, "show_star");
            }
        } else {
            PlayName(chest, "set_locked");
        }
    }
    // The progress turns the ring on to the reached level: the screen comes
    // back on it.
    if (m_progressPending)
        SetCurrentLevel(profile, reached);
}

// ---------------------------------------------------------------------------
// The form

void LevelScreen::Run()
{
    // Starting the name and stopping it at once rests each column at the beginning of "lift_up",
    // from where the wave raises it.
    for (cGameObject* column : m_columns) {
        PlayName(column, "lift_up");
        column->motion().Stop("lift_up");
        column->animation().Stop("lift_up");
    }
    UpdateStage();
    cGameForm::Run();
}

// The lift-up wave starts with the appear phase, so Run must have called UpdateStage by then: the
// wave begins at the position set there and ends in the flags set there.
void LevelScreen::SelectState(enGameFormState state)
{
    if (state == FORM_STATE_DISAPPEAR)
        PlayName(this, "hide_gamepanel");
    else if (state == FORM_STATE_APPEAR)
        StartLiftUpAnim();
    cGameForm::SelectState(state);
}

bool LevelScreen::OnDisappear(float dt)
{
    // Keeps the form in its disappear phase until the running animation has come back to Idle.
    // Without this the form could go before the columns have moved and the pending action is
    // raised.
    if (m_animState != Idle)
        return false;
    return cGameForm::OnDisappear(dt);
}

void LevelScreen::Stop()
{
    if (m_helpManager != nullptr)
        m_helpManager->StopSmooth();
    cGameForm::Stop();
}

bool LevelScreen::IsHelpHold() const { return m_helpManager != nullptr && m_helpManager->IsHelpHold(); }

// ---------------------------------------------------------------------------
// Turning the ring and the waves

void LevelScreen::Scroll(int direction)
{
    const int n = ColumnCount();
    // A turn under way refuses another, since m_prevPosition and m_scrollAnim describe just one.
    if (m_highlightFading || n == 0)
        return;
    m_prevPosition = m_position;
    // The added n keeps a step back from 0 positive: with 8 columns, (-1 % 8 + 8) % 8 = 7.
    m_position = ((m_position + direction) % n + n) % n;
    // The name is that of the column arrived at, with a suffix for the direction: from position 2,
    // a step back plays "chest_rotate_2_back" and a step forward "chest_rotate_4".
    m_scrollAnim = Numbered("chest_rotate_", m_position + 1) + (direction < 0 ? "_back" : "");
    PlayEffect(direction < 0 ? "columns_rotate_ccw" : "columns_rotate_cw");
    PlayName(this, m_scrollAnim);
    m_highlightFading = true;
}

void LevelScreen::StartLiftUpAnim()
{
    PlayName(this, "show_panel");
    m_animState = LiftUp;
    PlayName(Column(m_position), "lift_up");
    // Both marks start on the selected column and StepWave moves them apart, one to each side,
    // until they reach the opposite one. StartLiftDownAnim runs the same wave from the opposite
    // column back to the selected one.
    m_waveLeft = m_waveRight = m_position;
    PlayEffect("panel_appear");
}

void LevelScreen::StartLiftDownAnim()
{
    PlayName(this, "hide_panel");
    PlayEffect("panel_disappear");
    m_animState = LiftDown;
    const int start = Opposite();
    PlayName(Column(start), "lift_down");
    m_waveLeft = m_waveRight = start;
}

void LevelScreen::StartPlayAnim()
{
    PlayName(this, "hide_panel");
    // There is no wave here: all columns move at once, and the PlayLift state waits only for the
    // selected one.
    m_animState = PlayLift;
    for (int i = 0; i < ColumnCount(); ++i)
        PlayName(m_columns[i], i == m_position ? "special_lift_up" : "lift_down");
    PlayName(children().FindChildRec("special_lift_up_fx"), "special_lift_up");
    PlayEffect("panel_disappear");
    PlayEffect("column_play");
}

bool LevelScreen::StepWave(const std::string& name, int endColumn, bool sound)
{
    // Called once a frame, answers true when the wave is over. Without columns it is over at once,
    // so the state can't hang.
    const int n = ColumnCount();
    if (n == 0)
        return true;
    cGameObject* left = Column(m_waveLeft);
    cGameObject* right = Column(m_waveRight);
    // With 8 columns from 0 to 4, the marks go 7, 6, 5, 4 and 1, 2, 3, 4 and meet. With an odd
    // count only one mark reaches the end, but the other then stands next to it and no column is
    // left out.
    if (m_waveLeft != endColumn && m_waveRight != endColumn) {
        // A column whose wave name has ended (or that has none) lets the
        // wave go on too.
        auto ready = [&name](cGameObject* c) { return NameTime(c, name) > kWaveStep || !IsPlayingName(c, name); };
        if (ready(left) || ready(right)) {
            m_waveLeft = (m_waveLeft + n - 1) % n;
            m_waveRight = (m_waveRight + 1) % n;
            PlayName(Column(m_waveLeft), name);
            PlayName(Column(m_waveRight), name);
            if (sound)
                PlayEffect("columns_appear");
        }
        return false;
    }
    // The last pair still has to finish its motion before the wave counts as over.
    return !IsPlayingName(left, name) && !IsPlayingName(right, name);
}

void LevelScreen::RaisePending()
{
    m_animState = Idle;
    // The action is copied and cleared before the call, so that a handler which sets a new one
    // doesn't lose it. Idle is set first for the same reason. After a plain lift-up there is no
    // action and the screen just becomes idle.
    const std::string action = m_pendingAction;
    m_pendingAction.clear();
    if (!action.empty())
        CallAction(action);
}

void LevelScreen::StartUnlock()
{
    PlayName(GetSelectedChest(), "unlock");
    PlayEffect("chains_break");
    m_animState = Unlocking;
}

void LevelScreen::AfterWave()
{
    // Nothing to show means the wave only served to arrive or to leave. Otherwise the flags are
    // cleared here, so the progress plays once.
    if (!m_progressPending) {
        RaisePending();
        return;
    }
    m_progressPending = false;
    if (m_chestEffectPending) {
        SwitchAnimState(ChestFlight);
        m_chestEffectPending = false;
    } else {
        StartUnlock();
    }
}

// Only ChestFlight has entry actions; for other values this just sets the state.
void LevelScreen::SwitchAnimState(eAnimState state)
{
    m_animState = state;
    if (state != ChestFlight)
        return;
    cGameObject* front = Column(m_position) != nullptr ? Column(m_position)->children().FindChildRec("chest_front") : nullptr;
    cGameObject* slot = FindNumbered(this, "progress_slot", m_position + 1);
    if (front == nullptr || slot == nullptr) {
        // Nothing to fly between: the chest completes at once.
        PlayName(this, Numbered("chest_complete_", m_position + 1));
        m_animState = ChestComplete;
        return;
    }
    cVector3d from = front->geometry().GetCurrentWorld().GetTranslation();
    cVector3d to = slot->geometry().GetCurrentWorld().GetTranslation();
    // Both ends take the same depth, one unit along z from the chest's front, so the flight stays
    // in one plane: a front at z 5 gives 6 for both.
    from.z = to.z = from.z + 1.f;
    m_flightAnimator.Clear();
    m_flightAnimator.m_keys.push_back(sSimpleAnimatorKey(0.f, cMatrix4x4(from)));
    m_flightAnimator.m_keys.push_back(sSimpleAnimatorKey(kFlightTime, cMatrix4x4(to)));
    m_flightAnimator.m_playing = true;
    // A step of zero time puts the emitter on the first key before its effect starts; otherwise
    // the effect would begin where the last flight left it.
    m_flightAnimator.Update(0.f);
    PlayName(m_emitter, "effect");
    PlayEffect("chest_complete_gold");
}

// ---------------------------------------------------------------------------
// Frames

void LevelScreen::StepAnimState(float dt)
{
    // A won level runs through ChestFlight, ChestComplete, UnlockNext, Unlocking, MedalSlots and,
    // if the level offers a star, SlotStar, then Idle. On the last column ChestComplete leads to
    // GetKey, or on the last stage to GetBrilliant, FinishWindow and Credits.
    ChestObject* chest = GetSelectedChest();
    switch (m_animState) {
    case Idle:
    case Credits:
        break;
    case LiftUp:
        if (StepWave("lift_up", Opposite(), true))
            AfterWave();
        break;
    case LiftDown:
        if (StepWave("lift_down", m_position, false))
            AfterWave();
        break;
    case PlayLift:
        if (Column(m_position) == nullptr || !IsPlayingName(Column(m_position), "special_lift_up"))
            RaisePending();
        break;
    case ChestFlight:
        if (!m_flightAnimator.m_playing) {
            PlayName(m_emitter, "interrupt");
            PlayName(this, Numbered("chest_complete_", m_position + 1));
            m_animState = ChestComplete;
        }
        break;
    case ChestComplete:
        if (!IsPlayingName(this, Numbered("chest_complete_", m_position + 1))) {
            if (m_position == ColumnCount() - 1) {
                const bool last = m_stage == kLastStage;
                m_animState = last ? GetBrilliant : GetKey;
                PlayName(this, last ? "get_brilliant" : "get_key");
                PlayEffect(last ? "brilliant_achieved" : "key_achieved");
            } else {
                // The state is set before the turn. Update doesn't step the states while the ring
                // turns, so UnlockNext runs once the next chest stands in front.
                m_animState = UnlockNext;
                Scroll(+1);
            }
        }
        break;
    case GetKey:
        if (!IsPlayingName(this, "get_key")) {
            m_animState = Idle;
            if (Active() != nullptr)
                Active()->Save();
            CallAction("on_map");
        }
        break;
    case GetBrilliant:
        if (!IsPlayingName(this, "get_brilliant")) {
            // A window that is already there is run directly, so the holder's delete flag and its
            // m_onRun callback have to be applied by hand.
            if (GameFinishWindow* window = m_gameFinishForm.m_pForm) {
                window->m_bDeleteOnStop = m_gameFinishForm.m_bDeleteOnStop;
                window->Run();
                m_gameFinishForm.m_onRun(window);
            } else {
                m_gameFinishForm.Load(true);
            }
            m_animState = FinishWindow;
        }
        break;
    case FinishWindow: {
        const GameFinishWindow* window = m_gameFinishForm.m_pForm;
        // The state waits as long as there is no window yet or the window is appearing or working;
        // leaving those two phases counts as closed.
        if (window != nullptr && window->GetState() != FORM_STATE_APPEAR && window->GetState() != FORM_STATE_WORKING) {
            if (Active() != nullptr)
                Active()->Save();
            m_animState = Credits;
            CallAction("run_credits");
        }
        break;
    }
    case UnlockNext:
        StartUnlock();
        break;
    case Unlocking:
        if (!IsPlayingName(chest, "unlock")) {
            m_medalSlot = 0;
            // With the timer at 0, the first frame that passes time makes it negative and opens
            // the first slot without a pause.
            m_medalTimer = 0.f;
            m_animState = MedalSlots;
        }
        break;
    case MedalSlots:
        // The pause counts down from 0.2: with frames of 0.07 s it goes 0.13, 0.06, -0.01, and the
        // next slot opens on the third frame.
        m_medalTimer -= dt;
        if (m_medalTimer >= 0.f)
            break;
        // The slot number is raised before use, because the names count from 1. After the last
        // slot the timer stays negative once its pause has passed, so the branches below are tried
        // each frame until one ends the state.
        if (chest != nullptr && m_medalSlot < chest->GetMedalCount()) {
            ++m_medalSlot;
            PlayName(chest, Numbered("unlock2_", m_medalSlot));
            PlayEffect("chest_medal_slot_open");
            m_medalTimer = kMedalSlotPause;
        } else if (OffersStar(GetLevel())) {
            PlayName(chest, "show_slot_star");
            m_animState = SlotStar;
        } else if (!IsPlayingName(chest, Numbered("unlock2_", m_medalSlot))) {
            m_animState = Idle;
        }
        break;
    case SlotStar:
        if (!IsPlayingName(chest, "show_slot_star"))
            m_animState = Idle;
        break;
    }
}

void LevelScreen::ShowHints()
{
    if (m_helpManager == nullptr)
        return;
    if (m_animState == Idle)
        m_helpManager->ShowHelp("tutor_level_screen", "tutor_window", cVector3d(0.f, 150.f, 0.f), nullptr);
    // The hint on the play button waits until the first one has been shown and no help is visible.
    if (!m_helpManager->IsHelpVisible() && m_helpManager->IsHelpShown("tutor_level_screen")) {
        cGameObject* play = children().FindChildRec("play");
        const bool small = Singletone<PlatformManager>::instance()->IsSmallScreen();
        if (HelpWindow* hint = m_helpManager->ShowHelp("tutor_play", small ? "tutor_up" : "tutor_up_left", play, play)) {
            hint->SetScreenBlackOut(false);
            hint->SetShowOkButton(false);
            // With the hint up, the shop and map buttons are switched off; OnPlayYes switches them
            // on again.
            Enable(this, "shop", false);
            Enable(this, "map", false);
        }
    }
}

void LevelScreen::Update(float dt)
{
    if (m_flightAnimator.m_playing)
        m_flightAnimator.Update(dt);
    bool turning = false;
    if (m_highlightFading && IsPlayingName(this, m_scrollAnim)) {
        const float t = NameProgress(this, m_scrollAnim);
        // The two columns trade their brightness during the turn: halfway, at t = 0.5, both stand
        // at 0.85.
        Tint(m_prevPosition, 1.f - 0.3f * t);
        Tint(m_position, 0.7f + 0.3f * t);
        turning = true;
    } else {
        m_highlightFading = false;
        // The order matters: after SetPosition both positions are the same column, and the
        // selected one must end up bright.
        Tint(m_prevPosition, 0.7f);
        Tint(m_position, 1.f);
    }
    if (!turning)
        StepAnimState(dt);
    ShowHints();
    cGameForm::Update(dt);
}

// ---------------------------------------------------------------------------
// Input and buttons

bool LevelScreen::DoProcessInput()
{
    // Answers false even after it has acted on a touch.
    if (IsHelpHold() || m_animState != Idle || m_slideArea == nullptr || m_chestClick == nullptr)
        return false;
    const cInput* input = Singletone<cInput>::instance();
    // A release while the ring turns is not a tap, so the end of a quick swipe doesn't start the
    // level.
    if (input->IsReleased(DEVICE_POINTER, 0) && !m_highlightFading && IsTouched(m_chestClick))
        OnPlay(nullptr);
    if (input->IsPressed(DEVICE_POINTER, 0)) {
        // A touch counts as used up until it proves to begin in the slide area, so one that begins
        // elsewhere can't turn the ring by moving into it.
        m_swipeDone = true;
        if (IsTouched(m_slideArea)) {
            m_swipeStart = m_slideArea->get_ray();
            m_swipeDone = false;
        }
    }
    if (input->IsHeld(DEVICE_POINTER, 0) && !m_swipeDone) {
        const cRay current = m_slideArea->get_ray();
        // Start minus current: a touch going from x 100 to 70 gives 30, above the threshold of 20,
        // and turns the ring by +1.
        const float dx = m_swipeStart.origin.x - current.origin.x;
        const float dy = m_swipeStart.origin.y - current.origin.y;
        if (std::fabs(dx) > kSwipeThreshold) {
            if (std::fabs(dy) < std::fabs(dx))
                Scroll(dx < 0.f ? -1 : +1);
            // One touch turns the ring by one column at most. A touch that moved mainly along y is
            // used up here too, without a turn.
            m_swipeDone = true;
        }
    }
    return false;
}

void LevelScreen::OnLeft(cGameObject*)
{
    if (IsIdleAndFree())
        Scroll(-1);
}

void LevelScreen::OnRight(cGameObject*)
{
    if (IsIdleAndFree())
        Scroll(+1);
}

void LevelScreen::OnPlay(cGameObject* sender)
{
    Profile* profile = Active();
    if (!IsIdleAndFree() || profile == nullptr)
        return;
    const int level = GetLevel();
    const int reached = profile->GetCurrentLevel();
    // With level 12 reached, 13 only shakes its locked column, and a shake still playing is not
    // restarted. Level 11 asks first if its star is won or it has none; with the star still open
    // it starts at once, as 12 does.
    if (level > reached) {
        cGameObject* column = Column(m_position);
        if (column != nullptr && !IsPlayingName(column, "locked_chest_click")) {
            PlayName(column, "locked_chest_click");
            PlayEffect("chest_locked_click");
        }
        return;
    }
    if (level < reached && (profile->GetTimedLevelSaveData(level).m_flag || !OffersStar(level))) {
        AskYesNo("chest_empty_text", MakeCallback(this, &LevelScreen::OnPlayYes),
                 MakeCallback(this, &LevelScreen::OnPlayNo));
        return;
    }
    OnPlayYes(sender);
}

void LevelScreen::OnPlayYes(cGameObject*)
{
    if (m_helpManager != nullptr && m_helpManager->IsHelpShown("tutor_play")) {
        Enable(this, "shop", true);
        Enable(this, "map", true);
    }
    StartPlayAnim();
    if (Profile* profile = Active()) {
        // LevelBackground picks its picture by this variable, so it is written before "on_play" is
        // raised.
        profile->SetVariableInt("global.currentStage", m_stage);
        profile->GetLevel().SetUpTimed(GetLevel());
    }
    // The animation must be started before Stop: it takes the state off Idle, which keeps
    // OnDisappear waiting until the action below has been raised.
    Stop();
    m_pendingAction = "on_play";
}

void LevelScreen::OnShop(cGameObject*)
{
    if (!IsIdleAndFree())
        return;
    // The same order as in OnPlayYes; here the action is raised when the lift-down wave has ended.
    StartLiftDownAnim();
    Stop();
    m_pendingAction = "on_shop";
}

void LevelScreen::OnMap(cGameObject*)
{
    if (!IsIdleAndFree())
        return;
    if (Active() != nullptr)
        Active()->Save();
    // The map is called at once, with no animation, no Stop and no pending action.
    CallAction("on_map");
}

void LevelScreen::OnMinigame(cGameObject*) { RunMinigame(); }

// After the last stage the way back to the map goes through here, since the Credits state itself
// does nothing.
void LevelScreen::OnCreditsStopped(cGameObject*) { CallAction("on_map"); }
