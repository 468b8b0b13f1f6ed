/*
 * Fills the function table returned by GameSeams(), through which callers can create screens and
 * control the stage map without including their classes. The creators hand back a new object as a
 * plain cGameObject, and the stage functions cast such an object back to its real type before the
 * call. InstallScreenSeams has to run before anything uses these entries.
 */
#include "screen_seams.h"

#include "achievement_window.h"
#include "continue_match3_form.h"
#include "credits_window.h"
#include "difficulty_window.h"
#include "game_help_window.h"
#include "game_seams.h"
#include "in_game_options.h"
#include "level_background.h"
#include "level_screen.h"
#include "minigame.h"
#include "stage_screen.h"

namespace {

// The creators get the scene (the pause window) or a name the box does not
// use; the flow attaches both itself.
cGameObject* MakeInGameOptions(const std::string& scene, cGameObject*) { return new InGameOptions(scene); }
cGameObject* MakeContinueBox(const std::string&, cGameObject*) { return new ContinueMatch3Form(); }

// Gives a creator with the table's signature to any form built from a name and a parent. A form
// with a different constructor needs its own function, like the two above.
template <class T>
cGameObject* Make(const std::string& name, cGameObject* parent)
{
    return new T(name, parent);
}

// The cast gives null both for a null object and for one of another type, so the wrappers below do
// nothing in either case.
StageScreen* Map(cGameObject* object) { return dynamic_cast<StageScreen*>(object); }

void StageLoad(cGameObject* stage, cGameObject* container, cGameObject* menu)
{
    if (StageScreen* map = Map(stage))
        map->Load(container, menu);
}

void StageReset(cGameObject* stage)
{
    if (StageScreen* map = Map(stage))
        map->Reset();
}

void StageRun(cGameObject* stage, bool animated)
{
    if (StageScreen* map = Map(stage))
        map->Run(animated);
}

void StageStop(cGameObject* stage)
{
    if (StageScreen* map = Map(stage))
        map->Stop();
}

void StageHideSmallWindow(cGameObject* stage)
{
    if (StageScreen* map = Map(stage))
        map->HideSmallScreenWindow();
}

// An object that is not a stage map counts as not blocked.
bool StageBlocked(cGameObject* stage)
{
    StageScreen* map = Map(stage);
    return map != nullptr && map->IsBlocked();
}

// Level 1 is the answer when the form is null or not a LevelScreen.
int LevelScreenLevel(cGameForm* screen)
{
    const LevelScreen* levels = dynamic_cast<LevelScreen*>(screen);
    return levels != nullptr ? levels->GetLevel() : 1;
}

void RegisterScreenTypes()
{
    GameTabControl::RegisterClass();
    GameOptionsDifficulty::RegisterClass();
}

}  // namespace

void InstallScreenSeams()
{
    // This must stay a reference, or the assignments would fill a local copy of the table.
    sGameSeams& seams = GameSeams();
    seams.flow_forms[FLOW_IN_GAME_OPTIONS] = &MakeInGameOptions;
    seams.flow_forms[FLOW_CONTINUE_BOX] = &MakeContinueBox;

    seams.flow_forms[FLOW_LEVEL_SCREEN] = &Make<LevelScreen>;
    seams.flow_forms[FLOW_LEVEL_BACKGROUND] = &Make<LevelBackground>;
    seams.flow_forms[FLOW_CREDITS] = &Make<CreditsWindow>;
    seams.flow_forms[FLOW_STAGE_SCREEN] = &Make<StageScreen>;
    seams.flow_forms[FLOW_ACHIEVEMENT_WINDOW] = &Make<AchievementWindow>;
    seams.flow_forms[FLOW_DIFFICULTY_WINDOW] = &Make<DifficultyWindow>;
    seams.flow_forms[FLOW_HELP_WINDOW] = &Make<GameHelpWindow>;
    seams.flow_forms[FLOW_MINIGAME] = &Make<Minigame>;
    // Only the address is stored here; the types are registered when this startup entry is called.
    seams.startup[STARTUP_SCREEN_TYPES] = &RegisterScreenTypes;

    sBoardSeam& board = seams.board;
    board.stage_load = &StageLoad;
    board.stage_reset = &StageReset;
    board.stage_run = &StageRun;
    board.stage_stop = &StageStop;
    board.stage_hide_small_window = &StageHideSmallWindow;
    board.stage_blocked = &StageBlocked;
    board.level_screen_level = &LevelScreenLevel;
}
