/*
 * Recolours a number of plain chips to one randomly drawn colour. The totem reads the chip count
 * for its level and activation and starts an effect, whose Spawn picks the colour and cells and
 * sends a core to each. OnArrive swaps the chip in each cell, while a glow follows the totem's
 * start node until the last core has landed. The core, glow and flash pictures come from the
 * board's pool and have to be let go by the effect, except the flash, which is started and not
 * kept.
 */
#include "white_totem.h"

#include "board.h"
#include "chip.h"
#include "chip_desc.h"
#include "chip_mixer_alg.h"
#include "game_field.h"
#include "game_magic_emitter.h"
#include "layer_height.h"
#include "matcher.h"
#include "scene_resource.h"
#include "totem_flight.h"
#include "xml_parameters.h"

namespace {

const char kScene[] = "white_totem_effect";
const char kCore[] = "white_totem_effect/core_parent";
const char kGlow[] = "white_totem_effect/effect_parent1";
const char kFlash[] = "white_totem_effect/effect_parent2";
const char kEffect[] = "effect";

// The free cells whose chip could take the colour: plain chips of another
// colour, steel left out.
std::vector<sCell*> Candidates(cGameField& field, eChipColor colour)
{
    std::vector<sCell*> cells;
    field.GetCellsWithChips(cells, true);
    for (std::size_t i = 0; i < cells.size();) {
        const cChip* chip = cells[i]->m_chip;
        // The last cell is moved into the gap, so i stays put to test that cell next.
        if (chip->GetBonus() != nullptr || chip->IsBlocked() || chip->HasCrystal() || chip->GetColor() == colour) {
            cells[i] = cells.back();
            cells.pop_back();
        } else {
            ++i;
        }
    }
    return cells;
}

}  // namespace

// ---------------------------------------------------------------------------
// cWhiteTotemEffect

cWhiteTotemEffect::~cWhiteTotemEffect() = default;

void cWhiteTotemEffect::Spawn()
{
    cGameField* field = gameField();
    cBoard* board = GetBoard();
    // Nothing to turn: no colour, no glow (the effect ends).
    if (field == nullptr || board == nullptr || m_chipCount <= 0)
        return;
    cRandomChipEnumerator draw;
    draw.Init(false);
    cChipType type;
    std::vector<sCell*> candidates;
    // Colours are drawn until one has at least one chip to turn. If the draw runs out, the list is
    // empty and the effect spawns nothing.
    for (draw.FirstColor(type); type.m_color != CHIP_EMPTY; draw.NextColor(type)) {
        candidates = Candidates(*field, type.m_color);
        if (!candidates.empty())
            break;
    }
    if (candidates.empty())
        return;
    // Kept in the effect because OnArrive needs it when the cores land.
    m_color = type.m_color;
    const std::string name = Singletone<cChipDesc>::instance()->GetName(m_color);

    res_ptr<cSceneResource> scene(kScene);
    const bool loaded = !scene.empty() && scene->get() != nullptr;
    // Asking for 8 chips with 5 candidates sends 5 cores. This cap also keeps TakeRandomCell from
    // being called on an empty list.
    const int n = std::min(m_chipCount, static_cast<int>(candidates.size()));
    for (int i = 0; i < n; ++i) {
        sGreenEffectFlying flight;
        flight.cell = TakeRandomCell(candidates);
        MakeCore(board, scene, kCore, "white_totem", flight);
        // The trail's texture is chosen by the drawn colour, so it shows what the chips will
        // become.
        flight.emitter->render().ReplaceTexture("white_totem_" + name, 0);
        AddFlying(flight);
    }

    if (loaded)
        m_glow = EffectAnimations(board).Create(cGameEffectAnimationKey(board, scene, kGlow, true));
    if (m_glow != nullptr) {
        PlaceGlow();
        // The glow must outlast its own animation; Update or DoStop ends it.
        m_glow->m_stopWhenDone = false;
        m_glow->Start(board, kEffect);
    }
    cTotem::PlaySound("totemwhite2");
}

// Called again on each Update because the start node can move with the totem's figure. The
// position is converted to board space, and its depth is replaced so that the glow lies in the
// front fragments' layer.
void cWhiteTotemEffect::PlaceGlow()
{
    if (m_glow == nullptr || m_effectStart == nullptr)
        return;
    cMatrix4x4 at = m_effectStart->geometry().GetCurrentWorld();
    if (const cBoard* board = GetBoard())
        at = at * board->geometry().GetCurrentWorld().GetInverse();
    cVector3d t = at.GetTranslation();
    t.z = Singletone<cLayerHeight>::instance()->m_frontFragments;
    at.SetTranslation(t);
    m_glow->geometry().SetLocalMatrix(at);
    m_glow->geometry().MarkMatrixChanged();
}

void cWhiteTotemEffect::OnArrive(sFlyObjectDesc& desc)
{
    sGreenEffectFlying* flight = FindFlying(desc);
    cBoard* board = GetBoard();
    if (flight == nullptr || board == nullptr)
        return;
    sCell* cell = flight->cell;
    // Taken out of the flight first, so that a repeated arrival finds no cell and recolours
    // nothing.
    flight->cell = nullptr;
    if (cell != nullptr) {
        res_ptr<cSceneResource> scene(kScene);
        if (!scene.empty() && scene->get() != nullptr)
            if (cGameEffectAnimation* flash =
                    EffectAnimations(board).Create(cGameEffectAnimationKey(board, scene, kFlash, true))) {
                const float depth = Singletone<cLayerHeight>::instance()->m_whiteTotem;
                flash->geometry().SetLocalMatrix(cMatrix4x4(cVector3d(cell->m_center.x, cell->m_center.y, depth),
                                                            cVector3d(1.f, 1.f, 0.01f)));
                flash->geometry().MarkMatrixChanged();
                flash->Start(board, kEffect);
            }
        // The cell may have changed during the flight: an empty or locked one is left alone. The
        // crystal is read from the chip there now, so a crystal gained meanwhile is kept.
        if (cell->m_chip != nullptr && !cell->m_locked)
            ReplaceChip(board, cell, m_color, cell->m_chip->HasCrystal(), cMatrix4x4(cell->m_center));
    }
    flight->arrived = true;
    // Detaches the core from the flight description; it stays in flight->object, and the next
    // Update stops it.
    desc.object = nullptr;
    cTotem::PlaySound("totemwhite3");
}

void cWhiteTotemEffect::Update(float dt)
{
    PlaceGlow();
    std::vector<sGreenEffectFlying>& flights = GetFlights();
    bool holding = false;
    for (sGreenEffectFlying& flight : flights) {
        if (flight.arrived && flight.object != nullptr) {
            flight.object->CallAction("stop");
            flight.object = nullptr;
        }
        holding = holding || !flight.arrived || flight.object != nullptr;
    }
    // An empty list means that no core has been sent yet, as during the delay, so it must not
    // count as all landed.
    if (!flights.empty() && !holding && m_glow != nullptr) {
        m_glow->DoStop();
        m_glow = nullptr;
    }
    cGreenTotemEffect::Update(dt);
}

void cWhiteTotemEffect::DoStop()
{
    // False leaves the cell locks untouched and just drops the cells and the landed cores.
    ReleaseFlights(GetFlights(), false);
    if (m_glow != nullptr) {
        m_glow->DoStop();
        // Cleared so that a second DoStop does not stop a glow that has already been let go.
        m_glow = nullptr;
    }
    cGreenTotemEffect::DoStop();
}

// ---------------------------------------------------------------------------
// cWhiteTotem

cWhiteTotem::cWhiteTotem(const std::string& name, cGameObject* parent) : cTotem(name, parent) { m_color = CHIP_WHITE; }

cWhiteTotem::~cWhiteTotem() = default;

void cWhiteTotem::Load(int level)
{
    cTotem::Load(level);
    // Looked up after the base Load, which replaces the figure. It may be null; StartPoint then
    // falls back to the totem panel and ReadDelay to 0.
    m_effectStart = FindInFigure("effect_parent");
    cBoard* board = GetBoard();
    if (board == nullptr || !IsOwned())
        return;
    res_ptr<cSceneResource> scene(kScene);
    const struct {
        const char* name;
        int count;
    } caches[] = {{kCore, 30}, {kGlow, 2}, {kFlash, 30}};
    // The keys must match those used in Spawn and OnArrive, or the cached pictures would not be
    // the ones asked for.
    for (const auto& c : caches)
        EffectAnimations(board).Cache(cGameEffectAnimationKey(board, scene, c.name, true), c.count);
}

void cWhiteTotem::Activate()
{
    // Must run first: it raises the activation count that goes into the key below. At level 2 the
    // first activation reads the entry ending in "/l2_a1".
    cTotem::Activate();
    cBoard* board = cBoard::sm_this;
    if (board == nullptr)
        return;
    cWhiteTotemEffect* effect = new cWhiteTotemEffect(board);
    effect->m_effectStart = m_effectStart;
    effect->Load(StartPoint(m_effectStart), ReadDelay(m_effectStart));
    std::string key;
    CreateVariableName("", key);
    // Set before DoStart, since Spawn does nothing with a count of zero or less.
    effect->m_chipCount = Singletone<XmlParameters>::instance()->GetInt(key);
    effect->DoStart(board);
    PlaySound("totemwhite1");
}
