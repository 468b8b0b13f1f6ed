/*
 * Starts, stops and clears away sounds and music for the game, and supplies the functions that
 * scenes and forms call for it. Players are created by cSnd and deleted through it; the two lists
 * here just refer to them. Stopping leaves a player in its list, and Update deletes it once it has
 * gone quiet, so Update has to be called regularly. Music entries also carry a mark saying that
 * they were told to stop.
 */
#include "sound_manager.h"

#include "scene_services.h"
#include "log.h"
#include "sound_device.h"
#include "sound_player.h"

// While this is true StopAll does nothing. The destructor sets it and the next construction clears
// it.
bool cSoundManager::m_bClosed = false;

namespace {

cSnd* Device() { return Singletone<cSnd>::instance(); }

// Deletes a player through the sound device.  Once the device is gone its
// players are gone with it and nothing is left to delete.
void Delete(cSoundPlayer* player)
{
    if (Singletone<cSnd>::m_bReady)
        Singletone<cSnd>::sm_pInstance->DeletePlayer(player);
}

bool PlaysResource(cSoundPlayer* player, const res_ptr<cSoundResource>& res)
{
    // Compares the resource and not the player, so several players of one sound match alike.
    return player != nullptr && player->resource() == res;
}

// The sound services of scenes and forms.  Sounds are looked up on loader threads too.
cResource* FindSoundForForms(const std::string& name)
{
    return Singletone<cResourceManager>::instance()->GetRawPtr<cSoundResource>(name);
}

void PlaySoundForForms(cResource* sound, bool loop, float fadeIn, float volume)
{
    // The cast is unchecked: the pointer has to be a cSoundResource, as FindSoundForForms hands
    // out.
    Singletone<cSoundManager>::instance()->PlaySound(res_ptr<cSoundResource>(static_cast<cSoundResource*>(sound)),
                                                     loop, fadeIn, volume);
}

void StopSoundForScene(cResource* sound, float fade)
{
    // Objects that go after the manager have nothing left to stop.
    if (!Singletone<cSoundManager>::m_bReady)
        return;
    Singletone<cSoundManager>::instance()->StopSound(res_ptr<cSoundResource>(static_cast<cSoundResource*>(sound)),
                                                     fade);
}

void PlayMusicForForms(cResource* music, float volume, bool loop)
{
    cSoundManager* manager = Singletone<cSoundManager>::instance();
    manager->PlayMusic(res_ptr<cSoundResource>(static_cast<cSoundResource*>(music)), manager->m_musicFadeTime,
                       volume, loop);
}

}  // namespace

// cSnd installs the hooks as the last step of its construction and clears them first in its
// destructor, so scenes do not reach a device that is half made or half gone.
void InstallSoundServices(bool install)
{
    sSceneServices& hooks = GetSceneServices();
    hooks.find_sound = install ? FindSoundForForms : nullptr;
    hooks.play_sound = install ? PlaySoundForForms : nullptr;
    hooks.play_music = install ? PlayMusicForForms : nullptr;
    hooks.stop_sound = install ? StopSoundForScene : nullptr;
}

cSoundManager::cSoundManager()
{
    m_bClosed = false;
    LOG_MESSAGE("sigleton creation: %s", __FILE__);
}

cSoundManager::~cSoundManager()
{
    // Has to run before m_bClosed is set, or it would return at once and leave the sound players
    // undeleted.
    StopAll();
    m_bClosed = true;
    // The music players stay with the sound device, which deletes what is
    // left when it goes.
    m_sounds.clear();
    m_music.clear();
}

// Every call makes a new player, so the same sound may overlap itself.
void cSoundManager::PlaySound(const res_ptr<cSoundResource>& res, bool loop, float fadeIn, float volume)
{
    if (res.empty())
        return;
    // Null comes back for a resource without a reader; the request is then dropped quietly.
    cSoundPlayer* player = Device()->create_player(res, false);
    if (!player)
        return;
    // Loop and volume go in before play(), which starts the source with them.
    player->set_looped(loop);
    player->set_volume(volume);
    player->play(fadeIn);
    m_sounds.push_back(player);
}

void cSoundManager::StopSound(const res_ptr<cSoundResource>& res, float fade)
{
    if (res.empty())
        return;
    // Stops every player of this sound. With a fade they stay in the list, still counted as
    // playing, until Update finds them finished.
    for (cSoundPlayer* player : m_sounds) {
        if (PlaysResource(player, res))
            player->stop(fade);
    }
}

bool cSoundManager::IsPlaying(const res_ptr<cSoundResource>& res)
{
    if (res.empty())
        return false;
    for (cSoundPlayer* player : m_sounds) {
        if (PlaysResource(player, res) && player->is_playing())
            return true;
    }
    return false;
}

// Differs from IsPlaying in the fade-out: a sound that is fading away counts as playing there but
// not here.
bool cSoundManager::IsNotStoppingExist(const res_ptr<cSoundResource>& res)
{
    if (res.empty())
        return false;
    for (cSoundPlayer* player : m_sounds) {
        if (!PlaysResource(player, res))
            continue;
        const enSoundPlayerState state = player->state();
        if (state == SOUND_PLAYER_FADE_IN || state == SOUND_PLAYER_PLAYING)
            return true;
    }
    return false;
}

// The second argument, the fade time, is ignored: old music is cut and the new track always fades
// in over 1.0.
void cSoundManager::PlayMusic(const res_ptr<cSoundResource>& res, float, float volume, bool loop)
{
    // Clears out tracks that were stopped and have finished, so the search below does not meet
    // them.
    Update();
    if (res.empty())
        return;
    for (const sSoundManagerMusic& entry : m_music) {
        if (PlaysResource(entry.player, res) && entry.player->is_played())
            return;  // the track sounds already
    }
    // No cross-fade: the old music cuts off.
    for (sSoundManagerMusic& entry : m_music) {
        // A zero fade finishes the player on the spot, and the mark lets the next Update delete
        // it.
        entry.player->stop(0.0f);
        entry.stopping = true;
    }
    cSoundPlayer* player = Device()->create_player(res, true);
    if (!player)
        return;
    player->set_looped(loop);
    player->set_volume(volume);
    player->play(1.0f);
    player->set_volume(volume);
    m_music.push_back(sSoundManagerMusic{player, false});
}

void cSoundManager::StopMusic(float fade)
{
    if (m_music.empty())
        return;
    // The last entry is the current track; PlayMusic has already stopped those before it.
    m_music.back().player->stop(fade);
    m_music.back().stopping = true;
}

// Deletes the sound players at once, without a fade. Music is left alone.
void cSoundManager::StopAll()
{
    if (m_bClosed)
        return;
    for (cSoundPlayer* player : m_sounds)
        Delete(player);
    m_sounds.clear();
}

void cSoundManager::Update()
{
    for (auto it = m_sounds.begin(); it != m_sounds.end();) {
        cSoundPlayer* player = *it;
        // A player in a fade still counts as playing, so its fade runs to the end before it is
        // deleted.
        if (!player->is_playing() && !player->is_paused()) {
            Delete(player);
            // erase() hands back the next entry; stepping on from the erased one would be invalid.
            it = m_sounds.erase(it);
        } else {
            ++it;
        }
    }
    ClearStoppedPlayers(m_music);
}

void cSoundManager::ClearStoppedPlayers(std::list<sSoundManagerMusic>& list)
{
    for (auto it = list.begin(); it != list.end();) {
        // Both conditions are needed: a stopped track may still be fading, and a track that ended
        // by itself stays listed until a later PlayMusic or StopMusic marks it.
        if (it->stopping && it->player->is_finished()) {
            Delete(it->player);
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}
