#include "screen_seams.h"

#include "continue_match3_form.h"
#include "game_seams.h"
#include "in_game_options.h"

namespace {

// The creators get the scene (the pause window) or a name the box does not
// use; the flow attaches both itself.
cGameForm* MakeInGameOptions(const std::string& scene, cGameObject*) { return new InGameOptions(scene); }
cGameForm* MakeContinueBox(const std::string&, cGameObject*) { return new ContinueMatch3Form(); }

}  // namespace

void InstallScreenSeams()
{
    sGameSeams& seams = GameSeams();
    seams.flow_forms[FLOW_IN_GAME_OPTIONS] = &MakeInGameOptions;
    seams.flow_forms[FLOW_CONTINUE_BOX] = &MakeContinueBox;
}
