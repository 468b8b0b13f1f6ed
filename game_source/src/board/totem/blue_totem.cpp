/*
 * Turns one activation of the blue totem into comets that lock random chip cells, fly to them and,
 * on landing, start a cross, free the cell and explode its chip. cBlueTotem::Activate sets the
 * comet count and arm length from the level before DoStart; Spawn then makes one flight for each
 * comet and OnArrive settles it. A flight's cell pointer stands for a landing still owed, and
 * Update lets go of the pictures that have played out.
 */
#include "blue_totem.h"

#include "board.h"
#include "chip.h"
#include "game_field.h"
#include "game_magic_emitter.h"
#include "linear_explosion.h"
#include "phys_engine2d.h"
#include "scene_resource.h"
#include "totem_flight.h"
#include "xml_parameters.h"

namespace {

const char kScene[] = "blue_totem_effect";
const char kCore[] = "blue_totem_effect/core_parent";
const char kEffect[] = "effect";
// The comets' speed, metres a second.
constexpr float kCometSpeed = 25.f;

}  // namespace

// ---------------------------------------------------------------------------
// cBlueTotemEffect

cBlueTotemEffect::~cBlueTotemEffect() = default;

void cBlueTotemEffect::Spawn()
{
    cGameField* field = gameField();
    cBoard* board = GetBoard();
    if (field == nullptr || board == nullptr)
        return;
    // Locked cells are passed over, since a flight already under way may hold them.
    std::vector<sCell*> candidates;
    for (sCell& cell : field->GetCells())
        if (!cell.m_locked && cell.m_chip != nullptr)
            candidates.push_back(&cell);
    res_ptr<cSceneResource> scene(kScene);
    // Without candidates n is 0, so the modulo below never divides by zero. One candidate and
    // m_cometCount 2 give one comet.
    const int n = std::min(m_cometCount, static_cast<int>(candidates.size()));
    for (int i = 0; i < n; ++i) {
        // A cell may be picked twice.
        sCell* cell = candidates[math_lib::rand() % candidates.size()];
        LockForFlight(cell);
        sGreenEffectFlying flight;
        flight.cell = cell;
        MakeCore(board, scene, kCore, "blue_totem", flight);
        flight.speed = kCometSpeed * world_scale::g_MetersToPixels;
        AddFlying(flight);
    }
}

void cBlueTotemEffect::OnArrive(sFlyObjectDesc& desc)
{
    sGreenEffectFlying* flight = FindFlying(desc);
    if (flight == nullptr)
        return;
    sCell* cell = flight->cell;
    if (cell != nullptr) {
        cLinearExplosionEffect* cross = new cLinearExplosionEffect(GetBoard());
        cross->Load(res_ptr<cSceneResource>(kScene), cell, cLinearExplosionEffect::CROSS, m_crossLength);
        cross->DoStart(GetBoard());
        // Free again whether its chip is still there or not.
        cell->m_locked = false;
        if (cell->m_chip != nullptr)
            cell->m_chip->Explode("color_discard", true);
        // A blocked chip only lost its block and stays.
        ReleaseFlightCell(cell);
        // The landing is settled, so the flight gives up its claim on the cell.
        flight->cell = nullptr;
    }
    flight->arrived = true;
    desc.object = nullptr;
}

void cBlueTotemEffect::Update(float dt)
{
    // Must come before the base's update, which ends the effect once no flight holds an object.
    LetGoOfPlayedCores(GetFlights());
    cGreenTotemEffect::Update(dt);
}

bool cBlueTotemEffect::IsGameFieldUpdateBlocked()
{
    return CoresHoldField(GetFlights(), Singletone<XmlParameters>::instance()->GetFloat("blue_totem/delay"));
}

void cBlueTotemEffect::DoStop()
{
    // Comets still in the air have locked their cells; without this those cells would stay locked
    // after the effect is gone.
    ReleaseFlights(GetFlights());
    cGreenTotemEffect::DoStop();
}

// ---------------------------------------------------------------------------
// cBlueTotem

cBlueTotem::cBlueTotem(const std::string& name, cGameObject* parent) : cTotem(name, parent) { m_color = CHIP_BLUE; }

cBlueTotem::~cBlueTotem() = default;

void cBlueTotem::Load(int level)
{
    cTotem::Load(level);
    // Looked up after the base has put in the level's figure. Null is allowed: Activate then
    // starts from the panel with no delay.
    m_effectParent = FindInFigure("effect_parent");
    cBoard* board = GetBoard();
    if (board == nullptr || !IsOwned())
        return;
    res_ptr<cSceneResource> scene(kScene);
    EffectAnimations(board).Cache(cGameEffectAnimationKey(board, scene, kCore, true), 15);
    auto& beams = board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cLinearExplosionLineKey>>();
    for (float length : {1.f, 3.f, 5.f})
        beams.Cache(cLinearExplosionLineKey(board, scene, length), 5);
}

void cBlueTotem::Activate()
{
    cTotem::Activate();
    cBoard* board = cBoard::sm_this;
    if (board == nullptr)
        return;
    cBlueTotemEffect* effect = new cBlueTotemEffect(board);
    effect->Load(StartPoint(m_effectParent), ReadDelay(m_effectParent));
    const int level = GetLevel();
    // The base has already counted this activation, so the first reads 1: at level 3 the arms are
    // 2 long. The second reads 2 and gives 3.
    const bool later = GetActivations() > 1;
    effect->m_cometCount = level <= 2 ? 1 : 2;
    effect->m_crossLength = level <= 1 ? 1 : (level == 2 || (level == 3 && !later)) ? 2 : 3;
    effect->DoStart(board);
    PlaySound("totemblue1");
}
