#pragma once
// The two places where the player picks the difficulty, casual (0) or
// expert (1), kept in the active profile's "global.difficultyLevel":
//
// DifficultyWindow, the modal window the main menu shows on the first start
// of a profile (while "global.difficultyLevelChoosed" is not set), with the
// buttons "casual" and "expert"; a choice stores the level, marks it chosen
// and closes the window, whose disappear phase the menu waits for.
//
//     DifficultyWindow* w = new DifficultyWindow("difficultytWindow", menu);
//     w->SetCallbackOnStateEntering(MakeCallback(menu, &MainMenu::OnGame), FORM_STATE_DISAPPEAR);
//     w->Run();
//
// GameOptionsDifficulty, the scene object type "options_difficulty" of the
// options window: the controls "casual" and "expert" (check boxes or radios,
// property "checked") and the text "difficulty_text" with the level's
// description.  A click switches the level (one analytics event
// "Difficulty level changed" per click); every frame the object shows a
// level that changed elsewhere (a profile switch, a new game).
//
//     <options_difficulty name="difficulty">
//       <radio name="casual" .../> <radio name="expert" .../> <text name="difficulty_text" .../>
//     </options_difficulty>
//
// A control that reports itself unchecked changes nothing: when a radio is
// switched on, its partner reports being switched off, and that report is
// not a choice.
#include <string>

#include "game_form.h"

class DifficultyWindow : public cGameMenuBase {
public:
    DifficultyWindow(const std::string& name, cGameObject* parent);

    void OnCasual(cGameObject* sender);
    void OnExpert(cGameObject* sender);

protected:
    ~DifficultyWindow() override;

private:
    void Choose(int level);
};

class GameOptionsDifficulty : public cGameObject {
public:
    static const char sm_typeKey[];  // "options_difficulty"

    GameOptionsDifficulty(const std::string& name, cGameObject* parent);

    void PostLoad() override;
    void Update(float dt) override;
    const char* GetType() const override;

    void OnCasual(cGameObject* sender);
    void OnExpert(cGameObject* sender);
    // Shows the profile's level when it differs from the one shown: the
    // controls (with setChecks) and the description.
    void UpdateData(bool setChecks);

    int GetShownLevel() const { return m_shownLevel; }

    static void RegisterClass();

protected:
    ~GameOptionsDifficulty() override;

private:
    void Switch(cGameObject* sender, int level, const char* label);

    int m_shownLevel = -1;
    bool m_shown = false;          // something was shown (a level of -1 too)
    bool m_writingChecks = false;  // the controls report what UpdateData writes
};
