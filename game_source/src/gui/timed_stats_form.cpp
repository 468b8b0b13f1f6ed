/*
 * Runs the results screen of a timed level, from counting up the points to the medal, the star and
 * the chest. Run rebuilds the chest and coins and works out the result; once the form is fully up,
 * SelectState starts the animation states. These go asScore, asProgress, asExtraStar if a star was
 * just won, asMedal, asChest for a completed level, and asDone. ChangeAnimState does the work of
 * entering a state, while Update polls named motions and timers to decide when to leave it. A tap
 * during the first two calls SkipToResult, and the buttons stop the form before raising their
 * action.
 */
#include "timed_stats_form.h"

#include <algorithm>
#include <cmath>

#include "chest_object.h"
#include "game_core_hooks.h"
#include "help_manager.h"
#include "input.h"
#include "levels.h"
#include "profile.h"
#include "rate_api.h"
#include "scene_resource.h"
#include "scene_services.h"
#include "screen_tools.h"
#include "sound_resource.h"
#include "windows_support.h"

namespace {

// A name may exist as a motion, an animation or both, so the longer one counts. The object is
// dereferenced unchecked and must not be null.
float NameLength(const cGameObject* object, const std::string& name)
{
    return std::max(object->motion().length(name), object->animation().length(name));
}

void PlayEffect(const char* name)
{
    cSoundRef sound;
    sound = name;
    sound.Play();
}

// PlayEffect keeps no handle, so a sound is stopped by giving its name again, as UpdateProgress
// does with the growing bar's sound.
void StopEffect(const char* name)
{
    cSoundRef sound;
    sound = name;
    sound.Stop();
}

// Only the exact string "true" counts, and a null object reads as false.
bool IsTrue(const cGameObject* object, const char* property)
{
    if (object == nullptr)
        return false;
    std::string value;
    object->properties().GetVariable(property, value);
    return value == "true";
}

// Accepts null, so callers can pass the result of a child search directly.
void Show(cGameObject* object, bool visible)
{
    if (object != nullptr)
        object->SetVisible(visible);
}

}  // namespace

// Finds the buttons and counters by name among the children, so the scene has to be loaded before
// anything else here.
TimedStatsForm::TimedStatsForm(const std::string& name, cGameObject* parent) : cFadeForm(name, parent)
{
    LoadSceneInto(this, "window_timedstat");
    const struct {
        cGameObject** member;
        const char* child;
        void (TimedStatsForm::*handler)(cGameObject*);
    } buttons[] = {{&m_levelScreenButton, "left", &TimedStatsForm::OnLevelScreen},
                   {&m_okButton, "center", &TimedStatsForm::OnOk},
                   {&m_shopButton, "right", &TimedStatsForm::OnShop}};
    // A child missing from the scene leaves its member null, which is why later code tests the
    // buttons before using them.
    for (const auto& b : buttons) {
        *b.member = children().FindChildRec(b.child);
        if (*b.member != nullptr)
            (*b.member)->SetAction("on_click", MakeCallback(this, b.handler));
    }
    // The z scale of 0.01 flattens the form: children 10 units apart in depth end up 0.1 apart.
    geometry().SetLocalMatrix(cMatrix4x4(cVector3d(0.f, 0.f, FrontLayerDepth()), cVector3d(1.f, 1.f, 0.01f)));
    m_fadeTime = 0.25f;
    m_scoreCounter.m_text = children().FindChildRec("res_score");
    m_crystalCounter.m_text = children().FindChildRec("res_crystal_1");
    m_totalCounter.m_text = children().FindChildRec("res_total_score");
    m_totalCounter.SetSound(res_ptr<cSoundResource>("tickloop"));
    m_mailButton = children().FindChildRec("tellafriend");
    m_socialButton = children().FindChildRec("facebook");
    m_messageButton = children().FindChildRec("twitter");
    m_eventSent = true;  // nothing to report before the first run
}

TimedStatsForm::~TimedStatsForm() = default;

// Puts a literal string in a label and empties its text_id along with it. An unknown child name is
// ignored.
void TimedStatsForm::SetText(const std::string& child, const std::string& text)
{
    if (cGameObject* object = children().FindChildRec(child)) {
        object->properties().SetVariable("text_id", "");
        object->properties().SetVariable("text", text);
    }
}

// Gives the node that carries the coin, since the win and reset motions play on that node and not
// on the coin. A coin hanging directly under the chest has no node of its own; null is returned so
// that the chest itself isn't animated in its place.
cGameObject* TimedStatsForm::Placement(const sMedal& medal) const
{
    if (medal.object == nullptr || medal.object->GetParent() == m_chest)
        return nullptr;
    return medal.object->GetParent();
}

// ---------------------------------------------------------------------------
// Run

void TimedStatsForm::FillCrystalLine()
{
    const bool any = m_crystals > 0;
    Show(children().FindChildRec("brick_parent"), any);
    Show(children().FindChildRec("multiply_crystal"), any);
    cGameObject* multipliers = children().FindChildRec("multiply_parent");
    // A former run may have left another multiplier visible, so all are hidden before one is
    // picked below.
    if (multipliers != nullptr)
        for (std::size_t i = 0; i < multipliers->children().size(); ++i)
            multipliers->children()[i]->SetVisible(false);
    if (!any) {
        SetText("res_crystal_1", "0");
        SetText("res_crystal_2", "");
        SetText("res_crystal_3", "");
        SetText("res_crystal_bonus", "0");
        SetText("res_crystal_mult", "");
        return;
    }
    SetText("res_crystal_1", Numbered("", m_crystals));
    SetText("res_crystal_2", "x");
    SetText("res_crystal_3", GroupDigits(m_crystalValue));
    SetText("res_crystal_bonus", GroupDigits(m_crystalBonus));
    // The picture is chosen by name: a multiplier of 2 shows the child "multiply_x2".
    if (multipliers != nullptr)
        Show(multipliers->children().FindChild("multiply_x" + Numbered("", m_crystalMultiplier)), true);
    SetText("res_crystal_mult", "x" + Numbered("", m_crystalMultiplier));
}

// Keeps m_medals parallel to desc.medals: index i means the same medal in the level description,
// in m_medals and in the save. The active profile must exist, which Run checks before calling.
void TimedStatsForm::BuildMedals(const TimedLevelDesc& desc)
{
    // Every coin comes from this scene: it stays loaded while they are made.
    const res_ptr<cSceneResource> coins("coins_timedstat");
    const sTimedLevelSaveData& save = Profile::m_active->GetTimedLevelSaveData(desc.id);
    for (std::size_t i = 0; i < desc.medals.size(); ++i) {
        sMedal medal;
        medal.score = desc.medals[i];
        if (m_chest != nullptr)
            medal.object = m_chest->LoadMedal(static_cast<int>(i), medal.score);
        // The entry is added even when there is no coin object, as leaving it out would shift the
        // indices of later medals.
        m_medals.push_back(medal);
        cGameObject* placement = Placement(medal);
        if (placement == nullptr)
            continue;
        // Medals already won start in their final pose, with no animation; the others start half
        // turned and reset.
        if (save.HasMedal(static_cast<int>(i))) {
            SetEndPose(placement, "rotate");
            SetEndPose(placement, "win_medal");
        } else {
            SetEndPose(placement, "rotate_half");
            PlayName(placement, "reset_medal");
        }
    }
    if (m_chest != nullptr) {
        SetEndPose(m_chest, "unlock");
        // The chest's motions are numbered from 1, unlike the medal indices: three medals use
        // unlock2_1 to unlock2_3.
        for (int k = 1; k <= m_chest->GetMedalCount(); ++k)
            SetEndPose(m_chest, "unlock2_" + Numbered("", k));
    }
    // The star's goal is kept in thousands, so 250 is shown as "250k".
    SetText("res_extra_star", Numbered("", desc.star) + "k");
}

// The same form object serves many runs, so all state is reset first. Without a profile or a level
// description the form still opens, with no medals and m_newMedal at -1.
void TimedStatsForm::Run()
{
    motion().Stop();
    animation().Stop();
    m_newMedal = -1;
    m_progress = 0.f;
    m_notComplete = true;
    m_starWonNow = false;
    m_nothingLeft = false;
    m_barTime = 0.f;
    // The coins were made by the old chest, so their pointers are dropped before that chest is
    // deleted below.
    m_medals.clear();
    m_buttonsHidden = false;
    m_barEndPlayed = false;
    m_barFullPlayed = false;
    m_eventSent = false;
    m_soundCue = 0;
    if (m_chest != nullptr) {
        cGameObject::Delete(m_chest);
        m_chest = nullptr;
    }

    Profile* player = Profile::m_active;
    const TimedLevelDesc* desc =
        player != nullptr ? Singletone<Levels>::instance()->FindTimedById(player->GetLevel().m_levelNumber) : nullptr;
    m_levelHasStar = desc != nullptr && desc->chest;
    Show(children().FindChildRec("star_reveal_parent"), m_levelHasStar);
    cGameObject* chestParent = children().FindChildRec("main_chest_parent");
    if (chestParent != nullptr && desc != nullptr) {
        m_chest = new ChestObject("chest", chestParent);
        m_chest->Init(false);
        m_chest->LoadChest(static_cast<int>(desc->medals.size()));
        m_chest->geometry().SetLocalMatrix(cMatrix4x4::Identity);
    }
    PlayName(this, "reset_levelup");
    PlayName(this, "reset");
    PlayName(m_chest, "idle");
    ChangeAnimState(asReset);

    if (player != nullptr) {
        EvaluateScore();
        FillCrystalLine();
    }
    if (player != nullptr && desc != nullptr) {
        ApplyCheats(*desc);
        BuildMedals(*desc);
        const sTimedLevelSaveData& save = player->GetTimedLevelSaveData(desc->id);
        // Marks the coins won in earlier plays. This comes before the new medal is chosen, so the
        // new coin stays unmarked and can still turn; UpdateProgress and SkipToResult leave marked
        // coins alone.
        for (std::size_t i = 0; i < m_medals.size(); ++i)
            if (m_medals[i].object != nullptr && save.HasMedal(static_cast<int>(i)))
                m_medals[i].object->properties().SetVariable("earned", "true");
        // Copied by value because save is a reference: the evaluation below can't change what was
        // true before this play.
        const bool starWonBefore = save.m_flag;
        ChooseNewMedal(*desc);
        PlayName(this, "progress");  // the bar starts empty
        // Playing, setting the position and then stopping leaves the motion frozen at that point.
        // UpdateProgress and SkipToResult fix the bar at its final value in the same way.
        SetNameProgress(this, "progress", 0.f);
        StopName(this, "progress");
        bool allWon = false;
        const int autoBalance = EvaluateMedals(*desc, allWon);
        if (starWonBefore)
            SetEndPose(this, "extra_star");
        // Everything was won in earlier plays, so the chest is shown open from the start and
        // asChest will not be entered.
        if (m_newMedal < 0 && allWon) {
            SetEndPose(this, "open_chest");
            PlayName(this, "idle_chest");
        }
        // Sets the hidden pose at once, without the animation or sound of HideButtons. OnOk then
        // leads to the level screen.
        if (m_nothingLeft) {
            m_buttonsHidden = true;
            SetEndPose(this, "hide_buttons");
        }
        EvaluateCounters(*desc, allWon, autoBalance);
    }
    // The last run may have made these invisible. If m_buttonsHidden is set, Update hides them
    // again.
    Show(m_levelScreenButton, true);
    Show(m_shopButton, true);
    if (player != nullptr)
        FinishEvaluation();
    cFadeForm::Run();
    PlayEffect("endlevel");
}

// ---------------------------------------------------------------------------
// The sequence

void TimedStatsForm::StartHint(const std::string& id)
{
    cGameObject* anchor = children().FindChildRec("total_score");
    if (m_helpManager != nullptr && anchor != nullptr)
        m_helpManager->ShowHelp(id, "tutor_window", anchor, nullptr);
}

void TimedStatsForm::SelectState(enGameFormState state)
{
    // Has to be read before the base call changes the state; only a real change to
    // FORM_STATE_WORKING may start the sequence.
    const bool entering = state != GetState();
    // Tells whether the form outlived the base call. If it did not, no member may be touched
    // afterwards.
    cLifeGuard life(this);
    cFadeForm::SelectState(state);
    if (!life || !entering || state != FORM_STATE_WORKING)
        return;
    cGameObject* anchor = children().FindChildRec("total_score");
    if (m_levelHasStar && m_helpManager != nullptr && anchor != nullptr && !m_helpManager->IsHelpShown("tutor_star"))
        if (HelpWindow* window = m_helpManager->ShowHelp("tutor_star", "tutor_window", anchor, nullptr)) {
            // The sequence waits in asReset until the hint is closed.
            window->SetScreenBlackOut(false);
            PlayName(this, "light_up_star");
            return;
        }
    ChangeAnimState(asScore);
}

void TimedStatsForm::HideButtons()
{
    // Set at once, not when the motion ends, so the callers' checks keep the motion and sound from
    // starting twice.
    m_buttonsHidden = true;
    PlayName(this, "hide_buttons");
    PlayEffect("change_buttons");
}

// Performs the entry actions of a state. It can call itself, as asMedal does when there is no new
// medal, so m_animState may differ from the argument on return.
void TimedStatsForm::ChangeAnimState(eAnimState state)
{
    m_animState = state;
    switch (state) {
    case asReset:
        m_crystalStepDone = false;
        m_scoreCounter.SetValue(0);
        m_crystalCounter.SetValue(0);
        m_totalCounter.SetValue(0);
        break;
    case asScore: {
        PlayName(this, "show_score1");
        // Both counters roll for exactly as long as the motion lasts, so the numbers settle when
        // it ends.
        const float d = NameLength(this, "show_score1");
        m_scoreCounter.m_countTime = d;
        m_totalCounter.m_countTime = d;
        m_scoreCounter.AddValue(m_score);
        m_totalCounter.AddValue(m_score);
        // A pause that Update starts counting only after show_score1 has ended.
        m_timer = 0.3f;
        // Tells Update which motion the pending sound belongs to: 1 for show_score1, 3 for
        // show_score3, 0 for none.
        m_soundCue = 1;
        break;
    }
    case asProgress:
        m_barTime = 0.f;
        PlayName(this, "progress");
        PlayName(children().FindChildRec("progress_emitter"), "progress_emitter");
        PlayName(this, "progress_fx");
        PlayName(this, "progress_idle");
        motion().SetLoop("progress_idle_looped", true);
        animation().SetLoop("progress_idle_looped", true);
        PlayName(this, "progress_idle_looped");
        PlayEffect("progress_bar_grow");
        break;
    case asExtraStar:
        PlayName(this, "extra_star");
        PlayEffect("extra_star_achieved");
        // With no new medal, asMedal goes straight to asDone and skips asChest, where the buttons
        // are otherwise hidden. So it is done here.
        if (m_newMedal < 0 && !m_notComplete && !m_buttonsHidden)
            HideButtons();
        break;
    case asMedal:
        // Also keeps the index below in range. With -1 there is no coin to celebrate, and the
        // sequence ends here.
        if (m_newMedal < 0 || static_cast<std::size_t>(m_newMedal) >= m_medals.size()) {
            if (Profile::m_active != nullptr)
                CheckWinTrophyGreater("missing_medal_level_count",
                                      Profile::m_active->GetVariableInt("global.levelsWithoutMedals"));
            ChangeAnimState(asDone);
            break;
        }
        PlayName(Placement(m_medals[static_cast<std::size_t>(m_newMedal)]), "win_medal");
        PlayEffect("win_medal");
        if (Profile::m_active != nullptr)
            CheckWinTrophyGreater("medals_count", Profile::m_active->GetVariableInt("global.medalsCount"));
        break;
    case asChest:
        PlayName(this, "open_chest");
        PlayName(this, "chest_show_star");
        PlayEffect("star_achieved");
        PlayEffect("chest_open");
        break;
    case asDone: {
        StartHint("tutor_progress");
        RateAPI* rate = Singletone<RateAPI>::instance();
        // Asked only of a profile that has not rated yet, when its current level is 4 and this
        // level is complete.
        if (!rate->IsRatedByCurrentProfile() && Profile::m_active != nullptr &&
            Profile::m_active->GetCurrentLevel() == 4 && !m_notComplete)
            rate->ShowRatingRequest(1);
        break;
    }
    }
}

void TimedStatsForm::UpdateProgress(float dt)
{
    m_barTime += 0.5f * dt;
    const float p = std::pow(m_barTime, 4.f);  // slow at first, then faster
    // Played and repositioned each frame, so the curve above moves the bar and not the motion's
    // own clock.
    PlayName(this, "progress");
    SetNameProgress(this, "progress", p);

    const int m = static_cast<int>(m_medals.size());
    // Spaces m coins evenly inside the bar without using its end: four coins lie at 0.2, 0.4, 0.6
    // and 0.8.
    const auto mark = [m](int i) { return static_cast<float>(i + 1) / static_cast<float>(m + 1); };
    // Returns the coin only on the first frame after the bar has passed its mark, then flags it
    // with anim_played so that it turns once. Earned or missing coins give null.
    const auto passed = [&](int i) {
        cGameObject* coin = m_medals[static_cast<std::size_t>(i)].object;
        if (mark(i) >= p || coin == nullptr || IsTrue(coin, "anim_played") || IsTrue(coin, "earned"))
            return static_cast<cGameObject*>(nullptr);
        coin->properties().SetVariable("anim_played", "true");
        return coin;
    };
    // With m_newMedal at 2, coins 0 and 1 make a half turn and coin 2 a full one. With no new
    // medal, no coin turns.
    if (m_newMedal >= 0) {
        for (int i = 0; i < std::min(m_newMedal, m); ++i)
            if (cGameObject* coin = passed(i)) {
                PlayName(coin, "rotate_half");  // passed but not won
                PlayEffect("progress_coin_rotate");
            }
        if (m_newMedal < m)
            if (cGameObject* coin = passed(m_newMedal)) {
                PlayName(coin, "rotate");
                PlayEffect("progress_coin_rotate");
            }
    }
    // Starts slightly early, at about 1.95 of the 2 seconds, and only for a bar that will end
    // full.
    if (m_progress >= 1.f && p > 0.9f && !m_barFullPlayed) {
        m_barFullPlayed = true;
        PlayEffect("progress_bar_full");
    }
    if (p >= m_progress && !m_barEndPlayed) {
        m_barEndPlayed = true;
        PlayName(this, "progress_end");
    }
    // One frame can carry p past the goal, so the bar is set back to exactly m_progress. A goal of
    // 0 ends the state on the first call.
    if (p >= m_progress || !IsPlayingName(this, "progress")) {
        SetNameProgress(this, "progress", m_progress);
        StopName(this, "progress");
        PlayName(children().FindChildRec("progress_emitter"), "interrupt");
        StopEffect("progress_bar_grow");
        ChangeAnimState(m_progress >= 1.f && m_starWonNow ? asExtraStar : asMedal);
    }
}

void TimedStatsForm::Update(float dt)
{
    const enGameFormState state = GetState();
    if (state == FORM_STATE_IDLE || state == FORM_STATE_STOPPED) {
        cFadeForm::Update(dt);
        return;
    }
    // When this play's medal completed the level, both side buttons stay disabled and only the OK
    // button leads on. The handlers repeat this condition.
    const bool buttons = m_animState == asDone && (m_notComplete || m_newMedal == -1);
    for (cGameObject* button : {m_levelScreenButton, m_shopButton})
        if (button != nullptr)
            button->SetEnable(buttons);
    cLifeGuard life(this);
    cFadeForm::Update(dt);
    if (!life)
        return;
    m_scoreCounter.Update(dt);
    m_crystalCounter.Update(dt);
    m_totalCounter.Update(dt);
    // Uses the number on screen, not the final score, so a trophy comes as the counter rolls past
    // its threshold.
    CheckWinTrophyGreater("score_per_level", static_cast<int>(std::floor(m_scoreCounter.m_shown)));

    switch (m_animState) {
    case asScore:
        if (m_soundCue == 1 && NameTime(this, "show_score1") >= 0.5f) {
            PlayEffect("show_score");
            m_soundCue = 0;
        } else if (m_soundCue == 3 && NameTime(this, "show_score3") >= 0.2f) {
            PlayEffect("show_score");
            m_soundCue = 0;
        }
        // First step of asScore: wait for show_score1 and the pause after it, then show the
        // crystals. The flag lets this run once per pass.
        if (!m_crystalStepDone) {
            if (IsPlayingName(this, "show_score1"))
                break;
            m_timer -= dt;
            if (m_timer > 0.f)
                break;
            if (m_crystals == 0) {
                PlayName(this, "show_score2_zero");
            } else {
                PlayName(this, "show_score2");
                PlayEffect("show_score");
            }
            m_crystalCounter.m_countTime = 0.3f;
            m_crystalCounter.SetValue(m_crystals);
            m_timer = 1.5f;
            m_crystalStepDone = true;
        } else if (m_crystals != 0 && static_cast<int>(std::floor(m_totalCounter.m_target)) != m_total) {
            m_timer -= dt;
            if (m_timer > 0.f)
                break;
            PlayName(this, "show_score3");
            m_soundCue = 3;
            m_totalCounter.m_countTime = NameLength(this, "show_score3");
            m_totalCounter.AddValue(m_total - static_cast<int>(std::floor(m_totalCounter.m_target)));
            m_timer = 0.3f;
        } else if (!IsPlayingName(this, "show_score1") && !IsPlayingName(this, "show_score2") &&
                   !IsPlayingName(this, "show_score3")) {
            // Uses up whatever pause the last step set: 0.3 seconds after show_score3, or 1.5 if
            // that step was skipped.
            m_timer -= dt;
            if (m_timer <= 0.f)
                ChangeAnimState(asProgress);
        }
        break;
    case asProgress:
        UpdateProgress(dt);
        break;
    case asExtraStar:
        if (!IsPlayingName(this, "extra_star"))
            ChangeAnimState(asMedal);
        break;
    case asMedal:
        if (!IsPlayingName(this, "win_medal"))
            ChangeAnimState(m_notComplete ? asDone : asChest);
        break;
    case asChest:
        // Keeps the open chest moving once its opening motion is over, while the star is still
        // being shown.
        if (!IsPlayingName(this, "open_chest") && !IsPlayingName(this, "idle_chest"))
            PlayName(this, "idle_chest");
        if (IsPlayingName(this, "chest_show_star"))
            break;
        if (!m_notComplete && !m_buttonsHidden)
            HideButtons();
        // Waits for the buttons to finish leaving, so asDone begins with them out of sight.
        if (!IsPlayingName(this, "hide_buttons"))
            ChangeAnimState(asDone);
        break;
    case asReset:
    case asDone:
        break;
    }

    // Made invisible only after the motion ends, or it would not be seen.
    if (m_buttonsHidden && !IsPlayingName(this, "hide_buttons")) {
        Show(m_levelScreenButton, false);
        Show(m_shopButton, false);
    }
    const bool hint = m_helpManager != nullptr && m_helpManager->IsHelpVisible();
    if (!hint && m_helpManager != nullptr && m_helpManager->IsHelpShown("tutor_star") &&
        motion().IsSelected("light_up_star"))
        PlayName(this, "light_down_star");
    // Picks up the sequence that SelectState held back for the star hint, once the hint is closed.
    if (m_animState == asReset && GetState() == FORM_STATE_WORKING && !hint)
        ChangeAnimState(asScore);
}

// ---------------------------------------------------------------------------
// Taps and buttons

void TimedStatsForm::SkipToResult()
{
    // Puts the lines, counters, coins and bar where the counting and the bar would have left them,
    // then joins the sequence at the star or the medal.
    SetEndPose(this, "show_score1");
    SetEndPose(this, m_crystals == 0 ? "show_score2_zero" : "show_score2");
    if (CrystalMultiplier(m_crystals) > 1)
        SetEndPose(this, "show_score3");
    m_scoreCounter.SetValue(m_score);
    m_crystalCounter.SetValue(m_crystals);
    m_totalCounter.SetValue(m_total);
    const int m = static_cast<int>(m_medals.size());
    // With m_newMedal at 2, coins 0 and 1 are half turned; with no new medal, every coin not yet
    // earned is.
    const int passed = m_newMedal < 0 ? m : std::min(m_newMedal, m);
    for (int i = 0; i < passed; ++i) {
        cGameObject* coin = m_medals[static_cast<std::size_t>(i)].object;
        if (coin != nullptr && !IsTrue(coin, "earned"))
            SetEndPose(coin, "rotate_half");
    }
    if (m_newMedal >= 0 && m_newMedal < m) {
        cGameObject* coin = m_medals[static_cast<std::size_t>(m_newMedal)].object;
        if (coin != nullptr && !IsTrue(coin, "earned"))
            SetEndPose(coin, "rotate");
    }
    PlayName(this, "progress");
    SetNameProgress(this, "progress", m_progress);
    StopName(this, "progress");
    PlayName(this, "progress_idle");
    motion().SetLoop("progress_idle_looped", true);
    animation().SetLoop("progress_idle_looped", true);
    PlayName(this, "progress_idle_looped");
    ChangeAnimState(m_progress >= 1.f && m_starWonNow ? asExtraStar : asMedal);
    // Checked after the state change, because entering asExtraStar may already have hidden the
    // buttons.
    if (!m_notComplete && !m_buttonsHidden)
        HideButtons();
}

// Returns false on every path, so the tap is never claimed here. A tap on a share button also
// skips the counting, since the break leaves only the loop.
bool TimedStatsForm::DoProcessInput()
{
    if (GetState() != FORM_STATE_WORKING || !Singletone<cInput>::instance()->IsPressed(DEVICE_POINTER, 0))
        return false;
    for (cGameObject* button : {m_mailButton, m_socialButton, m_messageButton})
        if (button != nullptr && button->IsVisibleEffective() &&
            button->geometry().collision().IsRayIntersect(button->get_ray())) {
            Share(button);
            break;
        }
    if (m_animState == asScore || m_animState == asProgress)
        SkipToResult();
    return false;
}

void TimedStatsForm::Stop()
{
    m_scoreCounter.Stop();
    m_crystalCounter.Stop();
    m_totalCounter.Stop();
    // Run clears the flag and the first Stop sets it, so a run is reported once however often Stop
    // is called.
    if (!m_eventSent) {
        m_eventSent = true;
        ReportMarketingStuff();
    }
    cFadeForm::Stop();
}

// The buttons answer only while the form is up: a second tap while it fades
// out would raise the action again.
void TimedStatsForm::OnLevelScreen(cGameObject*)
{
    if (!IsFormShowing(this) || m_animState != asDone || !(m_notComplete || m_newMedal == -1))
        return;
    // Stopping first sends the report before the action's handler runs.
    Stop();
    CallAction("on_ls");
}

void TimedStatsForm::OnShop(cGameObject*)
{
    if (!IsFormShowing(this) || m_animState != asDone || !(m_notComplete || m_newMedal == -1))
        return;
    Stop();
    CallAction("on_shop");
}

// Unlike the side buttons, this one doesn't wait for asDone. It leads to the level screen if
// nothing is left to win, to the next level if this one is incomplete or brought nothing new, and
// otherwise to the finished action, for a level just completed or a star just won.
void TimedStatsForm::OnOk(cGameObject*)
{
    if (!IsFormShowing(this))
        return;
    Stop();
    if (m_nothingLeft)
        CallAction("on_ls");
    else if (m_notComplete || (m_newMedal == -1 && !m_starWonNow))
        CallAction("on_next");
    else
        CallAction("on_finished");
}
