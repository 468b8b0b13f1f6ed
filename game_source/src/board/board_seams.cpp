/*
 * Hands the game's shared hook tables the functions that reach into the board, so that callers
 * need only a function pointer. Some ask for a singleton, some look something up in one, and the
 * rest question a board, found through the form passed in or through cBoard::sm_this. Those last
 * ones give a neutral answer when there is no board.
 */
#include "board_seams.h"

#include "board.h"
#include "bonus_factory.h"
#include "chip_mixer_settings.h"
#include "chip_desc.h"
#include "game_core_hooks.h"
#include "game_seams.h"
#include "help_manager.h"
#include "layer_height.h"
#include "mask.h"
#include "match3_settings.h"

namespace {

// The call to instance() is the whole purpose; the result is dropped.
void MakeLayerHeight() { Singletone<cLayerHeight>::instance(); }
void MakeMasks() { Singletone<cXmlDataManager<cMask>>::instance(); }
void MakeMatch3Settings() { Singletone<v2::cMatch3Settings>::instance(); }
int ComboLength(cGameForm* form)
{
    // A null form, or one that is not a board, casts to null and reports a combo of 0.
    cBoard* board = dynamic_cast<cBoard*>(form);
    return board != nullptr ? board->GetGameField().m_comboLength : 0;
}
void MakeBonusFactory() { Singletone<cBonusFactory>::instance(); }
void MakeChipMixerSettings() { Singletone<cChipMixerSettings>::instance(); }
std::string ChipName(int colour) { return Singletone<cChipDesc>::instance()->GetName(colour); }

int SpecialBonusLevelOfBoard(int kind)
{
    // The range is checked before the cast, so only real bonus kinds reach the panel.
    if (cBoard::sm_this == nullptr || kind < 0 || kind >= SpecialBonusType::COUNT)
        return 0;
    return cBoard::sm_this->GetSpecialBonusPanel().GetBonusLevel(static_cast<SpecialBonusType::en>(kind));
}

float ResultWindowDepth() { return Singletone<cLayerHeight>::instance()->m_resultWindows; }

// The bonuses the game offers, in order.
void OfferedBonusNames(std::vector<std::string>& out)
{
    const std::vector<std::string>& names = Singletone<cBonusFactory>::instance()->GetOfferedNames();
    // Appends, so names already in the list stay in front.
    out.insert(out.end(), names.begin(), names.end());
}

// The multiplier the live board's crystal receiver gives a count (1
// without a board).
int CrystalMultiplierOfCount(int crystals)
{
    return cBoard::sm_this != nullptr ? cBoard::sm_this->GetCrystalReceiver().GetCrystalMultiplier(crystals) : 1;
}

cPhysScene* BoardPhysics(cGameForm* form)
{
    cBoard* board = dynamic_cast<cBoard*>(form);
    // Points at the scene reached through the board; the caller must not keep it beyond the
    // board's life.
    return board != nullptr ? &board->GetPhysScene() : nullptr;
}

}  // namespace

// Stores addresses only and calls none of them, so no board has to exist yet. The slots have to be
// filled before anyone calls through them.
void InstallBoardSeams()
{
    sGameSeams& seams = GameSeams();
    sGameCoreHooks& hooks = GetGameCoreHooks();

    seams.startup[STARTUP_LAYER_HEIGHT] = &MakeLayerHeight;
    seams.startup[STARTUP_MASK] = &MakeMasks;
    seams.startup[STARTUP_MATCH3_SETTINGS] = &MakeMatch3Settings;
    seams.board.combo_length = &ComboLength;
    seams.startup[STARTUP_BONUS_FACTORY] = &MakeBonusFactory;
    seams.startup[STARTUP_CHIP_MIXER] = &MakeChipMixerSettings;
    seams.board.physics = &BoardPhysics;
    seams.help_manager = &CreateHelpManager;
    seams.board.set_help_manager = &HandHelpManager;
    hooks.chip_name = &ChipName;
    hooks.bonus_names = &OfferedBonusNames;
    hooks.crystal_multiplier = &CrystalMultiplierOfCount;
    hooks.special_bonus_level = &SpecialBonusLevelOfBoard;
    hooks.front_layer_depth = &ResultWindowDepth;
}
