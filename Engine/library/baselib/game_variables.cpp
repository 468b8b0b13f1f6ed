/*
 * Holds the named settings of the game as text and keeps some of them in an XML file in the user's
 * directory. The constructor sets defaults, Initialize lays the values from the file over them,
 * and Save writes back only the names marked as saved. Initialize must come before Save, since it
 * works out the file path from "short_name", which has to be set by then.
 */
#include "game_variables.h"

#include <algorithm>

#include "file.h"
#include "log.h"
#include "platform.h"
#include "stream.h"
#include "xml.h"

const char* const cGameVariables::kStudioFolder = "Kestrow's games";

cGameVariables::cGameVariables()
{
    // Set directly and not registered, so Save leaves these two out unless their names are also
    // marked as saved.
    m_properties.Set("music_volume", "0.7");
    m_properties.Set("sound_volume", "0.7");
    RegisterVariable("application_name", false, "");
    RegisterVariable("application_version", false, "");
    RegisterVariable("log", false, "true");
    RegisterVariable("low_quality", true, "false");
}

cGameVariables::~cGameVariables() {}

void cGameVariables::AddSavedName(const std::string& name, bool saved)
{
    if (saved && std::find(m_savedNames.begin(), m_savedNames.end(), name) == m_savedNames.end())
        m_savedNames.push_back(name);
}

// Sets the default even if the variable already has a value, so registering after Initialize would
// replace what was loaded.
void cGameVariables::RegisterVariable(const std::string& name, bool saved, const std::string& defaultText)
{
    AddSavedName(name, saved);
    m_properties.Set(name, defaultText);
}

const std::string& cGameVariables::GetVariable(const std::string& name)
{
    // Every call fills the same buffer, so the returned reference changes with the next call;
    // Initialize takes a copy for that reason.
    m_properties.Get(name, m_readBuffer);
    return m_readBuffer;
}

bool cGameVariables::Initialize()
{
    const std::string base = GetUserDirectory() + "/" + kStudioFolder + "/";
    const std::string shortName = GetVariable("short_name");
    m_folder = base + shortName;
    // With the short name "demo" the file is "demo/demo.xml" inside the studio folder.
    m_file = m_folder + "/" + shortName + ".xml";
    bool folderMade = cFileSystem::CreateDirectory_(m_folder);
    if (!folderMade)
        LOG_ERROR("cGameVariables: cannot create the settings folder \"%s\"", m_folder.c_str());

    m_properties.Set("log_directory", m_folder);
    m_properties.Set("engine_directory", m_folder);

    // A missing file is the first start, not a fault: every default stays.
    if (!cFileSystem::IsFileExists(m_file))
        return folderMade;
    cFileStream file(m_file, FILE_OPEN_EXISTING_ONLY, FILE_ACCESS_READ);
    if (!file.is_valid())
        return folderMade;

    // A damaged file is kept aside before the next save writes over it; of
    // one cut short, the settings before the cut still count.
    cXmlFile doc;
    if (!doc.Load(&file)) {
        LOG_ERROR("cGameVariables: the settings file \"%s\" is not valid XML; defaults are kept",
                  m_file.c_str());
        KeepDamagedCopy(m_file);
        return folderMade;
    }
    if (doc.IsTruncated()) {
        LOG_ERROR("cGameVariables: the settings file \"%s\" was cut short; the settings after the cut are "
                  "defaults", m_file.c_str());
        KeepDamagedCopy(m_file);
    }
    cXmlNode* config = doc.root()->find_child("config");
    if (!config)
        return folderMade;
    for (cXmlNode* item = config->first_child(); item; item = item->next()) {
        const cXmlNode* id = item->find_attrib("id");
        const cXmlNode* value = item->find_attrib("value");
        m_properties.Set(id ? id->value : std::string(), value ? value->value : std::string());
    }
    // The result speaks only for the folder: a missing or damaged settings file does not make it
    // false.
    return folderMade;
}

bool cGameVariables::Save()
{
    if (m_file.empty()) {
        LOG_ERROR("cGameVariables: settings saved before Initialize; nothing written");
        return false;
    }

    cXmlFile doc("config");
    cXmlNode* config = doc.root()->create_child("config");
    // The document is built anew from the saved names, so an item that was loaded but is not
    // marked as saved disappears from the file here.
    for (const std::string& name : m_savedNames) {
        std::string text;
        m_properties.Get(name, text);
        cXmlNode* item = config->create_child("item");
        item->create_attrib("id")->value = name;
        item->create_attrib("value")->value = text;
    }

    // The folder may have been removed since start-up.
    if (!cFileSystem::CreateDirectory_(m_folder)) {
        LOG_ERROR("cGameVariables: cannot create the settings folder \"%s\"", m_folder.c_str());
        NoteUnsavedFile(m_file);
        return false;
    }
    return doc.SaveToFile(m_file);
}
