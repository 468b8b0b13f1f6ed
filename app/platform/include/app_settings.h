#pragma once
// The app layer's settings file: what a phone keeps in the app's property
// list and user defaults (the supported features, the ids and switches of
// the outside services, the developer switches).  Every back end of the
// platform layer reads its switch from here, so there is one file to edit.
//
// The file is XML read with the engine's reader and saved with the safe save
// (a temporary file renamed over the old one):
//
//     <app_settings>
//         <setting name="SupportedFeatures" value="no_ratings, no_more_games"/>
//         <setting name="service.rating" value="log"/>
//         <setting name="rating.answer" value="0"/>
//     </app_settings>
//
// Elements other than "setting", and settings without a name, are skipped
// with a warning; when a name repeats, the later value holds.  A missing file
// is an empty set of settings; a damaged one is logged and read as empty
// (the file itself stays as it is until the next Save).
//
//     cAppSettings& s = cAppSettings::Shared();
//     if (s.GetText("service.rating", "off") == "log") ...
//     s.Set("leaderboards.dashboard_style", "1");
//     s.Save();
//
// The file is read on the first question (from DefaultPath()) unless Load
// came first.  Loading it, and every Set of "SupportedFeatures", replace the
// engine's list of supported features (isFeaturesSupported).  Any thread.
#include <map>
#include <mutex>
#include <string>
#include <vector>

class cAppSettings {
public:
    // The process's settings.
    static cAppSettings& Shared();

    // The file's name in the documents folder: "app_settings.xml".
    static const char* const kFileName;

    // $ENGINE_APP_SETTINGS when set, else "app_settings.xml" in the user's
    // documents folder (GetUserDirectory()).
    static std::string DefaultPath();

    // Reads the file at `path` (DefaultPath() when empty), replacing every
    // value held.  True when the file was read or does not exist; false (and
    // no values) when it cannot be parsed, false with the values before the
    // cut when it was cut short.  A damaged file is kept aside as
    // "<path>.damaged" before a save can write over it.
    bool Load(const std::string& path = std::string());
    // Writes every value to the file last loaded (DefaultPath() when none
    // was); false when the file could not be written, the old one then stays.
    bool Save();
    // The file Load read or Save writes.
    std::string GetPath();

    // The value of `key`, or `fallback` when the settings have none.
    std::string GetText(const std::string& key, const std::string& fallback = std::string());
    // "1", "true", "yes", "on" are true; "0", "false", "no", "off" false
    // (any case); another text or none gives `fallback`.
    bool GetBool(const std::string& key, bool fallback);
    // An integer in C notation (decimal, "0x" hexadecimal, leading 0 octal);
    // `fallback` when missing or not a number.
    int GetInt(const std::string& key, int fallback);
    // The value cut at commas and white space, without empty entries.
    std::vector<std::string> GetList(const std::string& key);
    bool Has(const std::string& key);

    // Changes a value in memory (Save writes it).
    void Set(const std::string& key, const std::string& value);
    void Erase(const std::string& key);
    // Forgets every value and the loaded path; the next question reads the
    // default file again.  For tests and a restart of the shell.
    void Reset();

    // Reads the default file unless a file was loaded already.
    void EnsureLoaded();

private:
    cAppSettings() = default;
    void ApplyFeatures();

    std::recursive_mutex m_lock;
    std::map<std::string, std::string> m_values;
    std::string m_path;
    bool m_loaded = false;
};
