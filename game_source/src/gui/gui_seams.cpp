/*
 * Fills the table returned by GameSeams() with function pointers, so code that knows only that
 * table can create GUI windows and drive the stage screen. InstallGuiSeams has to run before these
 * slots are used. The board functions take plain cGameObject pointers and cast them back to
 * StageScreen on each call.
 */
#include "gui_seams.h"

#include "achievement_window.h"
#include "credits_window.h"
#include "difficulty_window.h"
#include "game_help_window.h"
#include "game_seams.h"
#include "level_background.h"
#include "stage_screen.h"

namespace {

// Gives every window type the same plain function signature; a constructor's own address cannot be
// taken.
template <class T>
cGameObject* Make(const std::string& name, cGameObject* parent)
{
    return new T(name, parent);
}

// Null for a null object or one of another type, which turns the stage calls below into no-ops.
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

bool StageBlocked(cGameObject* stage)
{
    // An object that is no stage screen reads as not blocked.
    StageScreen* map = Map(stage);
    return map != nullptr && map->IsBlocked();
}

void RegisterScreenTypes()
{
    GameTabControl::RegisterClass();
    GameOptionsDifficulty::RegisterClass();
}

}  // namespace

void InstallGuiSeams()
{
    sGameSeams& seams = GameSeams();
    seams.flow_forms[FLOW_LEVEL_BACKGROUND] = &Make<LevelBackground>;
    seams.flow_forms[FLOW_CREDITS] = &Make<CreditsWindow>;
    seams.flow_forms[FLOW_STAGE_SCREEN] = &Make<StageScreen>;
    seams.flow_forms[FLOW_ACHIEVEMENT_WINDOW] = &Make<AchievementWindow>;
    seams.flow_forms[FLOW_DIFFICULTY_WINDOW] = &Make<DifficultyWindow>;
    seams.flow_forms[FLOW_HELP_WINDOW] = &Make<GameHelpWindow>;
    seams.startup[STARTUP_SCREEN_TYPES] = &RegisterScreenTypes;

    sBoardSeam& board = seams.board;
    board.stage_load = &StageLoad;
    board.stage_reset = &StageReset;
    board.stage_run = &StageRun;
    board.stage_stop = &StageStop;
    board.stage_hide_small_window = &StageHideSmallWindow;
    board.stage_blocked = &StageBlocked;
}
