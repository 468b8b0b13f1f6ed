/*
 * Drives a loading screen whose "progress" animation follows a value set from outside through two
 * form properties. The setters store the value and its range under m_lock, and Update turns them
 * into a time on the animation and holds the animation back at that time. Because the value is
 * relative to a range, loading can be split into stages by setting "progress_end" before the
 * progress of each stage. Run restarts the animations and chooses the hint text, and Stop puts the
 * full range back for the next run.
 */
#include "preloader_form_old.h"

#include <algorithm>
#include <cstdio>

#include "game_core_hooks.h"
#include "object_text.h"
#include "input.h"
#include "platform.h"
#include "profile.h"
#include "text_manager.h"

namespace {

const char kProgress[] = "progress";

std::string HintKey(int n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "loading_hint_text_%i", n);
    return buffer;
}

const std::wstring& Text(const std::string& key) { return Singletone<cTextManager>::instance()->get_text(key); }

}  // namespace

PreloaderFormOld::PreloaderFormOld(const std::string& name, cGameObject* parent) : cGameForm(name, parent)
{
    // Hints are numbered from 1 without gaps: the first empty text ends the count, so a hint after
    // a gap is not counted.
    for (int n = 1; n <= 99; ++n) {
        if (Text(HintKey(n)).empty())
            break;
        m_hintCount = n;
    }
    properties().RegisterFunctions<PreloaderFormOld, float>("progress", this, nullptr, &PreloaderFormOld::OnSetProgress);
    properties().RegisterFunctions<PreloaderFormOld, float>("progress_end", this, nullptr,
                                                           &PreloaderFormOld::OnSetProgressEnd);
}

PreloaderFormOld::~PreloaderFormOld() = default;

void PreloaderFormOld::OnSetProgress(const float& value)
{
    // The decision is made under the lock but the sleep comes after its release, so an Update on
    // another thread is not held up for that second.
    bool wait = false;
    {
        cCriticalSectionLock locked(m_lock);
        m_progress = value;
        wait = value == 1.f && (motion().IsPlaying(kProgress) || animation().IsPlaying(kProgress));
    }
    if (wait && !GetAppSettingBool("skip_fixed_waits", false))
        Sleep(1000);
}

void PreloaderFormOld::OnSetProgressEnd(const float& value)
{
    cCriticalSectionLock locked(m_lock);
    // A larger end opens a new stage where the last one ended. From range 0 to 0.5, setting 1
    // gives 0.5 to 1 with progress 0; progress 0.5 then means 0.75 of the whole. A smaller or
    // equal end only moves the end.
    if (value > m_rangeEnd) {
        m_rangeStart = m_rangeEnd;
        m_progress = 0.f;
    }
    m_rangeEnd = value;
}

void PreloaderFormOld::Run()
{
    cCriticalSectionLock locked(m_lock);
    m_progress = 0.f;
    for (const char* name : {kProgress, "loading", "movie_loading"}) {
        motion().Play(name);
        animation().Play(name);
    }
    motion().SetLoop("movie_loading_looped", true);
    animation().SetLoop("movie_loading_looped", true);
    motion().Play("movie_loading_looped");
    animation().Play("movie_loading_looped");

    Profile* profile = Profile::m_active;
    // The profile keeps the number of the hint shown last, wrapped to 0. With 3 hints, 2 shows
    // hint 3 and stores 0, so the next run shows hint 1.
    const int k = (profile != nullptr ? profile->GetVariableInt("global.preloaderHintId") : 0) + 1;
    SetObjectText(children().FindChildRec("loading_hint_text"), Text(HintKey(k)));
    if (profile != nullptr)
        profile->SetVariableInt("global.preloaderHintId", m_hintCount > 0 ? k % m_hintCount : 0);
    cGameForm::Run();
}

float PreloaderFormOld::ProgressTime() const
{
    return std::max(motion().time(kProgress), animation().time(kProgress));
}

float PreloaderFormOld::ProgressLength() const
{
    return std::max(motion().length(kProgress), animation().length(kProgress));
}

void PreloaderFormOld::Update(float dt)
{
    cCriticalSectionLock locked(m_lock);
    cLifeGuard life(this);
    cGameForm::Update(dt);
    if (!life)
        return;
    const float fraction = m_rangeStart + m_progress * (m_rangeEnd - m_rangeStart);
    const float target = fraction * ProgressLength();
    // The animation is only ever pulled back, so it plays smoothly up to the target and waits
    // there. With length 10 and target 3, a time of 3.2 returns to 3, while 2 plays on.
    if (target < ProgressTime()) {
        motion().SetTime(kProgress, target);
        animation().SetTime(kProgress, target);
    }
}

void PreloaderFormOld::Stop()
{
    cCriticalSectionLock locked(m_lock);
    m_rangeStart = 0.f;
    m_rangeEnd = 1.f;
    cGameForm::Stop();
}

bool PreloaderFormOld::DoProcessInput()
{
    if (!Singletone<cInput>::instance()->IsPressed(input_const::POINTER_BUTTON_0))
        return false;
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return false;
    const int count = profile->GetVariableInt("global.progressBarClickCount") + 1;
    profile->SetVariableInt("global.progressBarClickCount", count);
    CheckWinTrophyGreater("progress_bar_click_count", count);
    return false;
}
