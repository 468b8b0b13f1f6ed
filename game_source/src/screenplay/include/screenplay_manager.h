#pragma once
// cScreenplayManager: the story.  The script, the XML resource
// "screenplay_timed", is a list of sections; a section is a list of
// statements, each a "phrase" with a "name" and a "text":
//
//     <screenplay><group><group><group>          three wrappers, first children
//       <group name="a_arrival">                 a section
//         <phrase name="when:" text="$MATCH3_LEVEL>=1"/>        may be chosen when it holds
//         <phrase name="" text="#upgrade red_shrine"/>           a command
//         <phrase name="elder" text="story_arrival_1"/>          a spoken line
//         <phrase name="scout" text="story_arrival_2, wave, hide_cloud"/>
//       </group>
//     </group></group></group></screenplay>
//
// A condition line ("when:" or "::", grammar in screenplay_parser.h) makes
// its section eligible; a section without one is entered only by a jump.
// Commands: set, set_flag, unset_flag, animation, wait, if, choice, do,
// build, upgrade, tutorial (any other word does nothing).  Spoken lines,
// waits, animations and choices go to the dialog form (dialog_form.h).
//
// The store calls Update once each time it opens: the story runs until its
// next blocking statement (a line, a wait, a choice, a build, a tutorial)
// and resumes at the next Update once the dialog is ready.  When the store
// closes it calls Leave: the dialog leaves the screen with it and waits
// hidden, the story where it stands (a line not yet tapped away is still
// waiting at the next visit); the next Update first brings it back, fading
// in as the store does.  A section that
// runs past its last statement joins the profile's played sections (and
// the profile is saved); one that is open when the manager goes, or when
// its player is unselected, is taken back: the variables, flags and
// building levels it changed return to what they were.
//
//     Singletone<cScreenplayManager>::instance()->Reset();    // a profile was selected
//     Singletone<cScreenplayManager>::instance()->Update();   // the store opens
//     Singletone<cScreenplayManager>::instance()->Leave(0.5f); // and closes
//
// Game thread only.
#include <map>
#include <string>
#include <vector>

#include "screenplay_parser.h"
#include "singleton.h"

class cDialogForm;
class cXmlNode;

// One statement of a section.
struct sScreenplayItem {
    std::string section;  // the section it belongs to (for messages)
    std::string name;     // the speaker, "when:" / "::", or the character a command addresses
    std::string text;     // the line's text id (and cloud animations), the condition, or "#command ..."
};

class cScreenplayManager : public Singletone<cScreenplayManager> {
public:
    // One change a section made, to be taken back.
    struct sUndoAction {
        std::string command;             // "set", "flag", "build", "tutorial"
        std::vector<std::string> args;   // what restores it
    };

    cScreenplayManager();
    // Takes back the open section.
    ~cScreenplayManager() override;

    // Makes the dialog form (once) and loads the script, unless done since
    // the last Reset.
    void Init();
    // Loads the script again: the open section is forgotten (neither
    // played nor taken back), the undo list emptied.
    void Reset();
    // Reads a script's top element: false, leaving no sections, when the
    // three wrappers are not there.
    bool LoadFromXmlNode(const cXmlNode* root);
    // The store's step (see above).
    void Update();
    // The store closes: the dialog hides until the next Update, which
    // brings it back fading in over the seconds.
    void Leave(float seconds);
    // Whether the open section has statements left.
    bool HasNextStatement() const;
    // Takes back what the open section changed and closes it, and clears
    // the dialog of what it showed (the player whose profile it changed is
    // being unselected).
    void RollbackOpenSection();

    // --- Inspection --------------------------------------------------------------------
    const std::string& GetCurrentSection() const { return m_currentSection; }
    const std::map<std::string, std::vector<sScreenplayItem>>& GetSections() const { return m_sections; }
    const std::vector<sUndoAction>& GetUndoList() const { return m_undo; }
    const std::vector<std::string>& GetPendingTutorials() const { return m_pendingTutorials; }
    cDialogForm* GetDialogForm() const { return m_dialog; }

    // The dialog form tells its end.
    void OnDialogFormDeleted(cDialogForm* form);

private:
    bool SetSection(const std::string& name);
    // Whether a condition line of the section holds (empty: the open one).
    bool CanRunSection(const std::string& name) const;
    bool FindNextRunableSection(std::string& out) const;
    // Runs the statement at hand; true to go on with the next one.
    bool RunNextStatement();
    bool DoCommand(const std::string& command, const std::string& section, const std::string& name,
                   const std::vector<std::string>& arguments);
    void Say(const std::string& character, const std::string& text);
    void UndoCommand(const std::string& command, const std::vector<std::string>& arguments);
    void Rollback();

    // Runs the dialog form when it is idle or stopped.
    void RunForm();
    void MakeDialogForm();
    bool IsPlayed(const std::string& section) const;
    void MarkPlayed(const std::string& section);
    // The played-hint rule of the pending tutorials.
    void ReleaseShownTutorials();

    bool m_initialized = false;
    std::map<std::string, std::vector<sScreenplayItem>> m_sections;
    std::vector<sUndoAction> m_undo;
    std::string m_currentSection;
    std::size_t m_currentStatement = 0;
    cParser m_parser;
    cDialogForm* m_dialog = nullptr;
    std::vector<std::string> m_pendingTutorials;
};
