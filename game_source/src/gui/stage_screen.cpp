/*
 * Runs the map of five stages: it poses the doors from the active profile, lights the stage under
 * the pointer and starts it on a press. m_blockState ties the parts together: while it is not
 * BLOCK_NONE the map ignores stage presses, and Update moves it on as the animations end, either
 * from key to open door or from a chosen stage to the "on_level_screen" action. The profile
 * variable global.animateProgressToStage holds the zero-based stage whose door is still to open,
 * or -1 for none. Load has to come first, since it supplies the stage and menu objects.
 */
#include "stage_screen.h"

#include <algorithm>
#include <cstdlib>

#include "converter.h"
#include "game_core_hooks.h"
#include "input.h"
#include "levels.h"
#include "object_creator.h"
#include "profile.h"
#include "profile_manager.h"
#include "rate_api.h"
#include "screen_tools.h"
#include "sound_device.h"
#include "sound_manager.h"
#include "sound_player.h"
#include "sound_resource.h"

namespace {

// Stages are counted from 0 in code and in the profile, but from 1 in object and animation names.
// A stage progress equal to kStageCount means that all are completed.
const int kLastStage = 4;
const int kStageCount = 5;
const float kKeyUnlockTime = 2.8f;

int StageProgress() { return Profile::m_active != nullptr ? Profile::m_active->GetStageProgress() : 0; }

int Variable(const char* name) { return Profile::m_active != nullptr ? Profile::m_active->GetVariableInt(name) : 0; }

void SetVariable(const char* name, const std::string& value)
{
    if (Profile::m_active != nullptr)
        Profile::m_active->SetVariable(name, value);
}

cGameObject* Find(const cGameObject* object, const char* name)
{
    return object != nullptr ? object->children().FindChildRec(name) : nullptr;
}

}  // namespace

StageScreen::StageScreen(const std::string& name, cGameObject* parent) : cGameObject(name, parent)
{
    m_birds.AddAnimation("random_birds_1", 25.f, 30.f);
    m_birds.AddAnimation("random_birds_2", 15.f, 20.f);
    m_birds.AddAnimation("random_birds_3", 15.f, 20.f);
    m_doorHighlight = Singletone<cSnd>::instance()->create_player(res_ptr<cSoundResource>("door_highlight"), false);
}

StageScreen::~StageScreen()
{
    // The sound system may already be gone when the map is destroyed, so the player is deleted
    // only while that system is ready.
    if (m_doorHighlight != nullptr && Singletone<cSnd>::m_bReady)
        Singletone<cSnd>::instance()->DeletePlayer(m_doorHighlight);
    m_doorHighlight = nullptr;
}

void StageScreen::Load(cGameObject* root, cGameObject* menu)
{
    m_stageRoot = root;
    m_menu = menu;
    // Clearing first keeps a second Load from leaving pointers to the former root's objects.
    m_stages.clear();
    if (root != nullptr) {
        root->children().SetOwner(this, false);
        // The names start at stage_1, so m_stages[0] is stage_1 and index i goes with number i +
        // 1.
        if (cGameObject* stages = Find(root, "stages"))
            stages->children().FindChildren(m_stages, "stage_", 1);
    }
    SetLabel(Find(menu, "stage_screen_text"), std::wstring());
    if (cGameObject* restart = Find(menu, "restart_game"))
        restart->SetAction("on_click", MakeCallback(this, &StageScreen::OnRestartGame));
}

// ---------------------------------------------------------------------------
// The map's pose

void StageScreen::Reset()
{
    PlayName(this, "reset");
    LoopName(this, "effect");
    LoopName(this, "movie_effect");
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    const int p = profile->GetStageProgress();
    const int e = profile->GetVariableInt("global.animateProgressToStage");
    CheckWinTrophyGreater("stage_complete", p);
    // The first-time trophy and its counter belong to a stage just finished
    // (e names the door to open); stage 1's own door (e 0) opens on a new
    // game.
    if (e != -1) {
        // With all five completed there is no door left to unlock, so the map stays unblocked and
        // Update can ask about a new game.
        m_blockState = p < kStageCount ? BLOCK_UNLOCK_PENDING : BLOCK_NONE;
        if (e != 0 && profile->GetVariableInt("global.levelsWithoutMedalsPerStage") == 0)
            WinTrophy("stage_complete_in_first_time", 1);
        profile->SetVariable("global.levelsWithoutMedalsPerStage", "0");
    }
    // A door that is still to open stays closed here for the unlock animation. With e = 2, doors 1
    // and 2 are posed open and door 3 waits; with e = -1 and p = 2, doors 1 to 3 are open.
    const int open = e != -1 ? e : p + 1;
    for (int n = 1; n <= open; ++n)
        SetEndPose(this, Numbered("door_open_", n));
    for (int n = 1; n <= p; ++n)
        PlayName(this, Numbered("set_stage_completed_", n));
    // Every light starts in its lowered pose, the state LightUpStage checks for before it lowers
    // one again.
    for (std::size_t i = 0; i < m_stages.size(); ++i)
        SetEndPose(this, Numbered("light_down_stage_", static_cast<int>(i) + 1));
    SetTextDesc(p);
}

// The restart window belongs to a finished game with no animation pending. If one is pending,
// Update asks its question first.
void StageScreen::Run(bool animated)
{
    if (StageProgress() == kStageCount && Variable("global.animateProgressToStage") == -1)
        ShowRestartWindow(animated);
}

void StageScreen::Stop()
{
    if (m_helpManager != nullptr)
        m_helpManager->StopSmooth();
    if (m_doorHighlight != nullptr)
        m_doorHighlight->stop(0.5f);
    // The same condition as in Run, so the window is hidden only in the state in which Run shows
    // it.
    if (StageProgress() == kStageCount && Variable("global.animateProgressToStage") == -1)
        PlayName(m_menu, "hide_restart_window");
}

void StageScreen::HideSmallScreenWindow()
{
    if (StageProgress() == kStageCount)
        PlayName(m_menu, "game_completed");
}

// A stage of -1 means that none is pointed at and selects the stage in progress. Once all five are
// completed that would be stage 5, which is past the last one, so the text is empty.
std::wstring StageScreen::StageDescription(int stage)
{
    Profile* profile = Profile::m_active;
    const int p = StageProgress();
    if (stage > p)
        return LocalText("stage_closed");
    if (stage == -1)
        stage = p;
    if (stage < 0 || stage > kLastStage || profile == nullptr)
        return std::wstring();
    const int current = profile->GetCurrentLevel();
    // Each stage has 8 levels. For stage 1, levels 9 to 16, a current level of 12 gives 11 % 8 = 3
    // done, 16 gives 7, and 17 is past the stage and gives 8.
    const int done = stage * 8 + 8 < current ? 8 : (current - 1) % 8;
    return LocalText("stage_description_1") + converter::to_wide(Numbered("", stage + 1)) + L"\n" +
           LocalText("stage_description_2") + L" " + converter::to_wide(Numbered("", done)) + L" " +
           LocalText("stage_description_3") + L" 8";
}

void StageScreen::SetTextDesc(int stage) { SetLabel(Find(m_menu, "stage_screen_text"), StageDescription(stage)); }

// ---------------------------------------------------------------------------
// Lights

void StageScreen::TurnLight(int stage, const std::string& on, const std::string& off)
{
    const std::string onName = Numbered(on, stage + 1);
    const std::string offName = Numbered(off, stage + 1);
    if (IsPlayingName(this, offName)) {
        const float q = NameProgress(this, offName);
        PlayName(this, onName);
        SetNameProgress(this, onName, 1.f - q);
    } else {
        PlayName(this, onName);
    }
}

// Called for every input pass, so a light already selected in the wanted direction is left alone
// instead of being restarted. A stage of -1 lights nothing and lowers all the others.
void StageScreen::LightUpStage(int stage)
{
    if (stage != -1 && !motion().IsSelected(Numbered("light_up_stage_", stage + 1))) {
        TurnLight(stage, "light_up_stage_", "light_down_stage_");
        if (m_doorHighlight != nullptr &&
            !Singletone<cSoundManager>::instance()->IsNotStoppingExist(res_ptr<cSoundResource>("door_highlight"))) {
            m_doorHighlight->set_looped(true);
            // A sound still fading out is picked up again, not started from its beginning.
            if (m_doorHighlight->state() == SOUND_PLAYER_FADE_OUT)
                m_doorHighlight->resume(1.5f);
            else
                m_doorHighlight->play(1.5f);
        }
    }
    for (int j = 0; j < static_cast<int>(m_stages.size()); ++j) {
        if (j == stage || motion().IsSelected(Numbered("light_down_stage_", j + 1)))
            continue;
        TurnLight(j, "light_down_stage_", "light_up_stage_");
        if (m_doorHighlight != nullptr)
            m_doorHighlight->stop(0.5f);
    }
}

// ---------------------------------------------------------------------------
// Opening a stage, the restart window

void StageScreen::OpenStage(int stage)
{
    if (m_helpManager != nullptr)
        m_helpManager->StopSmooth();
    PlayName(m_menu, "hide_stage_screen_panel");
    PlayEffect("panel_appear");
    m_blockState = BLOCK_STAGE_STARTING;
    SetVariable("global.currentStage", Numbered("", stage));
    PlayName(this, Numbered("start_stage", stage + 1));
}

std::wstring StageScreen::RestartText()
{
    Profile* profile = Profile::m_active;
    const int rank = profile != nullptr ? profile->GetVariableInt("global.playerRank") : 0;
    // The score is read as text and parsed to 64 bits, since GetVariableInt gives only an int.
    // Without a profile it is 0.
    const long long score =
        profile != nullptr ? std::strtoll(profile->GetVariable("global.playerScore").c_str(), nullptr, 0) : 0;
    return LocalText("chain_window_1") + L" " + LocalText(Numbered("player_rank_", rank)) + L"\n" +
           LocalText("chain_window_2") + L" " + converter::to_wide(GroupDigits(score)) + L"\n" +
           LocalText("chain_window_3");
}

void StageScreen::ShowRestartWindow(bool animated)
{
    if (animated)
        PlayName(m_menu, "show_restart_window");
    else
        SetEndPose(m_menu, "show_restart_window");
    SetLabel(Find(m_menu, "chain_window_text"), RestartText());
}

void StageScreen::OnRestartGame(cGameObject*)
{
    PlayName(m_menu, "hide_restart_window");
    if (Profile::m_active != nullptr)
        Profile::m_active->CompleteGame();
    // The map is posed again only after CompleteGame has changed the profile, because Reset reads
    // its stage progress from there.
    Reset();
}

void StageScreen::OnRestartGameYes(cGameObject*)
{
    if (Profile::m_active != nullptr)
        Profile::m_active->CompleteGame();
    Reset();
}

// Declining still leaves the restart window on the map, so the player can begin a new game later.
void StageScreen::OnRestartGameNo(cGameObject*) { ShowRestartWindow(true); }

// ---------------------------------------------------------------------------
// Input

void StageScreen::DeveloperKeys()
{
    cInput* input = Singletone<cInput>::instance();
    if (input->IsPressed(DEVICE_KEYBOARD, 119) || input->GetPointerPosition().z != 0.f) {
        RunMinigame();
        m_blockState = BLOCK_MINIGAME;
    }
    Profile* profile = Profile::m_active;
    if (input->IsPressed(DEVICE_KEYBOARD, 115) && profile != nullptr) {
        profile->SetCurrentLevel(40);
        const Levels* levels = Singletone<Levels>::instance();
        // Gives every medal of levels 1 to 39, to go with the current level of 40. An id without a
        // timed level is skipped.
        for (int level = 1; level <= 39; ++level)
            if (const TimedLevelDesc* desc = levels->FindTimedById(level))
                for (std::size_t i = 0; i < desc->medals.size(); ++i)
                    profile->GetTimedLevelSaveData(level).AddMedal(static_cast<int>(i));
        Reset();
        profile->SetVariable("global.animateProgressToLevel", "0");
        profile->SetVariable("global.animateProgressToStage", "-1");
    }
}

// Returns the first touched stage, or -1. The continue button overrides it with the stage in
// progress, held to the last one: a progress of 5 gives stage 4.
int StageScreen::StageUnderTouch(int progress) const
{
    int stage = -1;
    for (std::size_t i = 0; i < m_stages.size() && stage == -1; ++i)
        if (IsTouched(m_stages[i]))
            stage = static_cast<int>(i);
    if (IsTouched(Find(m_menu, "continue")))
        stage = std::min(progress, kLastStage);
    return stage;
}

bool StageScreen::DoProcessInput()
{
    // The developer keys come before the block check, so they also work while a door or stage
    // animation is running.
    if (Singletone<cProfileManager>::instance()->IsCheats())
        DeveloperKeys();
    if (m_blockState != BLOCK_NONE)
        return false;
    const int p = StageProgress();
    const int stage = StageUnderTouch(p);
    const bool pressed = Singletone<cInput>::instance()->IsPressed(DEVICE_POINTER, 0);
    // This branch also takes -1, which lowers the lights when the pointer leaves the stages. Only
    // a closed stage, with a number above the progress, reaches the other branch.
    if (stage <= p) {
        LightUpStage(stage);
        if (stage != -1 && pressed)
            OpenStage(stage);
    } else if (pressed && Profile::m_active != nullptr) {
        const int clicks = Profile::m_active->GetVariableInt("global.doorClickCount") + 1;
        Profile::m_active->SetVariableInt("global.doorClickCount", clicks);
        CheckWinTrophyGreater("door_click_count", clicks);
        const std::string locked = Numbered("locked_door", stage + 1);
        // A shake already under way is not restarted, though each press still counts and plays its
        // sound.
        if (!IsPlayingName(m_stageRoot, locked))
            PlayName(m_stageRoot, locked);
        PlayEffect("closed_door_click");
    }
    // The text is rebuilt only when the stage under the pointer changes, not on every pass.
    if (stage != m_shownDescStage) {
        m_shownDescStage = stage;
        SetTextDesc(stage);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Frames

void StageScreen::AdvanceBlockState()
{
    const int e = Variable("global.animateProgressToStage");
    const int n = e + 1;
    switch (m_blockState) {
    case BLOCK_UNLOCK_PENDING:
        PlayName(this, Numbered("key_unlock", n));
        PlayEffect("key_door_unlock");
        m_blockState = BLOCK_KEY_UNLOCKING;
        break;
    case BLOCK_KEY_UNLOCKING: {
        const std::string key = Numbered("key_unlock", n);
        // The door starts once the key animation is past kKeyUnlockTime, so the two can overlap; a
        // key animation that ends sooner starts it as well.
        if (!IsPlayingName(this, key) || NameTime(this, key) > kKeyUnlockTime) {
            PlayName(this, Numbered("door_open_", n));
            PlayEffect(e == kLastStage ? "central_door_open" : "side_door_open");
            m_blockState = BLOCK_DOOR_OPENING;
        }
        break;
    }
    case BLOCK_DOOR_OPENING:
        if (!IsPlayingName(this, Numbered("door_open_", n))) {
            RateAPI* rate = Singletone<RateAPI>::instance();
            // Rating is asked for only after the doors of the second and third stages, and not
            // again from a profile that has rated.
            if ((e == 1 || e == 2) && !rate->IsRatedByCurrentProfile())
                rate->ShowRatingRequest(n);
            // The variable is cleared only when the door has finished opening. If the map is reset
            // before that, the unlocking is shown again.
            SetVariable("global.animateProgressToStage", "-1");
            m_blockState = BLOCK_NONE;
        }
        break;
    case BLOCK_MINIGAME: {
        cGameForm* game = MinigameForm();
        // The map is freed as soon as the minigame is gone or is neither appearing nor working, so
        // it need not wait for the form to be deleted.
        if (game == nullptr || (game->GetState() != FORM_STATE_APPEAR && game->GetState() != FORM_STATE_WORKING))
            m_blockState = BLOCK_NONE;
        break;
    }
    case BLOCK_STAGE_STARTING: {
        const int c = Variable("global.currentStage");
        if (!IsPlayingName(this, Numbered("start_stage", c + 1)) &&
            !IsPlayingName(m_menu, "hide_stage_screen_panel")) {
            // The block is lifted and the profile saved before the action, so the chosen stage is
            // already stored when the level screen takes over.
            m_blockState = BLOCK_NONE;
            if (Profile::m_active != nullptr)
                Profile::m_active->Save();
            CallAction("on_level_screen");
        }
        break;
    }
    default:
        break;
    }
}

// The birds and the base object move on every frame, but the block state stands still while the
// map is disabled or a help window is visible or hiding.
void StageScreen::Update(float dt)
{
    m_birds.Update(this, dt);
    cGameObject::Update(dt);
    if (!IsEnabled())
        return;
    if (m_helpManager != nullptr && (m_helpManager->IsHelpVisible() || m_helpManager->IsHelpHiding()))
        return;
    Profile* profile = Profile::m_active;
    // All stages are completed and the last door's variable is still set, so this is the moment to
    // offer a new game. Setting it to -1 right after keeps the question from coming back each
    // frame, and lets ShowRestartWindow's callers treat the game as finished.
    if (m_blockState == BLOCK_NONE && profile != nullptr && profile->GetStageProgress() == kStageCount &&
        profile->GetVariableInt("global.animateProgressToStage") != -1) {
        AskYesNo("ask_start_new_game", MakeCallback(this, &StageScreen::OnRestartGameYes),
                 MakeCallback(this, &StageScreen::OnRestartGameNo));
        profile->SetVariable("global.animateProgressToStage", "-1");
        profile->SetVariable("global.animateProgressToLevel", "0");
    }
    AdvanceBlockState();
    if (m_blockState != BLOCK_NONE)
        return;
    // Reached only when nothing blocks the map, so the hint does not cover a door animation. The
    // check for empty stages protects the front() calls.
    if (m_helpManager != nullptr && !m_stages.empty()) {
        if (HelpWindow* hint = m_helpManager->ShowHelp("tutor_stage_screen", "tutor_up_right", m_stages.front(),
                                                       m_stages.front())) {
            hint->SetScreenBlackOut(false);
            hint->SetShowOkButton(false);
        }
    }
}
