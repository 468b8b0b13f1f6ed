#include "profile_base.h"

#include <cstdint>
#include <string>

#include "cloud_api.h"
#include "file.h"
#include "game_variables.h"
#include "log.h"
#include "profile_manager.h"
#include "property.h"
#include "stream.h"
#include "stream_signer.h"

namespace {

// Store versions that gate the settings block.
constexpr int kFirstVersionWithWindowMode = 101;
constexpr int kFirstVersionWithLowQuality = 106;

cGameVariables* Settings() { return Singletone<cGameVariables>::instance(); }

// A setting read as a boolean ("1" or "true"); a setting nobody set keeps
// the value the profile has.
void ReadSetting(const char* name, bool& value)
{
    std::string text;
    if (Settings()->m_properties.Get(name, text))
        value = text == "1" || text == "true";
}

void ReadSetting(const char* name, float& value)
{
    std::string text;
    if (Settings()->m_properties.Get(name, text))
        property_text::FromText(text, value);
}

template <class T>
void WriteSetting(const char* name, T value)
{
    std::string text;
    property_text::ToText(value, text);
    Settings()->m_properties.Set(name, text);
}

// Cloud sync keeps the value under the file's bare name.
void ReportCompareValue(const cProfileBase& profile, const std::string& path)
{
    if (iCloudAPI* cloud = iCloudAPI::Existing())
        cloud->SetCompareValueForProfile(profile.GetCompareProfilesValue(), path);
}

}  // namespace

cProfileBase::cProfileBase()
{
    if (const ProfileManagerBase* registry = ProfileManagerBase::GetRegistry())
        m_windowMode = registry->GetDefaultWindowMode();
}

cProfileBase::~cProfileBase() = default;

cProfileBase* cProfileBase::GetActive()
{
    if (!Singletone<cProfileManager>::m_bReady || Singletone<cProfileManager>::sm_pInstance == nullptr)
        return nullptr;
    return Singletone<cProfileManager>::sm_pInstance->GetActiveProfile();
}

void cProfileBase::Select(bool load)
{
    if (load)
        Load();
    if (!m_valid)
        return;
    WriteSetting("system_cursor", m_systemCursor);
    WriteSetting("hardware_cursor", m_hardwareCursor);
    WriteSetting("low_quality", m_lowQuality);
    WriteSetting("sound_volume", m_soundVolume);
    WriteSetting("music_volume", m_musicVolume);
    OnSelect();
}

void cProfileBase::UnSelect(bool save)
{
    if (save)
        Save();
    OnUnselect();
}

bool cProfileBase::SaveToFile(const std::string& path)
{
    ReportCompareValue(*this, path);
    cMemoryStream record;
    record.reserve(StreamSigner::kReserve);
    DoSave(&record);
    cMemoryStream file;
    StreamSigner::WriteToFile(record, file);
    const std::string dir = cFileName(path).m_dir;
    if (!dir.empty())
        cFileSystem::CreateDirectory_(dir);
    KeepLastGood(path);
    return SaveFileReplacing(path, file.data(), file.size(), cProfileManager::kTemporaryName);
}

void cProfileBase::KeepLastGood(const std::string& path)
{
    if (!cFileSystem::IsFileExists(path))
        return;
    cFileStream source(path, FILE_OPEN_EXISTING, FILE_ACCESS_READ);
    cMemoryStream file(&source);
    cMemoryStream record;
    const bool sealed = source.is_valid() && StreamSigner::ReadFromFile(file, record);
    // Only a file that loads whole becomes the copy: the one this profile
    // loaded, unless it refused it, or one this profile has written since.
    if (sealed && !m_fileRefused) {
        // Written whole before the file is replaced: a save cut short at any
        // point leaves the file or this copy whole.
        SaveFileReplacing(cProfileManager::GetLastGoodPath(path), file.data(), file.size(),
                          cProfileManager::kTemporaryName);
        return;
    }
    // A file of the old unsigned form is replaced by its first signed save.
    if (!sealed && !m_fileRefused && Singletone<cProfileManager>::m_bReady &&
        Singletone<cProfileManager>::sm_pInstance->IsTryToLoadOldProfiles())
        return;
    // The copy there is kept: it is the last good one.
    LOG_WARNING("profiles: \"%s\" %s; its last good copy is kept", path.c_str(),
                sealed ? "holds a record that does not read" : "is damaged");
    if (cProfileManager::MoveAside(path))
        m_fileRefused = false;
}

bool cProfileBase::LoadRecord(const std::string& path)
{
    cFileStream source(path, FILE_OPEN_EXISTING, FILE_ACCESS_READ);
    cMemoryStream file(&source);
    cMemoryStream record;
    if (source.is_valid() && StreamSigner::ReadFromFile(file, record)) {
        // The game's record may still refuse what it reads.
        m_valid = true;
        DoLoad(&record, false);
    } else if (source.is_valid() && Singletone<cProfileManager>::m_bReady &&
               Singletone<cProfileManager>::sm_pInstance->IsTryToLoadOldProfiles()) {
        // A file of the old unsigned form: the game's record alone.
        file.seek(0, SEEK_OFFSET_BEGIN);
        m_valid = true;
        DoLoad(&file, true);
    } else {
        m_valid = false;
    }
    return m_valid;
}

bool cProfileBase::LoadFromFile(const std::string& path)
{
    const std::string last = cProfileManager::GetLastGoodPath(path);
    const bool exists = cFileSystem::IsFileExists(path);
    if (!exists && !cFileSystem::IsFileExists(last)) {
        m_valid = false;
        m_fileRefused = false;
        return false;
    }
    m_fileRefused = exists && !LoadRecord(path);
    if (!exists || m_fileRefused) {
        const char* what = exists ? "is damaged" : "is missing";
        if (cFileSystem::IsFileExists(last) && LoadRecord(last))
            LOG_WARNING("profiles: \"%s\" %s; its last good copy \"%s\" was loaded", path.c_str(), what,
                        last.c_str());
        else
            LOG_ERROR("profiles: \"%s\" %s and has no good copy", path.c_str(), what);
    }
    ReportCompareValue(*this, path);
    return m_valid;
}

void cProfileBase::InternalSave(cStream* stream)
{
    ReadSetting("system_cursor", m_systemCursor);
    ReadSetting("hardware_cursor", m_hardwareCursor);
    ReadSetting("video.window", m_windowMode);
    ReadSetting("low_quality", m_lowQuality);
    ReadSetting("sound_volume", m_soundVolume);
    ReadSetting("music_volume", m_musicVolume);
    stream->put(m_soundVolume);
    stream->put(m_musicVolume);
    stream->put(m_systemCursor);
    stream->put(m_hardwareCursor);
    stream->put(m_windowMode);
    stream->put(m_lowQuality);
    stream->put(uint8_t(0));
}

void cProfileBase::InternalLoad(cStream* stream, int store_version)
{
    m_soundVolume = stream->get<float>();
    m_musicVolume = stream->get<float>();
    m_systemCursor = stream->get<bool>();
    if (store_version >= kFirstVersionWithWindowMode) {
        m_hardwareCursor = stream->get<bool>();
        m_windowMode = stream->get<bool>();
    }
    if (store_version >= kFirstVersionWithLowQuality) {
        m_lowQuality = stream->get<bool>();
        stream->get<uint8_t>();  // reserved
    }
}

int cProfileBase::GetCompareProfilesValue() const { return 0; }

bool cProfileBase::Load() { return LoadFromFile(cProfileManager::GetFullFileName(name())); }

bool cProfileBase::Save() { return SaveToFile(cProfileManager::GetFullFileName(name())); }

void cProfileBase::OnSelect() { }

void cProfileBase::OnUnselect() { }

void cProfileBase::OnShowProfile(cGameObject*) { }
