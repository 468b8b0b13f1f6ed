/*
 * Links sound references to callbacks kept in one process-wide table. Assigning a name looks the
 * sound up once and keeps the result, which the play and stop calls then pass on.
 */
#include "scene_services.h"

sSceneServices& GetSceneServices()
{
    static sSceneServices services;
    return services;
}

cSoundRef& cSoundRef::operator=(const std::string& name)
{
    const sSceneServices& services = GetSceneServices();
    cResource* sound = nullptr;
    if (!name.empty() && services.find_sound != nullptr)
        sound = services.find_sound(name);
    // An empty name or an unset lookup callback clears the previous sound.
    m_sound = sound;
    return *this;
}

void cSoundRef::Play(bool loop) const
{
    const sSceneServices& services = GetSceneServices();
    // Does nothing without a sound or a callback.
    if (!m_sound.empty() && services.play_sound != nullptr)
        services.play_sound(m_sound.get(), loop, 0.f, 1.f);
}

void cSoundRef::Stop() const
{
    const sSceneServices& services = GetSceneServices();
    if (!m_sound.empty() && services.stop_sound != nullptr)
        services.stop_sound(m_sound.get(), 0.f);
}

void cSoundRef::PlayAsMusic() const
{
    const sSceneServices& services = GetSceneServices();
    if (!m_sound.empty() && services.play_music != nullptr)
        services.play_music(m_sound.get(), 1.f, true);
}
