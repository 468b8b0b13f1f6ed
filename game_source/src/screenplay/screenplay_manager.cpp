/*
 * Loads the story script into a map of sections and steps through it, one statement at a time,
 * against the active profile. Update is the way in: it picks a section in name order and calls
 * RunNextStatement until that answers false. "#" lines go to DoCommand and spoken lines to Say,
 * and both drive the dialog form. The place in the story is m_currentSection with
 * m_currentStatement. The variable, flag and building commands note in m_undo how to restore what
 * they change, and Rollback replays those notes while the section is open. Init or Reset must load
 * the script before Update finds anything to run.
 */
#include "screenplay_manager.h"

#include <algorithm>
#include <cstdlib>

#include "city_data.h"
#include "dialog_form.h"
#include "game_scene.h"
#include "log.h"
#include "profile.h"
#include "resource_manager.h"
#include "xml.h"
#include "xml_resource.h"

namespace {

const char kScript[] = "screenplay_timed";
// Cuts both a command's arguments and the cloud animations that follow a spoken line's text id.
const char kSeparators[] = ",;";
const char kPlayButtonTutorial[] = "playbutton";
// The hint that shows the play button; once the player has seen it the
// queued "playbutton" tutorial is done.
const char kPlayButtonHint[] = "tutor_play";

// More statements than any script holds between two stops: a script that
// jumps around in a circle without stopping is held here until the next
// visit instead of hanging the game.
const int kMaxStatementsPerUpdate = 10000;

// A missing attribute and an empty one look the same to the caller; the loader relies on this to
// skip unnamed groups and blank phrases.
std::string Attribute(const cXmlNode* node, const char* name)
{
    const cXmlNode* a = node->find_attrib(name);
    return a != nullptr ? a->value : std::string();
}

bool IsConditionName(const std::string& name) { return name == "when:" || name == "::"; }

}  // namespace

cScreenplayManager::cScreenplayManager() = default;

cScreenplayManager::~cScreenplayManager()
{
    // m_undo can still hold the changes of the last finished section, since only opening another
    // section or a load empties it. This test keeps a completed section from being taken back.
    if (!m_currentSection.empty())
        Rollback();
}

void cScreenplayManager::OnDialogFormDeleted(cDialogForm* form)
{
    // Word from any other form must not drop the current one. Once the pointer is null, the next
    // Update makes a new form.
    if (m_dialog == form)
        m_dialog = nullptr;
}

void cScreenplayManager::MakeDialogForm()
{
    m_dialog = new cDialogForm("dialog_form", nullptr);
    cGameScene* scene = Singletone<cGameScene>::instance();
    scene->SetParent(m_dialog, scene->GetCamera(), cCallback<cGameObject*>());
}

void cScreenplayManager::RunForm()
{
    // A form that is already running is left alone, so consecutive lines share one appearance.
    if (m_dialog != nullptr &&
        (m_dialog->GetState() == FORM_STATE_IDLE || m_dialog->GetState() == FORM_STATE_STOPPED))
        m_dialog->Run();
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

void cScreenplayManager::Init()
{
    if (m_initialized)
        return;
    // Set before the load, so a script that is missing or malformed is not tried again until
    // Reset.
    m_initialized = true;
    // Reset comes through here too and keeps the form it finds; only the script is read anew.
    if (m_dialog == nullptr)
        MakeDialogForm();
    res_ptr<cXmlResource> script(kScript);
    LoadFromXmlNode(script.empty() ? nullptr : script->root());
}

void cScreenplayManager::Reset()
{
    m_initialized = false;
    Init();
}

bool cScreenplayManager::LoadFromXmlNode(const cXmlNode* root)
{
    // Everything is emptied before the first check, so a failed load leaves no sections of the
    // earlier script behind.
    m_sections.clear();
    m_undo.clear();
    SetSection(std::string());
    if (root == nullptr)
        return false;
    const cXmlNode* wrapper = root;
    // Only the first child is followed at each step; a sibling of a wrapper is not looked at. The
    // name of the top element itself is not checked.
    for (int level = 0; level < 3; ++level) {
        wrapper = wrapper->first_child();
        if (wrapper == nullptr || wrapper->name != "group")
            return false;
    }
    for (const cXmlNode* group = wrapper->first_child(); group != nullptr; group = group->next()) {
        const std::string section = Attribute(group, "name");
        if (group->name != "group" || section.empty())
            continue;
        std::vector<sScreenplayItem>& items = m_sections[section];
        // When a section name occurs twice, the later group replaces the earlier one instead of
        // adding to it.
        items.clear();
        for (const cXmlNode* phrase = group->first_child(); phrase != nullptr; phrase = phrase->next()) {
            if (phrase->name != "phrase")
                continue;
            sScreenplayItem item{section, Attribute(phrase, "name"), Attribute(phrase, "text")};
            // A phrase with just one of the two is kept: commands usually have an empty name.
            if (!item.name.empty() || !item.text.empty())
                items.push_back(item);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Sections
// ---------------------------------------------------------------------------

bool cScreenplayManager::IsPlayed(const std::string& section) const
{
    if (Profile::m_active == nullptr)
        return false;
    const std::vector<std::string>& played = Profile::m_active->GetPlayedSections();
    return std::find(played.begin(), played.end(), section) != played.end();
}

void cScreenplayManager::MarkPlayed(const std::string& section)
{
    if (Profile::m_active != nullptr)
        Profile::m_active->GetPlayedSections().push_back(section);
}

// Three cases: a known name opens that section at its first statement, an empty name closes the
// open one quietly, and an unknown name closes it, logs an error and sends the dialog away.
bool cScreenplayManager::SetSection(const std::string& name)
{
    if (!name.empty() && m_sections.count(name) != 0) {
        m_currentSection = name;
        m_currentStatement = 0;
        // From here on the changes of the section before are final; the list only ever covers the
        // open section.
        m_undo.clear();
        if (m_dialog != nullptr)
            m_dialog->Init();
        return true;
    }
    m_currentSection.clear();
    m_currentStatement = 0;
    if (!name.empty()) {
        LOG_ERROR("ScreenplayManager: Can not open section \"%s\": it does not exist.", name.c_str());
        if (m_dialog != nullptr)
            m_dialog->StartFinishingSequence();
    }
    return false;
}

// One condition line that holds is enough, wherever it stands in the section, so several lines
// work as the "or" the condition language lacks: with "$gold>=10" and "level:3" on two lines,
// either opens the section. A text that begins with "#" is a command even under the name "when:".
bool cScreenplayManager::CanRunSection(const std::string& name) const
{
    const auto it = m_sections.find(name.empty() ? m_currentSection : name);
    if (it == m_sections.end())
        return false;
    std::string command, arguments;
    for (const sScreenplayItem& item : it->second)
        if (!m_parser.parseCommand(item.text, command, arguments) && IsConditionName(item.name) &&
            m_parser.evalCondition(item.text))
            return true;
    return false;
}

bool cScreenplayManager::FindNextRunableSection(std::string& out) const
{
    out.clear();
    if (!m_currentSection.empty())
        return false;
    // The map is sorted by name, so among the eligible sections the alphabetically first wins:
    // "a_arrival" goes before "b_market".
    for (const auto& section : m_sections)
        if (!IsPlayed(section.first) && CanRunSection(section.first)) {
            out = section.first;
            return true;
        }
    return false;
}

bool cScreenplayManager::HasNextStatement() const
{
    const auto it = m_sections.find(m_currentSection);
    return !m_currentSection.empty() && it != m_sections.end() && m_currentStatement < it->second.size();
}

// ---------------------------------------------------------------------------
// Running
// ---------------------------------------------------------------------------

void cScreenplayManager::ReleaseShownTutorials()
{
    if (Profile::m_active == nullptr || !Profile::m_active->IsHelpShown(kPlayButtonHint))
        return;
    // Every queued copy goes at once, as the script may ask for the tutorial more than once.
    m_pendingTutorials.erase(
        std::remove(m_pendingTutorials.begin(), m_pendingTutorials.end(), kPlayButtonTutorial),
        m_pendingTutorials.end());
}

void cScreenplayManager::Leave(float seconds)
{
    if (m_dialog != nullptr)
        m_dialog->SetAside(seconds);
}

void cScreenplayManager::Update()
{
    if (m_dialog == nullptr)
        MakeDialogForm();
    // Comes before the early returns below, so the dialog is back on screen even when the story
    // itself may not move yet.
    m_dialog->BringBack();
    ReleaseShownTutorials();
    // Nothing past this point runs without an active profile; DoCommand uses the profile without
    // testing it.
    if (m_dialog->IsFinishing() || !m_pendingTutorials.empty() || Profile::m_active == nullptr)
        return;

    if (m_currentSection.empty()) {
        for (auto it = m_sections.begin(); it != m_sections.end();) {
            if (IsPlayed(it->first)) {
                // The map shrinks to what this player may still need. Another player needs the
                // full script again, which is why a profile selection has to go through Reset.
                it = m_sections.erase(it);
                continue;
            }
            // The candidate is opened first and then tested as the open section; it is closed
            // again when no condition holds, so the loop ends either with a runnable section open
            // or with none.
            SetSection(it->first);
            if (CanRunSection(std::string()))
                break;
            SetSection(std::string());
            ++it;
        }
    }

    // A section chosen above stays open when the dialog is still busy, and its first statement
    // waits for a later Update.
    if (m_currentSection.empty() || !(m_dialog->IsReady() || m_dialog->GetState() == FORM_STATE_STOPPED))
        return;
    for (int n = 0; RunNextStatement(); ++n)
        if (n == kMaxStatementsPerUpdate) {
            LOG_ERROR("ScreenplayManager: Section \"%s\" ran %d statements without a stop; it goes on at the next "
                      "visit",
                      m_currentSection.c_str(), n);
            return;
        }
}

// Answers false when the story has to stop. Each path must advance m_currentStatement or change
// the section, or the same statement would run again.
bool cScreenplayManager::RunNextStatement()
{
    if (!m_currentSection.empty()) {
        const std::vector<sScreenplayItem>& items = m_sections[m_currentSection];
        if (m_currentStatement < items.size()) {
            const sScreenplayItem item = items[m_currentStatement];
            std::string command, rest;
            if (m_parser.parseCommand(item.text, command, rest)) {
                std::vector<std::string> arguments;
                m_parser.splitArgs(rest, kSeparators, arguments);
                return DoCommand(command, item.section, item.name, arguments);
            }
            // Conditions only matter for choosing a section. Met on the way through, they are
            // passed over without being evaluated, so one that no longer holds does not stop the
            // section.
            if (IsConditionName(item.name)) {
                ++m_currentStatement;
                return true;
            }
            Say(item.name, item.text);
            ++m_currentStatement;
            return false;
        }
        // The order matters: the section is marked played before the search so that it is not
        // picked again, and closed before it because FindNextRunableSection finds nothing while a
        // section is open. The next section then follows in the same Update, without the dialog
        // leaving in between.
        MarkPlayed(m_currentSection);
        if (Profile::m_active != nullptr)
            Profile::m_active->Save();
        SetSection(std::string());
        std::string next;
        if (FindNextRunableSection(next)) {
            SetSection(next);
            return true;
        }
    }
    // Reached when no section is left to run, and also after a jump to a section that does not
    // exist, which leaves none open.
    if (m_dialog != nullptr)
        m_dialog->StartFinishingSequence();
    SetSection(std::string());
    return false;
}

void cScreenplayManager::Say(const std::string& character, const std::string& text)
{
    RunForm();
    std::vector<std::string> pieces;
    m_parser.splitArgs(text, kSeparators, pieces);
    // "story_arrival_2, wave, hide_cloud" gives three pieces: the text id, then the animations
    // that show and hide the cloud. "story_arrival_1" gives one and takes the default clouds. Any
    // other number, none included, shows no line.
    if (pieces.size() == 3) {
        m_dialog->Say(character, pieces[0], pieces[1], pieces[2]);
    } else if (pieces.size() == 1) {
        m_dialog->Say(character, pieces[0], std::string(), std::string());
    } else {
        LOG_ERROR("ScreenplayManager: Syntax error: bad number of cloud animations: need 2 or none, but \"%s\" "
                  "(%d) given",
                  text.c_str(), static_cast<int>(pieces.size()));
    }
}

bool cScreenplayManager::DoCommand(const std::string& command, const std::string& section, const std::string& name,
                                   const std::vector<std::string>& arguments)
{
    Profile* profile = Profile::m_active;
    const int count = static_cast<int>(arguments.size());
    const bool oneName = count == 1 && !arguments[0].empty();
    const char* where = section.c_str();

    if (command == "set") {
        // Arguments take effect from left to right, so a later one sees the earlier: after "#set
        // $gold=10, $wood=$gold" both variables are "10". A malformed argument is skipped and the
        // rest still count.
        for (const std::string& argument : arguments) {
            const std::size_t equals = argument.find('=');
            if (argument.empty() || argument[0] != '$' || equals == std::string::npos) {
                LOG_ERROR("ScreenplayManager: Syntax error: Section \"%s\", command \"set\": %s", where,
                          argument.c_str());
                continue;
            }
            // In "$gold=10" the "=" is at index 5, so the name is the 4 characters from index 1,
            // "gold", and the value is the text from index 6, "10".
            const std::string variable = argument.substr(1, equals - 1);
            const std::string value = m_parser.evalValue(argument.substr(equals + 1));
            // The old value has to be read before SetVariable overwrites it.
            m_undo.push_back({"set", {variable, profile->GetVariable(variable)}});
            profile->SetVariable(variable, value);
        }
        ++m_currentStatement;
        return true;
    }
    if (command == "set_flag" || command == "unset_flag") {
        if (count == 1 && arguments[0].size() == 1) {
            const char flag = arguments[0][0];
            // Keeps the state before the command, not the command itself: setting a flag that was
            // already set records "1", and taking it back leaves the flag set.
            m_undo.push_back({"flag", {arguments[0], profile->flagIsSet(flag) ? "1" : "0"}});
            if (command == "set_flag")
                profile->flagSet(flag);
            else
                profile->flagUnset(flag);
        } else {
            LOG_ERROR("ScreenplayManager: Syntax error: Section \"%s\", command \"%s\": only one argument allowed",
                      where, command.c_str());
        }
        ++m_currentStatement;
        return true;
    }
    if (command == "animation") {
        // The story goes on at once, so several characters can move together; a "#wait" without
        // arguments afterwards holds it until they are done.
        if (count == 1) {
            RunForm();
            m_dialog->Animate(name, arguments[0]);
        } else {
            LOG_ERROR("ScreenplayManager: Syntax error: Section \"%s\", command: \"animation\": Expected 1 "
                      "parameter instead of %d",
                      where, count);
        }
        ++m_currentStatement;
        return true;
    }
    if (command == "wait") {
        ++m_currentStatement;
        if (count > 1) {
            LOG_ERROR("ScreenplayManager: Syntax error: Section \"%s\", command: \"wait\": Expected 1 parameter "
                      "(`click` or float number) instead of %d",
                      where, count);
            return true;
        }
        if (count == 0) {
            m_dialog->WaitForAnimations();
        } else if (arguments[0] == "click") {
            RunForm();
            m_dialog->WaitForClick();
        } else {
            RunForm();
            // Text that is not a number gives 0, which the dialog treats as no wait. The statement
            // still ends this Update's run.
            m_dialog->Wait(static_cast<float>(std::atof(arguments[0].c_str())));
        }
        return false;
    }
    if (command == "if") {
        for (const std::string& argument : arguments) {
            // The separator is a colon with a blank after it, because conditions have colons of
            // their own. In "level:3: rich" the first colon is followed by "3" and does not match;
            // the second splits it into "level:3" and "rich".
            const std::size_t colon = argument.find(": ");
            if (colon == std::string::npos) {
                LOG_ERROR("ScreenplayManager: Syntax error: Section \"%s\", command \"if\": %s", where,
                          argument.c_str());
                continue;
            }
            const std::string condition = trimLeft(trimRight(argument.substr(0, colon)));
            const std::string target = trimLeft(trimRight(argument.substr(colon + 2)));
            if (m_parser.evalCondition(condition)) {
                // The first condition that holds wins and the later arguments are not looked at.
                // The section being left counts as played although its end was not reached, and
                // must be marked before SetSection changes the current name.
                MarkPlayed(m_currentSection);
                SetSection(target);
                return true;
            }
        }
        ++m_currentStatement;
        return true;
    }
    if (command == "choice") {
        if (count == 6) {
            RunForm();
            m_dialog->DoChoice(arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5]);
            ++m_currentStatement;
            return false;
        }
        LOG_ERROR("ScreenplayManager: Syntax error: Section \"%s\", command \"choice\": Expected 6 parameters "
                  "instead of %d",
                  where, count);
        ++m_currentStatement;
        return true;
    }
    if (command == "do") {
        if (oneName) {
            // The jump keeps what this section changed: it is marked played, and opening the
            // target empties the undo list.
            MarkPlayed(m_currentSection);
            SetSection(arguments[0]);
            return true;
        }
        ++m_currentStatement;
        return true;
    }
    if (command == "build" || command == "upgrade") {
        ++m_currentStatement;
        if (!oneName) {
            LOG_ERROR("ScreenplayManager: Syntax error: Section \"%s\", command: \"%s\": Expected 1 parameter "
                      "instead of %d",
                      where, command.c_str(), count);
            return true;
        }
        // Only a level that rose is recorded: taking back a command that
        // changed nothing must not lower the level.
        if (Singletone<cCityData>::instance()->upgradeBuilding(arguments[0]))
            m_undo.push_back({"build", {arguments[0]}});
        // Both words raise the level by one and are recorded alike; "upgrade" lets the story run
        // on, while "build" stops it with the dialog form running.
        if (command == "upgrade")
            return true;
        RunForm();
        return false;
    }
    if (command == "tutorial") {
        ++m_currentStatement;
        if (!oneName) {
            LOG_ERROR("ScreenplayManager: Syntax error: Section \"%s\", command: \"tutorial\": Expected 1 "
                      "parameter instead of %d",
                      where, count);
            return true;
        }
        m_undo.push_back({"tutorial", {arguments[0]}});
        // Only this tutorial is queued and holds back later Updates, until its hint has been seen.
        // Any other name just ends the current run.
        if (arguments[0] == kPlayButtonTutorial)
            m_pendingTutorials.push_back(arguments[0]);
        return false;
    }
    // "nop" and every other word.
    ++m_currentStatement;
    return true;
}

// ---------------------------------------------------------------------------
// Undo
// ---------------------------------------------------------------------------

void cScreenplayManager::UndoCommand(const std::string& command, const std::vector<std::string>& arguments)
{
    Profile* profile = Profile::m_active;
    if (profile == nullptr)
        return;
    if (command == "set" && arguments.size() >= 2) {
        profile->SetVariable(arguments[0], arguments[1]);
    } else if (command == "flag" && arguments.size() >= 2 && !arguments[0].empty()) {
        if (arguments[1] != "0")
            profile->flagSet(arguments[0][0]);
        else
            profile->flagUnset(arguments[0][0]);
    } else if ((command == "build" || command == "upgrade") && !arguments.empty()) {
        const int level = profile->buildingLevel(arguments[0]);
        // Each record stands for one level gained, so a building raised twice is lowered twice;
        // the test keeps the level from going below 0.
        if (level > 0)
            profile->setBuildingStars(arguments[0], level - 1);
    }
}

void cScreenplayManager::Rollback()
{
    // Newest first, so the oldest value is written last. If $gold was "5" and the section set it
    // to "10" and then "20", the records hold "5" and "10"; going backwards writes "10", then "5".
    // Going forwards would leave "10".
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        UndoCommand(it->command, it->args);
    // Emptied so that a second call cannot lower the buildings again.
    m_undo.clear();
    if (Profile::m_active != nullptr)
        Profile::m_active->Save();
}

void cScreenplayManager::RollbackOpenSection()
{
    if (m_currentSection.empty())
        return;
    Rollback();
    // The section is closed without being marked played, so it can be chosen again later and
    // starts from its first statement.
    m_currentSection.clear();
    m_currentStatement = 0;
    // Its lines, a choice or a wait would stay up over the next player's
    // first visit and hold her story back.
    if (m_dialog != nullptr)
        m_dialog->Clear();
}
