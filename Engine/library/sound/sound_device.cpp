#include "sound_device.h"

#include <algorithm>
#include <vector>

#include "base_app.h"
#include "framework_hooks.h"
#include "game_variables.h"
#include "platform.h"
#include "property.h"
#include "sound_manager.h"
#include "sound_player.h"
#include "sound_resource.h"

bool cSnd::m_bReady = false;

namespace {

const char* const kMusicSetting = "music_volume";
const char* const kSoundSetting = "sound_volume";

float SettingValue(cGameVariables* vars, const char* name)
{
    float value = 0.0f;
    property_text::FromText(vars->GetVariable(name), value);
    return value;
}

// Whole percent from a fraction, truncated the way the settings store it.
int Percent(float fraction) { return static_cast<int>(fraction * 100.0f); }

}  // namespace

namespace {

bool IsSoundDeviceFailed()
{
    return Singletone<cSnd>::m_bReady && !Singletone<cSnd>::sm_pInstance->m_soundImpl.m_bDeviceOpened;
}

// The mixer thread reads the application's clock until the device is torn
// down.  An application first made by the device itself registered after it
// and would die first, under the running thread; the device then goes just
// before it instead.  An older application already outlives the device.
void DieBeforeApplication(SingletoneBase* device)
{
    SingletoneBase* app = dynamic_cast<SingletoneBase*>(GetApplication());
    if (app == nullptr)
        return;
    const std::vector<SingletoneBase*> order = SingletoneManager::process().GetOrder();
    const auto appAt = std::find(order.begin(), order.end(), app);
    const auto deviceAt = std::find(order.begin(), order.end(), device);
    if (appAt < deviceAt && deviceAt != order.end())
        SingletoneBase::delete_order(app, device);
}

}  // namespace

cSnd::cSnd()
{
    cGameVariables* vars = Singletone<cGameVariables>::instance();
    m_musicSetting = SettingValue(vars, kMusicSetting);
    m_soundSetting = SettingValue(vars, kSoundSetting);

    m_bReady = true;
    m_soundEnabled = m_musicEnabled = true;
    m_soundVolume = m_musicVolume = 1.0f;

    cSoundResource::Register(Singletone<cResourceManager>::instance());
    // The main menu tells the player once when the device could not be opened.
    GetFrameworkHooks().is_sound_device_failed = &IsSoundDeviceFailed;

    DieBeforeApplication(this);
    m_soundImpl.SetUpdateCallback(MakeCallback(this, &cSnd::update_sound));
    m_soundImpl.RunThread();

    vars->RegisterFunctions<cSnd, float>(kMusicSetting, true, this, &cSnd::OnGetMusic, &cSnd::OnSetMusic);
    vars->RegisterFunctions<cSnd, float>(kSoundSetting, true, this, &cSnd::OnGetSound, &cSnd::OnSetSound);
    m_settingsRegistered = true;

    SetSoundVolume(Percent(m_soundSetting));
    SetMusicVolume(Percent(m_musicSetting));

    m_activateHandler = MakeCallback(this, &cSnd::OnActivate);
    GetApplication()->AddActivateHandler(m_activateHandler);

    {
        cCriticalSectionLock guard(m_soundImpl.device_lock());
        m_lastTick = GetApplication()->GetTime();
    }
    m_soundImpl.SetDeviceReady(true);
    InstallSoundServices(true);
}

cSnd::~cSnd()
{
    InstallSoundServices(false);
    m_soundImpl.SetDeviceReady(false);
    m_soundImpl.terminate();
    // The application may outlive the device: it must not call a dead one.
    GetApplication()->RemoveActivateHandler(m_activateHandler);
    UnregisterSettings();
    {
        cCriticalSectionLock guard(m_soundImpl.device_lock());
        // Each deletion takes the player out of the live list.
        const std::vector<cSoundPlayer*> music(m_musicPlayers.begin(), m_musicPlayers.end());
        for (cSoundPlayer* player : music)
            m_soundImpl.DeletePlayer(player);
        const std::vector<cSoundPlayer*> sounds(m_soundPlayers.begin(), m_soundPlayers.end());
        for (cSoundPlayer* player : sounds)
            m_soundImpl.DeletePlayer(player);
    }
    m_bReady = false;
}

void cSnd::UnregisterSettings()
{
    // The settings store outlives the device: its two entries go back to
    // plain texts holding the current values.
    if (!m_settingsRegistered || !Singletone<cGameVariables>::m_bReady)
        return;
    cGameVariables* vars = Singletone<cGameVariables>::sm_pInstance;
    for (const char* name : {kMusicSetting, kSoundSetting})
        vars->m_properties.Register(PropertyCollection::getNameId(name), std::make_shared<PropertyValueStore>());
    m_settingsRegistered = false;
}

cSoundPlayer* cSnd::create_player(const res_ptr<cSoundResource>& resource, bool music)
{
    if (resource.empty() || resource->GetReader() == nullptr)
        return nullptr;
    cSoundPlayer* player = m_soundImpl.createPlayer(resource);
    if (!player)
        return nullptr;
    cCriticalSectionLock guard(m_soundImpl.device_lock());
    (music ? m_musicPlayers : m_soundPlayers).push_back(player);
    player->set_enable(music ? m_musicEnabled : m_soundEnabled);
    player->set_music(music);
    if (!m_active)
        player->OnDeactivate();
    return player;
}

void cSnd::DeletePlayer(cSoundPlayer* player)
{
    cCriticalSectionLock guard(m_soundImpl.device_lock());
    if (m_bReady)
        m_soundImpl.DeletePlayer(player);
}

bool cSnd::release_player(cSoundPlayer* player)
{
    if (!m_bReady)
        return false;
    cCriticalSectionLock guard(m_soundImpl.device_lock());
    for (std::deque<cSoundPlayer*>* list : {&m_musicPlayers, &m_soundPlayers}) {
        auto it = std::find(list->begin(), list->end(), player);
        if (it != list->end()) {
            list->erase(it);
            return true;
        }
    }
    return false;
}

void cSnd::update_sound(bool)
{
    float dt = 0.0f;
    // The clock is read outside the device lock: the lock is taken while
    // singletons are made (the device's own construction), so nothing that
    // may make one runs under it.
    const double now = GetApplication()->GetTime();
    {
        cCriticalSectionLock guard(m_soundImpl.device_lock());
        dt = std::max(0.0f, static_cast<float>(now - m_lastTick));
        m_lastTick = now;
    }
    if (m_musicEnabled)
        UpdateSoundPlayer(m_musicPlayers, dt);
    if (m_soundEnabled)
        UpdateSoundPlayer(m_soundPlayers, dt);
}

void cSnd::UpdateSoundPlayer(std::deque<cSoundPlayer*>& list, float dt)
{
    std::vector<cSoundPlayer*> players;
    {
        cCriticalSectionLock guard(m_soundImpl.device_lock());
        players.assign(list.begin(), list.end());
    }
    for (cSoundPlayer* player : players) {
        // Hand over hand: the player is found under the device lock and its
        // own lock is taken before the device lock goes, so a deletion waits
        // for the update while the game thread can make and delete other
        // players meanwhile.
        m_soundImpl.lock();
        if (std::find(list.begin(), list.end(), player) == list.end()) {
            m_soundImpl.unlock();  // deleted since the walk began
            continue;
        }
        cCriticalSectionLock playerGuard(player->player_lock());
        m_soundImpl.unlock();
        player->update_buffer(dt);
    }
}

void cSnd::SetVolume(bool music, int percent)
{
    cCriticalSectionLock guard(m_soundImpl.device_lock());
    {
        cCriticalSectionLock volume(m_volumeLock);
        const float value = static_cast<float>(percent) / 100.0f;
        (music ? m_musicVolume : m_soundVolume) = value;
        (music ? m_musicSetting : m_soundSetting) = value;
    }
    for (cSoundPlayer* player : music ? m_musicPlayers : m_soundPlayers)
        player->set_volume(player->volume());
}

void cSnd::SetSoundVolume(int percent) { SetVolume(false, percent); }

void cSnd::SetMusicVolume(int percent) { SetVolume(true, percent); }

void cSnd::OnSetSound(const float& value)
{
    if (value != m_soundSetting)
        SetSoundVolume(Percent(value));
}

void cSnd::OnSetMusic(const float& value)
{
    if (value != m_musicSetting)
        SetMusicVolume(Percent(value));
}

void cSnd::OnGetSound(float& value) { value = m_soundSetting; }

void cSnd::OnGetMusic(float& value) { value = m_musicSetting; }

float cSnd::GetMasterVolume(bool music)
{
    cCriticalSectionLock guard(m_volumeLock);
    if (isiPodPlaying())
        return 0.0f;
    return music ? m_musicVolume : m_soundVolume;
}

void cSnd::OnActivate(bool active)
{
    cCriticalSectionLock guard(m_soundImpl.device_lock());
    m_active = active;
    for (std::deque<cSoundPlayer*>* list : {&m_musicPlayers, &m_soundPlayers}) {
        for (cSoundPlayer* player : *list) {
            if (active)
                player->OnActivate();
            else
                player->OnDeactivate();
        }
    }
}

void cSnd::RestoreDevice(bool restore) { m_soundImpl.RestoreDevice(restore); }

size_t cSnd::GetPlayerCount(bool music)
{
    cCriticalSectionLock guard(m_soundImpl.device_lock());
    return (music ? m_musicPlayers : m_soundPlayers).size();
}
