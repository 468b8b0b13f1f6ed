/*
 * Runs the green totem's two flight effects, one that bursts chips and one that turns plain chips
 * into crystal chips. cGreenTotem::Load finds the two start objects, and Activate configures each
 * effect before its DoStart, because Spawn reads those settings. Spawn locks a cell for each
 * flight, and OnArrive marks the landing. Crystals settle their cell right there, while leaf balls
 * leave it to Update, which counts the stuck time and then frees the cell and explodes the chip. A
 * flight's cell pointer stays set for as long as that work is owed.
 */
#include "green_totem.h"

#include "board.h"
#include "chip.h"
#include "chip_desc.h"
#include "game_field.h"
#include "game_magic_emitter.h"
#include "game_scene.h"
#include "game_geometry.h"
#include "log.h"
#include "magic_emitter_render.h"
#include "profile.h"
#include "scene_resource.h"
#include "totem_flight.h"
#include "xml_parameters.h"

namespace {

const char kLeafBallScene[] = "green_totem_effect";
const char kFly[] = "leafball_fly";
const char kStuck[] = "leafball_stuck";

}  // namespace

// ---------------------------------------------------------------------------
// cGreenTotemDestructionEffect

cGreenTotemDestructionEffect::~cGreenTotemDestructionEffect() = default;

void cGreenTotemDestructionEffect::Spawn()
{
    cGameField* field = gameField();
    cBoard* board = GetBoard();
    if (field == nullptr || board == nullptr)
        return;
    res_ptr<cSceneResource> scene(kLeafBallScene);
    const bool loaded = !scene.empty() && scene->get() != nullptr;
    auto& balls = EffectAnimations(board);
    for (sCell& cell : field->GetCells()) {
        if (cell.m_locked || cell.m_chip == nullptr)
            continue;
        // A crystal chip passes whatever the flag says. A blocked chip without a crystal passes
        // only with m_includeBlocked.
        if (!(m_includeBlocked && cell.m_chip->IsBlocked()) && !cell.m_chip->HasCrystal())
            continue;
        sGreenEffectFlying flight;
        flight.cell = &cell;
        LockForFlight(&cell);
        // Without the scene or a ball the flight is still added, so the chip bursts all the same,
        // just with no picture.
        if (loaded)
            if (cGameEffectAnimation* ball = balls.Create(cGameEffectAnimationKey(board, scene, true))) {
                // The ball has a second clip to play after landing, and Update sends it "stop"
                // once that is over.
                ball->m_stopWhenDone = false;
                ball->Start(board);
                cTotem::PlayBoth(ball, kFly);
                flight.object = ball;
            }
        AddFlying(flight);
        cTotem::PlaySound("totemgreen1", true);
    }
}

void cGreenTotemDestructionEffect::OnArrive(sFlyObjectDesc& desc)
{
    sGreenEffectFlying* flight = FindFlying(desc);
    if (flight == nullptr)
        return;
    flight->arrived = true;
    cTotem::PlayBoth(flight->object, kStuck);
    // Only the descriptor lets go of the ball; the flight keeps its pointer so that Update can
    // watch the stuck clip and end it.
    desc.object = nullptr;
}

void cGreenTotemDestructionEffect::Update(float dt)
{
    std::vector<sGreenEffectFlying>& flights = GetFlights();
    // Runs parallel to the flights by index, so their order must not change while the effect
    // lives. Resizing keeps the times already counted and starts new entries at 0.
    m_stuck.resize(flights.size(), 0.f);
    bool bursting = false;
    for (std::size_t i = 0; i < flights.size(); ++i) {
        sGreenEffectFlying& flight = flights[i];
        if (flight.cell != nullptr && flight.arrived) {
            // With or without its ball, the chip bursts once it has been
            // stuck for half a second; a chip gone meanwhile frees the cell.
            m_stuck[i] += dt;
            // With updates of 0.2 s the sum goes 0.2, 0.4, 0.6, so the chip bursts on the third.
            if (m_stuck[i] > kStuckTime) {
                sCell* cell = flight.cell;
                // Cleared first, so this flight can't burst its chip again on the next update.
                flight.cell = nullptr;
                cell->m_locked = false;
                if (cell->m_chip != nullptr) {
                    cell->m_chip->Explode("match3", true);
                    cTotem::PlaySound("totemgreen3");
                }
                // A blocked chip only lost its block and stays.
                ReleaseFlightCell(cell);
            }
        }
        // Also true for balls still in the air, since they hold their cell until the burst.
        if (flight.cell != nullptr)
            bursting = true;
        // The picture ends independently of the burst: a ball may play out before its chip
        // explodes or after it.
        if (flight.arrived && flight.object != nullptr && !flight.object->motion().IsPlaying() &&
            !flight.object->animation().IsPlaying()) {
            flight.object->CallAction("stop");
            flight.object = nullptr;
        }
    }
    // The base ends the effect once every flight has let go of its object:
    // a burst still to come keeps it.
    if (bursting)
        cGameEffect::Update(dt);
    else
        cGreenTotemEffect::Update(dt);
}

void cGreenTotemDestructionEffect::DoStop()
{
    // Balls in the air and balls stuck but not yet burst both still hold a locked cell.
    ReleaseFlights(GetFlights());
    cGreenTotemEffect::DoStop();
}

// ---------------------------------------------------------------------------
// cGreenTotemAddCrystalsEffect

cGreenTotemAddCrystalsEffect::~cGreenTotemAddCrystalsEffect() = default;

void cGreenTotemAddCrystalsEffect::Spawn()
{
    cGameField* field = gameField();
    cBoard* board = GetBoard();
    if (field == nullptr || board == nullptr)
        return;
    std::vector<sCell*> cells;
    field->GetCellsWithChips(cells, true);
    std::vector<sCell*> kept;
    // The chip is read without a null test, so GetCellsWithChips must return only cells that have
    // one.
    for (sCell* cell : cells)
        if (!cell->m_chip->HasCrystal() && !cell->m_chip->IsBlocked() && cell->m_chip->GetBonus() == nullptr)
            kept.push_back(cell);
    res_ptr<cSceneResource> chips("chips");
    const bool loaded = !chips.empty() && chips->get() != nullptr;
    // A count of 5 with 3 plain chips left sends 3 crystals; with none left the loop doesn't run.
    const int n = std::min(m_crystalCount, static_cast<int>(kept.size()));
    for (int i = 0; i < n; ++i) {
        sCell* cell = TakeRandomCell(kept);
        LockForFlight(cell);
        const sChipDesc* desc = Singletone<cChipDesc>::instance()->Find(cell->m_chip->GetColor());
        sGreenEffectFlying flight;
        flight.cell = cell;
        if (loaded && desc != nullptr)
            if (const sObjectTemplate* t = chips->get_by_name("chips/" + desc->m_crystalModel, nullptr)) {
                cGameGeometry* crystal = new cGameGeometry("crystal", board->GetEffectRoot());
                crystal->Load(t);
                flight.object = crystal;
            }
        // The trail is made even when the crystal's model or the chip's description is not found,
        // so the flight still has something to show.
        cGameMagicEmitter* trail = new cGameMagicEmitter("emitter", board);
        trail->SetResource("cometpoint");
        if (desc != nullptr)
            trail->render().ReplaceTexture(desc->m_crystalPointTexture, 0);
        trail->animation().Play("emitter");
        flight.emitter = trail;
        AddFlying(flight);
        cTotem::PlaySound("totemgreen3", true);
    }
}

void cGreenTotemAddCrystalsEffect::OnArrive(sFlyObjectDesc& desc)
{
    sGreenEffectFlying* flight = FindFlying(desc);
    if (flight == nullptr)
        return;
    flight->object = nullptr;
    flight->emitter = nullptr;
    flight->arrived = true;
    sCell* cell = flight->cell;
    // Given up before the early returns below, so that the flight has no claim on the cell
    // whichever way the landing ends.
    flight->cell = nullptr;
    if (cell == nullptr)
        return;
    // A chip gone meanwhile: nothing to turn, the cell is free again.
    cell->m_locked = false;
    cChip* old = cell->m_chip;
    cBoard* board = GetBoard();
    if (old == nullptr || board == nullptr)
        return;
    // Colour and place are read from the old chip as it is now, so the crystal chip appears
    // exactly where that one stands.
    if (ReplaceChip(board, cell, old->GetColor(), true, old->geometry().GetCurrentWorld()) == nullptr) {
        // No new chip was made: the old one stays in the cell and has to take part in the physics
        // again.
        old->EnablePhysics(true);
        return;
    }
    // Counted only after a successful replacement, to keep the level's number in step with the
    // board. There may be no active profile.
    if (Profile::m_active != nullptr)
        ++Profile::m_active->GetLevel().m_crystalsOnBoard;
}

void cGreenTotemAddCrystalsEffect::DoStop()
{
    ReleaseFlights(GetFlights());
    cGreenTotemEffect::DoStop();
}

// ---------------------------------------------------------------------------
// cGreenTotem

cGreenTotem::cGreenTotem(const std::string& name, cGameObject* parent) : cTotem(name, parent)
{
    m_color = CHIP_GREEN;
}

cGreenTotem::~cGreenTotem() = default;

void cGreenTotem::Load(int level)
{
    cTotem::Load(level);
    // A reload replaces the figure, so starts found in the former one must not survive, even if
    // the new figure lacks "totem_activate".
    m_leafBallStart = nullptr;
    m_crystalStart = nullptr;
    if (cGameObject* activate = FindInFigure("totem_activate")) {
        m_leafBallStart = activate->children().FindChild("leafball_start_1");
        m_crystalStart = activate->children().FindChild("crystal_start_2");
    }
    cBoard* board = GetBoard();
    if (board == nullptr || !IsOwned())
        return;
    // A cell gets at most one ball per activation, so one for each cell covers a board full of
    // crystals.
    EffectAnimations(board).Cache(cGameEffectAnimationKey(board, res_ptr<cSceneResource>(kLeafBallScene), true),
                                  static_cast<int>(board->GetGameField().GetCells().size()));
}

void cGreenTotem::Activate()
{
    // Comes first because both the blocked-chip rule and the parameter key below depend on the
    // raised activation count.
    cTotem::Activate();
    cBoard* board = cBoard::sm_this;
    if (board == nullptr)
        return;
    if (m_leafBallStart == nullptr || m_crystalStart == nullptr) {
        LOG_ERROR("the green totem has no \"totem_activate\" with its two starts; nothing flies");
        return;
    }
    cGreenTotemDestructionEffect* destruction = new cGreenTotemDestructionEffect(board);
    destruction->Load(StartPoint(m_leafBallStart), ReadDelay(m_leafBallStart));
    // Level 3 gives false on activation 1 and true on activation 2; level 2 gives false on both.
    destruction->m_includeBlocked = GetLevel() > 2 && GetActivations() > 1;
    destruction->DoStart(board);

    // CreateVariableName appends, so the key has to start empty. Level 3 on its second activation
    // gives "green_totem/l3_a2_add".
    std::string key;
    CreateVariableName("add", key);
    const int crystals = Singletone<XmlParameters>::instance()->GetInt(key);
    // The leaf balls are already started by now; only the crystal effect is left out.
    if (crystals <= 0)
        return;
    cGreenTotemAddCrystalsEffect* add = new cGreenTotemAddCrystalsEffect(board);
    add->m_crystalCount = crystals;
    add->Load(StartPoint(m_crystalStart), ReadDelay(m_crystalStart));
    add->DoStart(board);
}
