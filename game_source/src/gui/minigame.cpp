/*
 * Runs a slot machine whose reels the player starts and stops with one button. The round is a
 * state machine in m_state: 0 waits for the start, 1 sets the reels going, 2 stops them, 3 and 4
 * play the winning animations, 5 waits for the closing one and 6 is the end. OnButtonClicked makes
 * the moves out of 0 and 1, while Update and StepStopping make the others. Starting and stopping
 * share m_timer, which counts down and is due once below zero.
 */
#include "minigame.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "math_lib.h"
#include "object_text.h"
#include "profile.h"
#include "scene_resource.h"
#include "screen_tools.h"
#include "text_manager.h"

namespace {

const char kSpin[] = "spin";
const char kSpinSound[] = "minigame_bar_spin";
const float kStartGap = 0.2f;  // seconds between two reels starting
const float kStopGap = 0.1f;   // ... and between two told to stop

}  // namespace

Minigame::Minigame(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
{
    res_ptr<cSceneResource> scene("minigame");
    if (scene && scene->get() != nullptr)
        Load(scene->get());
    ApplyActionRec("button", "on_click", MakeCallback(this, &Minigame::OnButtonClicked));
    std::vector<cGameObject*> reels;
    children().FindChildrenRec(reels, "spinner_", 1);
    for (cGameObject* reel : reels) {
        sSpinner spinner;
        spinner.object = reel;
        m_spinners.push_back(spinner);
    }
}

Minigame::~Minigame() = default;

// Rounds up to the next symbol boundary and wraps round. With seven symbols, 0.3 gives 2.1 and so
// 3, while 0.95 gives 6.65, then 7, which wraps to 0. The second modulo brings a negative
// remainder into range.
int Minigame::SymbolAt(float progress)
{
    const int symbol = static_cast<int>(std::ceil(kSymbols * progress));
    return ((symbol % kSymbols) + kSymbols) % kSymbols;
}

// Sorts how often each symbol occurs, largest first, and compares the counts with the winning
// patterns, so neither the order of the reels nor the symbols themselves matter. On six reels
// 3,3,5,5,1,2 has the counts 2,2,1,1 and gives 3; 4,4,4,4,1,2 has 4,1,1 and gives -1, no win.
int Minigame::Evaluate(const std::vector<int>& values)
{
    // A machine without reels has nothing to count: no pattern.
    if (values.empty())
        return -1;
    int counts[kSymbols] = {};
    for (int v : values)
        if (v >= 0 && v < kSymbols)
            ++counts[v];
    std::sort(counts, counts + kSymbols, std::greater<int>());
    // Six different symbols on six reels: the first (number of reels)
    // counts are 1.  There are only seven counters to look at.
    const int checked = std::min(static_cast<int>(values.size()), kSymbols);
    bool allDifferent = true;
    for (int i = 0; i < checked; ++i)
        allDifferent = allDifferent && counts[i] == 1;
    if (allDifferent)
        return 0;
    const int* c = counts;
    if (c[0] == 2 && c[1] == 1 && c[2] == 1 && c[3] == 1 && c[4] == 1)
        return 1;
    if (c[0] == 3 && c[1] == 1 && c[2] == 1 && c[3] == 1)
        return 2;
    if (c[0] == 2 && c[1] == 2 && c[2] == 1 && c[3] == 1)
        return 3;
    if (c[0] == 2 && c[1] == 2 && c[2] == 2)
        return 4;
    return -1;
}

void Minigame::SetCaption(const char* textId)
{
    SetObjectText(children().FindChildRec("button_text"), Singletone<cTextManager>::instance()->get_text(textId));
}

void Minigame::Reset()
{
    m_state = 0;
    m_stopIndex = 0;
    m_startIndex = 0;
    m_win = -1;
    PlayName(this, "reset");
    SetCaption("start");
    SetNameLength(this, kSpin, 1.f);
    for (sSpinner& spinner : m_spinners) {
        spinner.stopRequested = false;
        spinner.value = 0;
        // Each reel is set to a random point of its spin and halted there; Update resumes it from
        // that point when its turn comes.
        PlayName(spinner.object, kSpin);
        SetNameProgress(spinner.object, kSpin, math_lib::frand());
        StopName(spinner.object, kSpin);
    }
}

void Minigame::Run()
{
    Reset();
    cGameForm::Run();
}

void Minigame::Stop()
{
    // The sound is looped, so it must be ended here too in case the form closes while reels are
    // turning.
    StopEffect(kSpinSound);
    cGameForm::Stop();
}

void Minigame::SelectState(enGameFormState state)
{
    if (state == FORM_STATE_WORKING && m_helpManager != nullptr)
        m_helpManager->ShowHelp("tutor_minigame", "tutor_window_big", cVector3d(0.f, 0.f, 0.f), nullptr);
    cGameForm::SelectState(state);
}

void Minigame::OnButtonClicked(cGameObject*)
{
    if (m_helpManager != nullptr && m_helpManager->IsHelpVisible())
        return;
    switch (m_state) {
    case 0:
        m_state = 1;
        m_startIndex = 0;
        m_timer = 0.f;
        PlayName(this, "spin_lizard");
        SetCaption("stop");
        LoopEffect(kSpinSound);
        break;
    case 1:
        // A click counts only when the last reel has been started; earlier ones are ignored. The
        // timer is not reset, so the first stop waits for what is left of the last start gap.
        if (m_startIndex >= static_cast<int>(m_spinners.size()))
            m_state = 2;
        break;
    case 6:
        Stop();
        break;
    default:
        break;
    }
}

// Tells one reel at a time to stop, then lets each of those run on to its next symbol boundary.
// Told at progress 0.3 with seven symbols, a reel gets the value 3, passes 3/7, where SymbolAt
// turns to 4, and is set back to exactly 3/7.
void Minigame::StepStopping()
{
    const int count = static_cast<int>(m_spinners.size());
    if (m_stopIndex < m_startIndex && m_timer < 0.f) {
        sSpinner& spinner = m_spinners[m_stopIndex];
        spinner.stopRequested = true;
        spinner.value = spinner.object != nullptr ? SymbolAt(NameProgress(spinner.object, kSpin)) : 0;
        ++m_stopIndex;
        m_timer = kStopGap;
    }
    for (sSpinner& spinner : m_spinners) {
        if (!spinner.stopRequested)
            continue;
        // A reel whose "spin" ended before it reached its boundary rests
        // where it was told to stop, so the game never waits for it.
        const bool spinning = IsPlayingName(spinner.object, kSpin);
        if (spinning && SymbolAt(NameProgress(spinner.object, kSpin)) == spinner.value)
            continue;
        SetNameProgress(spinner.object, kSpin, static_cast<float>(spinner.value) / kSymbols);
        StopName(spinner.object, kSpin);
        spinner.stopRequested = false;
        if (spinning) {
            PlayName(spinner.object, "spin_stop");
            PlayEffect("minigame_bar_stop");
        }
    }
    // A cleared stopRequested means either at rest or not yet told to stop, so this count is
    // needed as well as the test in the loop below.
    if (m_stopIndex != count)
        return;
    StopEffect(kSpinSound);
    std::vector<int> values;
    for (const sSpinner& spinner : m_spinners) {
        if (spinner.stopRequested)
            return;
        values.push_back(spinner.value);
    }
    m_win = Evaluate(values);
    if (m_win < 0) {
        PlayName(this, "fail");
        m_state = 5;
        return;
    }
    PlayName(this, "win");
    // Patterns count from 0 and the animation names from 1, so pattern 3 plays number 4.
    PlayName(this, Numbered("win_", m_win + 1));
    m_state = 3;
    PlayEffect("minigame_win");
}

void Minigame::PayStar()
{
    Profile* profile = Profile::m_active;
    const int top = std::numeric_limits<int>::max();
    // A damaged record's count at the top of the range takes no more.
    if (profile == nullptr || profile->GetFreeStars() == top)
        return;
    profile->SetFreeStars(profile->GetFreeStars() + 1);
    // This counter has its own limit, so it is tested separately: at the top it keeps its value
    // while the free star is still added.
    const int shown = profile->GetStoreState().value;
    profile->SetNewStars(shown < top ? shown + 1 : shown);
    Profile::AddBonusStar(1);
}

void Minigame::Update(float dt)
{
    // The base class's update may destroy this object; no member may be touched after that.
    cLifeGuard life(this);
    cGameForm::Update(dt);
    if (!life)
        return;
    m_timer -= dt;
    switch (m_state) {
    case 1:
        // The timer is 0 at the click, so the first reel starts on the next update and the others
        // follow 0.2 seconds apart, at most one per update.
        if (m_startIndex < static_cast<int>(m_spinners.size()) && m_timer < 0.f) {
            ResumeName(m_spinners[m_startIndex].object, kSpin);
            m_timer = kStartGap;
            ++m_startIndex;
        }
        break;
    case 2:
        StepStopping();
        break;
    case 3:
        if (!IsPlayingName(this, Numbered("win_", m_win + 1))) {
            PlayName(this, Numbered("win_star_", m_win + 1));
            m_state = 4;
        }
        break;
    case 4:
        if (!IsPlayingName(this, Numbered("win_star_", m_win + 1)))
            m_state = 5;
        break;
    case 5:
        if (IsPlayingName(this, "win") || IsPlayingName(this, "fail"))
            break;
        // Set before the question or the payment, so that later updates do not ask or pay again.
        m_state = 6;
        if (m_win < 0) {
            AskYesNo("minigame_restart_text", MakeCallback(this, &Minigame::OnYes),
                     MakeCallback(this, &Minigame::OnNo));
        } else {
            PayStar();
            Stop();
        }
        break;
    default:
        break;
    }
}
