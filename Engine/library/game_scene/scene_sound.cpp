/*
 * Keeps a looked-up sound and plays or stops it through one shared table of hooks. Set must find a
 * sound first; until then, or while a hook is unset, the calls do nothing.
 */
#include "scene_sound.h"

sSceneSoundHooks& GetSceneSoundHooks()
{
    static sSceneSoundHooks hooks;
    return hooks;
}

void cSceneSound::Set(const std::string& name)
{
    const sSceneSoundHooks& hooks = GetSceneSoundHooks();
    res_ptr<cResource> found;
    if (!name.empty() && hooks.find_sound != nullptr)
        found = hooks.find_sound(name);
    // A failed lookup also replaces the earlier sound.
    m_sound = found;
}

void cSceneSound::Play(bool loop) const
{
    const sSceneSoundHooks& hooks = GetSceneSoundHooks();
    if (!m_sound.empty() && hooks.play_sound != nullptr)
        hooks.play_sound(m_sound.get(), loop, 0.f, 1.f);
}

void cSceneSound::Stop() const
{
    const sSceneSoundHooks& hooks = GetSceneSoundHooks();
    if (!m_sound.empty() && hooks.stop_sound != nullptr)
        hooks.stop_sound(m_sound.get(), 0.f);
}
