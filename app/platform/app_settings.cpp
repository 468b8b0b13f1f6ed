/*
 * Keeps the app's settings as text pairs in memory, backed by an XML file. The file is read on
 * first use, and the typed getters convert the text each time they are called. Changes stay in
 * memory until Save rewrites the file. One recursive lock guards the map, the path and the loaded
 * flag, because the public methods call each other while holding it. The feature list is special:
 * loading or changing it also rebuilds the global gSupportedFeatures.
 */
#include "app_settings.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "file.h"
#include "log.h"
#include "platform.h"
#include "string_utils.h"
#include "utils.h"
#include "xml.h"

namespace {

const char kFeaturesKey[] = "SupportedFeatures";

// Changes ASCII letters only, so the result does not depend on the process locale.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

cAppSettings& cAppSettings::Shared()
{
    // Never destroyed: back ends may still ask while the singletons go.
    static cAppSettings* settings = new cAppSettings();
    return *settings;
}

const char* const cAppSettings::kFileName = "app_settings.xml";

std::string cAppSettings::DefaultPath()
{
    // A non-empty environment variable replaces the path in the user directory.
    const char* path = std::getenv("ENGINE_APP_SETTINGS");
    if (path != nullptr && path[0] != '\0')
        return path;
    return GetUserDirectory() + "/" + kFileName;
}

// Replaces whatever was in memory, unsaved changes included. A missing file is a normal first
// start and returns true with no settings; false means the file was unreadable or cut short.
bool cAppSettings::Load(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_values.clear();
    m_path = path.empty() ? DefaultPath() : path;
    // Set before reading, so a damaged file is not read again by each later EnsureLoaded.
    m_loaded = true;
    bool ok = true;
    if (cFileSystem::IsFileExists(m_path)) {
        // A damaged file is kept aside before the next save writes over it;
        // of one cut short, the settings before the cut still count.
        cXmlFile file;
        if (!file.LoadFromFile(m_path)) {
            LOG_ERROR("app settings \"%s\" cannot be read; using none", m_path.c_str());
            KeepDamagedCopy(m_path);
            ok = false;
        } else {
            if (file.IsTruncated()) {
                LOG_ERROR("app settings \"%s\" were cut short; those after the cut are missing", m_path.c_str());
                KeepDamagedCopy(m_path);
                ok = false;
            }
            for (const cXmlNode* node = file.root()->first_child(); node != nullptr; node = node->next()) {
                const cXmlNode* name = node->find_attrib("name");
                if (node->name != "setting" || name == nullptr || name->value.empty()) {
                    LOG_WARNING("app settings \"%s\": skipped element \"%s\"", m_path.c_str(), node->name.c_str());
                    continue;
                }
                const cXmlNode* value = node->find_attrib("value");
                // A repeated name keeps its last value, and a setting without a value attribute is
                // stored as empty text.
                m_values[name->value] = value != nullptr ? value->value : std::string();
            }
        }
    }
    // Runs even when no file was found, so features of an earlier load do not linger.
    ApplyFeatures();
    return ok;
}

bool cAppSettings::Save()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Without this, a Save before the first read would have no path and no settings to write.
    EnsureLoaded();
    cXmlFile file("app_settings");
    for (const auto& entry : m_values) {
        cXmlNode* node = file.root()->create_child("setting");
        node->create_attrib("name")->value = entry.first;
        node->create_attrib("value")->value = entry.second;
    }
    if (!file.SaveToFile(m_path)) {
        LOG_ERROR("app settings \"%s\" could not be saved", m_path.c_str());
        return false;
    }
    return true;
}

std::string cAppSettings::GetPath()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Answers without triggering a load.
    return m_loaded ? m_path : DefaultPath();
}

std::string cAppSettings::GetText(const std::string& key, const std::string& fallback)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    EnsureLoaded();
    const auto it = m_values.find(key);
    // The fallback is for absent keys only; a key stored with empty text returns that empty text.
    return it != m_values.end() ? it->second : fallback;
}

// Case does not matter, so "Yes" and "ON" are true. A missing key or an unknown word such as
// "maybe" gives the fallback.
bool cAppSettings::GetBool(const std::string& key, bool fallback)
{
    const std::string text = Lower(GetText(key));
    if (text == "1" || text == "true" || text == "yes" || text == "on")
        return true;
    if (text == "0" || text == "false" || text == "no" || text == "off")
        return false;
    return fallback;
}

int cAppSettings::GetInt(const std::string& key, int fallback)
{
    const std::string text = GetText(key);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so an old ERANGE would spoil a
    // good number.
    errno = 0;
    // Base 0 follows the prefix: "0x10" is 16, "010" is 8 and "10" is 10.
    const long value = std::strtol(text.c_str(), &end, 0);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
        ++end;
    // Rejects trailing text such as "12px". The explicit 32-bit limits matter where long has 64
    // bits and strtol itself sees no overflow.
    if (end == text.c_str() || (end != nullptr && *end != '\0') || errno == ERANGE || value < INT32_MIN ||
        value > INT32_MAX)
        return fallback;
    return static_cast<int>(value);
}

std::vector<std::string> cAppSettings::GetList(const std::string& key)
{
    std::vector<std::string> items;
    utils::split(GetText(key), ", \t\r\n", items);
    return items;
}

bool cAppSettings::Has(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    EnsureLoaded();
    return m_values.count(key) != 0;
}

void cAppSettings::Set(const std::string& key, const std::string& value)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    EnsureLoaded();
    m_values[key] = value;
    // Keeps gSupportedFeatures in step with the stored list.
    if (key == kFeaturesKey)
        ApplyFeatures();
}

void cAppSettings::Erase(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    EnsureLoaded();
    m_values.erase(key);
    if (key == kFeaturesKey)
        ApplyFeatures();
}

// Forgets the memory state but leaves the file alone; the next access loads afresh.
void cAppSettings::Reset()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_values.clear();
    m_path.clear();
    m_loaded = false;
    gSupportedFeatures.clear();
}

// Takes the lock its callers already hold, which works only because the mutex is recursive.
void cAppSettings::EnsureLoaded()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_loaded)
        Load();
}

// Takes no lock itself: Load, Set and Erase call it with m_lock held. The global is cleared first,
// so features dropped from the list go away.
void cAppSettings::ApplyFeatures()
{
    gSupportedFeatures.clear();
    const auto it = m_values.find(kFeaturesKey);
    if (it == m_values.end())
        return;
    std::vector<std::string> items;
    utils::split(it->second, ", \t\r\n", items);
    for (const std::string& item : items)
        enableFeatureSupport(item);
}

// ---------------------------------------------------------------------------
// What the engine asks of the app's settings
// ---------------------------------------------------------------------------

std::string GetAppSetting(const std::string& key, const std::string& fallback)
{
    return cAppSettings::Shared().GetText(key, fallback);
}

bool GetAppSettingBool(const std::string& key, bool fallback)
{
    return cAppSettings::Shared().GetBool(key, fallback);
}

std::string GetFullBundleName()
{
    return cAppSettings::Shared().GetText("bundle_identifier", "com.kestrow.match3");
}

std::string GetBundleName()
{
    const std::string full = GetFullBundleName();
    const size_t dot = full.rfind('.');
    // Gives the part after the last dot, "a.b.puzzle" becoming "puzzle"; a name without dots is
    // returned whole.
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

bool IsInternetConnection()
{
    // Reads a setting and does not probe the network; without that setting the answer is false.
    return cAppSettings::Shared().GetBool("internet", false);
}
