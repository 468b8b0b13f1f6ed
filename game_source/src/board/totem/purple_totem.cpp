/*
 * Puts random bonuses on random chips that are neither blocked nor carrying a bonus already.
 * Activate works out how many bonuses of each sort the level and activation give and starts an
 * effect that deletes itself. Spawn locks one cell per bonus and launches a core at each; OnArrive
 * frees the cell and places the bonus. Update gives back landed cores that have played out, while
 * an early DoStop frees whatever is still held.
 */
#include "purple_totem.h"

#include <algorithm>

#include "board.h"
#include "chip.h"
#include "game_field.h"
#include "game_magic_emitter.h"
#include "layer_height.h"
#include "scene_resource.h"
#include "totem_flight.h"
#include "xml_parameters.h"

namespace {

const char kScene[] = "purple_totem_effect";
const char kCore[] = "purple_totem_effect/core_parent";
const char kBurst[] = "purple_totem_effect/purple_effect_parent";
const char kEffect[] = "effect";

}  // namespace

// ---------------------------------------------------------------------------
// cPurpleTotemEffect

cPurpleTotemEffect::~cPurpleTotemEffect() = default;

void cPurpleTotemEffect::Spawn()
{
    cGameField* field = gameField();
    cBoard* board = GetBoard();
    if (field == nullptr || board == nullptr)
        return;
    std::vector<sCell*> candidates;
    field->GetCellsWithChips(candidates, true);
    // The last entry fills the removed one's place, so i stays put and that entry is tested next.
    for (std::size_t i = 0; i < candidates.size();) {
        const cChip* chip = candidates[i]->m_chip;
        if (chip->GetBonus() != nullptr || chip->IsBlocked()) {
            candidates[i] = candidates.back();
            candidates.pop_back();
        } else {
            ++i;
        }
    }
    res_ptr<cSceneResource> scene(kScene);
    const bool loaded = !scene.empty() && scene->get() != nullptr;
    // With fewer fit chips than bonuses the surplus is dropped: 2 bonuses and 1 candidate send 1
    // core.
    const int n = std::min(m_fourMatchBonuses + m_fiveMatchBonuses, static_cast<int>(candidates.size()));
    for (int i = 0; i < n; ++i) {
        sGreenEffectFlying flight;
        flight.cell = TakeRandomCell(candidates);
        flight.flightTime = kFlightTime;
        LockForFlight(flight.cell);
        MakeCore(board, scene, kCore, "purple_totem", flight);
        AddFlying(flight);
        cTotem::PlaySound("totempurp1", true);
    }
    // One burst per activation, even when no core was sent; the z scale of 0.01 keeps it flat at
    // its layer.
    if (loaded)
        if (cGameEffectAnimation* burst = EffectAnimations(board).Create(cGameEffectAnimationKey(board, scene, kBurst, true))) {
            const cVector3d at(GetStart().x, GetStart().y, Singletone<cLayerHeight>::instance()->m_frontFragments);
            burst->geometry().SetLocalMatrix(cMatrix4x4(at, cVector3d(1.f, 1.f, 0.01f)));
            burst->geometry().MarkMatrixChanged();
            burst->Start(board, kEffect);
        }
}

void cPurpleTotemEffect::OnArrive(sFlyObjectDesc& desc)
{
    sGreenEffectFlying* flight = FindFlying(desc);
    if (flight == nullptr)
        return;
    sCell* cell = flight->cell;
    // Cleared so that a later ReleaseFlights does not free the same cell a second time.
    flight->cell = nullptr;
    ReleaseFlightCell(cell);
    // A chip gone meanwhile gets nothing.
    if (cell != nullptr && cell->m_chip != nullptr)
        if (cGameField* field = gameField()) {
            // A count drops only when a bonus is placed, fours first. With one of each, a first
            // landing on an empty cell leaves both counts alone, so the second landing gives the
            // four and the five is never given.
            if (m_fourMatchBonuses >= 1) {
                field->SpawnRandomBonus(4, cell, false);
                --m_fourMatchBonuses;
            } else if (m_fiveMatchBonuses > 0) {
                field->SpawnRandomBonus(5, cell, false);
                --m_fiveMatchBonuses;
            }
        }
    flight->arrived = true;
    // The flight's record keeps the core so that it can play out; the landing flight lets go of it
    // here.
    desc.object = nullptr;
    cTotem::PlaySound("totempurp2");
}

void cPurpleTotemEffect::Update(float dt)
{
    LetGoOfPlayedCores(GetFlights());
    cGreenTotemEffect::Update(dt);
}

bool cPurpleTotemEffect::IsGameFieldUpdateBlocked()
{
    return CoresHoldField(GetFlights(), Singletone<XmlParameters>::instance()->GetFloat("purple_totem/delay"));
}

void cPurpleTotemEffect::DoStop()
{
    // Cells locked in Spawn would stay locked if the flights still in the air were not released
    // here.
    ReleaseFlights(GetFlights());
    cGreenTotemEffect::DoStop();
}

// ---------------------------------------------------------------------------
// cPurpleTotem

cPurpleTotem::cPurpleTotem(const std::string& name, cGameObject* parent) : cTotem(name, parent)
{
    m_color = CHIP_PURPLE;
}

cPurpleTotem::~cPurpleTotem() = default;

void cPurpleTotem::BonusCounts(int level, int activation, int& fourMatch, int& fiveMatch)
{
    // Fours and fives by level: 1 gives 1 and 0; 2 gives 2 and 0; 3 gives 2 and 0 at first, then 1
    // and 1; 4 gives 1 and 1; from 5 on it is 2 and 0.
    fourMatch = 1;
    fiveMatch = 0;
    if (level == 2 || level >= 5 || (level == 3 && activation < 2)) {
        fourMatch = 2;
    } else if (level == 3 || level == 4) {
        fourMatch = 1;
        fiveMatch = 1;
    }
}

void cPurpleTotem::Load(int level)
{
    cTotem::Load(level);
    m_effectStart = FindInFigure("start_effect");
    cBoard* board = GetBoard();
    if (board == nullptr || !IsOwned())
        return;
    res_ptr<cSceneResource> scene(kScene);
    for (const char* name : {kCore, kBurst})
        EffectAnimations(board).Cache(cGameEffectAnimationKey(board, scene, name, true), 15);
}

void cPurpleTotem::Activate()
{
    cTotem::Activate();
    cBoard* board = cBoard::sm_this;
    if (board == nullptr)
        return;
    cPurpleTotemEffect* effect = new cPurpleTotemEffect(board);
    effect->Load(StartPoint(m_effectStart), ReadDelay(m_effectStart));
    // The counts must be set before DoStart, because Spawn reads them to decide how many cores
    // fly.
    BonusCounts(GetLevel(), GetActivations(), effect->m_fourMatchBonuses, effect->m_fiveMatchBonuses);
    effect->DoStart(board);
}
