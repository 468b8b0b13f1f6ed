#pragma once
// The engine's settings store: named settings held as text, with defaults,
// optionally bound to a variable or to a getter and setter of the subsystem
// that owns them. A chosen subset ("saved" settings) is kept in the file
//     <user directory>/Kestrow's games/<short_name>/<short_name>.xml
// of the form
//     <config><config><item id="name" value="text"/>...</config></config>
//
// Start-up: set "short_name" through m_properties, then Initialize(); values
// read from the file are what subsystems find when they bind their settings
// later, so the file overrides their start values.
//
//     cGameVariables* vars = Singletone<cGameVariables>::instance();
//     vars->m_properties.Set("short_name", "mygame");
//     vars->Initialize();
//     vars->RegisterValue("video.width", true, m_mode.width);
//     ...
//     vars->Save();
//
// No lock: used on the game thread (and by start-up and save while no frame
// runs).
#include <string>
#include <vector>

#include "property.h"
#include "singleton.h"

class cGameVariables : public Singletone<cGameVariables> {
public:
    // The studio folder below the user directory.
    static const char* const kStudioFolder;  // "Kestrow's games"

    cGameVariables();
    ~cGameVariables() override;

    // The settings by name; other subsystems write a setting with
    // m_properties.Set(name, text).
    PropertyCollection m_properties;

    // Lists the name as saved (once, in order of first registration) when
    // saved is true, then sets its value to the default text (a second
    // registration resets the value).
    void RegisterVariable(const std::string& name, bool saved, const std::string& defaultText);

    // Binds the name to a variable; an existing value's text is first
    // converted into it.
    template <class T>
    void RegisterValue(const std::string& name, bool saved, T& variable)
    {
        AddSavedName(name, saved);
        m_properties.RegisterValue(name, variable);
    }

    // Binds the name to an object's getter and setter; an existing value's
    // text is first handed to the setter.
    template <class C, class V>
    void RegisterFunctions(const std::string& name, bool saved,
                           typename property_detail::NoDeduce<C>::type* object,
                           void (C::*getter)(V&), void (C::*setter)(const V&))
    {
        AddSavedName(name, saved);
        m_properties.RegisterFunctions<C, V>(name, object, getter, setter);
    }

    // The value's text (held in a buffer of the store, valid until the next
    // read). A name without a value leaves the buffer as it was.
    const std::string& GetVariable(const std::string& name);

    // Builds the settings folder (created when missing) and file path from
    // GetUserDirectory() and "short_name", sets "log_directory" and
    // "engine_directory" to the folder and reads the file when there is one.
    // False when the folder cannot be created (the defaults then stay).
    bool Initialize();

    // Writes the saved settings. The file is replaced only by a complete new
    // one; false (and the old file unchanged) when anything fails, or when
    // Initialize has not run.
    bool Save();

    const std::string& GetSettingsFolder() const { return m_folder; }
    const std::string& GetSettingsFile() const { return m_file; }
    const std::vector<std::string>& GetSavedNames() const { return m_savedNames; }

private:
    void AddSavedName(const std::string& name, bool saved);

    std::vector<std::string> m_savedNames;
    std::string m_folder;
    std::string m_file;
    std::string m_readBuffer;
};
