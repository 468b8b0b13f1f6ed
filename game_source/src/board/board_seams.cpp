#include "board_seams.h"

#include "chip_desc.h"
#include "game_core_hooks.h"
#include "game_seams.h"
#include "help_manager.h"
#include "layer_height.h"
#include "mask.h"

namespace {

void MakeLayerHeight() { Singletone<cLayerHeight>::instance(); }
void MakeMasks() { Singletone<cXmlDataManager<cMask>>::instance(); }
std::string ChipName(int colour) { return Singletone<cChipDesc>::instance()->GetName(colour); }

}  // namespace

void InstallBoardSeams()
{
    sGameSeams& seams = GameSeams();
    sGameCoreHooks& hooks = GetGameCoreHooks();

    seams.startup[STARTUP_LAYER_HEIGHT] = &MakeLayerHeight;
    seams.startup[STARTUP_MASK] = &MakeMasks;
    seams.help_manager = &CreateHelpManager;
    seams.board.set_help_manager = &HandHelpManager;
    hooks.chip_name = &ChipName;
}
