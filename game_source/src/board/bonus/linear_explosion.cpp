/*
 * Turns one cell into straight lines of chip explosions. Load picks the directions, resolves each
 * end cell with GenerateEffectParam, takes a beam picture from the pool and stores an sLine; no
 * chip explodes there yet. Update then advances one shared clock, m_elapsed, and hands it to the
 * lines, which explode the chips their front has passed and latch as clear once none is left. When
 * all have latched the end delay starts, and IsGameFieldUpdateBlocked lets the field go when it
 * drops below zero. Load must come before DoStart, since the lines and the centre picture are
 * built in it.
 */
#include "linear_explosion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board.h"
#include "bonus_support.h"
#include "chip.h"
#include "game_field.h"
#include "layer_height.h"
#include "phys_engine2d.h"
#include "scene_resource.h"
#include "time_memory.h"

const char cLinearExplosionBonus::sm_typeKey[] = "linear_explosion_bonus";

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// The x extent of an object's box; 1 without an object or a box.
float BoxWidth(const cGameObject* object)
{
    if (object == nullptr)
        return 1.f;
    const cBoundingBox& box = object->geometry().GetLocalBBox();
    // An empty box has no usable extents, so it counts as width 0 and falls through to the 1
    // below; the caller can divide by the result without a check.
    const float width = box.IsEmpty() ? 0.f : box.max.x - box.min.x;
    return width > 0.f ? width : 1.f;
}

// Places a child of the picture flat at its depth.
void PlaceChild(cGameObject* parent, const char* name, const cVector3d& at)
{
    if (parent == nullptr)
        return;
    if (cGameObject* child = parent->children().FindChild(name)) {
        child->geometry().SetLocalMatrix(FlatAt(at));
        child->motion().ResetOriginalMatrix(false);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The bonus

void cLinearExplosionBonus::Score(sCell* cell)
{
    ScoreAtCell(cell);
}

void cLinearExplosionBonus::Apply(sCell* cell)
{
    cBoard* board = GetBoard();
    if (board != nullptr && cell != nullptr) {
        cLinearExplosionEffect* effect = new cLinearExplosionEffect(board);
        // Load is given the bonus's own m_level, which selects the directions; it has to fill the
        // lines before DoStart sets the effect running.
        effect->Load(res_ptr<cSceneResource>("linear_explode_effect"), cell, cLinearExplosionEffect::BY_LEVEL,
                     m_level);
        effect->DoStart(board);
        PlayBonusSound("linear_explosion");
    }
    // Runs even when no effect could be made, so a bonus without a board or cell still goes away.
    Remove();
}

// Steps along one axis from the cell and clamps the result to the grid. Row 0 is the top, so up
// subtracts: from row 2 with length 5, max(2 - 5, 0) gives row 0. With a null cell out.end is left
// untouched, so the caller should set it beforehand.
void GenerateEffectParam(cGameField& field, sCell* cell, int direction, int length, sEffectParam& out)
{
    out.start = cell;
    if (cell == nullptr)
        return;
    const int x = cell->m_column, y = cell->m_row;
    switch (direction) {
    case 1:
        out.end = field.GetCell(x, std::max(y - length, 0));
        break;
    case 2:
        out.end = field.GetCell(std::min(x + length, field.GetWidth() - 1), y);
        break;
    case 3:
        out.end = field.GetCell(x, std::min(y + length, field.GetHeight() - 1));
        break;
    case 4:
        out.end = field.GetCell(std::max(x - length, 0), y);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The beams

void cLinearExplosionLine::Load(const res_ptr<cSceneResource>& scene, const sObjectTemplate* t)
{
    if (t == nullptr)
        return;
    cGameEffectAnimation::Load(scene, t, false);
    cGameObject* beam = GetAnimatedObject();
    if (beam == nullptr)
        return;
    // Drops the template's own placement, so that the matrix the effect sets on the line is what
    // positions and stretches the beam.
    beam->geometry().SetLocalMatrix(cMatrix4x4::Identity);
    const cLayerHeight* layers = Singletone<cLayerHeight>::instance();
    PlaceChild(beam, "back_parent", cVector3d(0.f, 0.f, layers->m_linearBack));
    PlaceChild(beam, "front_parent", cVector3d(0.f, 0.f, layers->m_linearFront));
}

// Picks the template by the smallest difference between the length and the three nominal lengths.
// For 4.5 metres the differences are 2.5, 0.5 and 1.5, so the digit is 2. The comparison is
// strict, so an exact tie keeps the smaller digit, and anything longer than 6 metres stays at 3.
int cLinearExplosionLineKey::TemplateDigit(float length)
{
    int best = 1;
    float bestDistance = 0.f;
    for (int digit = 1; digit <= 3; ++digit) {
        const float nominal = kLengths[digit - 1] * world_scale::g_MetersToPixels;
        const float distance = std::fabs(length - nominal);
        if (digit == 1 || distance < bestDistance) {
            best = digit;
            bestDistance = distance;
        }
    }
    return best;
}

// With an empty scene the template stays null. Such keys compare equal to each other, and Create
// then gives a line without a picture instead of failing.
cLinearExplosionLineKey::cLinearExplosionLineKey(cBoard* board, const res_ptr<cSceneResource>& scene, float length)
    : m_board(board), m_scene(scene)
{
    if (!scene.empty())
        m_template = scene->get_by_name(scene->GetName() + "/line" + std::to_string(TemplateDigit(length)), nullptr);
}

cLinearExplosionLine* cLinearExplosionLineKey::Create() const
{
    cLinearExplosionLine* line = new cLinearExplosionLine(m_board);
    line->Load(m_scene, m_template);
    return line;
}

// ---------------------------------------------------------------------------
// The effect

cLinearExplosionEffect::cLinearExplosionEffect(cBoard* board) : cGameEffect(board) { }

cLinearExplosionEffect::~cLinearExplosionEffect() = default;

void cLinearExplosionEffect::Load(const res_ptr<cSceneResource>& scene, sCell* cell, enType type, int level)
{
    m_level = level;
    cBoard* board = GetBoard();
    cGameField* field = gameField();
    // Leaving here keeps m_lines empty; the first Update then finds nothing uncleared and goes
    // straight to the end delay.
    if (board == nullptr || field == nullptr || cell == nullptr)
        return;
    if (iFieldShake* shake = field->GetParts().shake)
        shake->AddShake(10);
    // The push works in physics metres while cell centres are in scene units, hence the
    // conversion.
    field->AddExplosion(cell->m_center * world_scale::g_PixelsToMeters, 5.f, 15.f);

    // The picture in the middle.
    if (!scene.empty()) {
        const std::string path = scene->GetName() + "/effect_parent";
        m_centre = TakeAnimation(board, scene, path.c_str(), cMatrix4x4::Identity);
        if (m_centre != nullptr) {
            const cLayerHeight* layers = Singletone<cLayerHeight>::instance();
            const cVector3d at = cell->m_center;
            PlaceChild(m_centre, "front_parent", cVector3d(at.x, at.y, layers->m_linearFront));
            PlaceChild(m_centre, "back_parent", cVector3d(at.x, at.y, layers->m_linearBack));
            m_centre->Start(this, cBonus::kEffect);
        }
    }

    // The lines' end cells.
    std::vector<int> directions;
    // The larger side of the grid reaches the edge from whichever cell it starts, because
    // GenerateEffectParam clamps the rest: on a grid 8 wide and 10 high, column 3 plus 10 is held
    // at column 7.
    int length = std::max(field->GetWidth(), field->GetHeight());
    if (type == CROSS) {
        directions = {1, 2, 3, 4};
        length = level;
        PlayBonusSound("totemblue2");
    } else {
        PlayBonusSound("bonus_light");
        // A level outside 1 to 4 leaves the list empty, so the centre picture shows but no line
        // runs.
        switch (level) {
        case 1: directions = {1}; break;
        case 2: directions = {2, 4}; break;
        case 3: directions = {1, 2, 4}; break;
        case 4: directions = {1, 2, 3, 4}; break;
        default: break;
        }
    }

    const cVector3d& step = field->GetStep();
    for (int direction : directions) {
        sEffectParam param;
        // Preset because GenerateEffectParam does not write the end for an unknown direction.
        param.end = cell;
        GenerateEffectParam(*field, cell, direction, length, param);
        if (param.end == nullptr)
            continue;
        const cVector3d from = param.start->m_center;
        cVector3d dir = param.end->m_center - from;
        const float d = dir.Length();
        // A start cell already on the edge is its own end, so d is 0 and the direction must not be
        // normalised.
        if (d > 0.00001f)
            dir = dir * (1.f / d);

        auto& pool = board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cLinearExplosionLineKey>>();
        // The key sees one and a half times the distance between the centres: 3 metres asks for
        // 4.5 and gets "line2". Since the pool key holds only the template, lines of different
        // lengths can share a beam, so the full matrix is set again for each firing.
        if (cLinearExplosionLine* beam = pool.Create(cLinearExplosionLineKey(board, scene, 1.5f * d))) {
            // Half a cell beyond the end cell's centre.
            const cVector3d to = param.end->m_center + cVector3d(dir.x * step.x, dir.y * step.y, dir.z * step.z) * 0.5f;
            cMatrix4x4 m = cMatrix4x4::Identity;
            ComputeOrientationMatrix(from, to, m);
            // Divides out the picture's own width, so templates drawn at different widths come out
            // alike.
            m.SetRow(1, m.GetRow(1) * (1.f / BoxWidth(beam->GetAnimatedObject())));
            cVector3d translation = m.GetTranslation();
            translation.z = 0.f;
            m.SetTranslation(translation);
            beam->geometry().SetLocalMatrix(m);
            beam->Start(board, cBonus::kEffect);
        }
        sLine line;
        line.effect = this;
        line.start = param.start;
        line.end = param.end;
        m_lines.push_back(line);
    }
}

// Walks the whole line from its start on each call and compares every cell's distance with the
// front. A cell counts as one metre, so at 0.11 seconds the front is at 3.3 and cells 0 to 3 are
// hit. At 0 seconds nothing is, as the comparison is strict.
void cLinearExplosionEffect::sLine::Update(float elapsed)
{
    if (clear || start == nullptr || end == nullptr || effect == nullptr)
        return;
    cGameField* field = effect->gameField();
    if (field == nullptr)
        return;
    const float m = world_scale::g_MetersToPixels;
    const float reach = kFrontSpeed * m * elapsed;
    const int dx = Sign(end->m_column - start->m_column);
    const int dy = Sign(end->m_row - start->m_row);
    // Assumed clear until the walk finds a chip. Once it stays true later calls return at the top,
    // so chips that drop in afterwards are not hit.
    clear = true;
    if (dx == 0 && dy == 0)
        return;
    for (int x = start->m_column, y = start->m_row;; x += dx, y += dy) {
        sCell* cell = field->GetCell(x, y);
        if (cell == nullptr)
            break;
        const int k = std::max(std::abs(x - start->m_column), std::abs(y - start->m_row));
        if (std::trunc(static_cast<float>(k) * m) < reach && !cell->m_locked && cell->m_chip != nullptr) {
            // Half a physics metre back towards the start, in scene axes
            // (scene y runs against the rows).
            const cVector3d point(cell->m_center.x - 0.5f * dx * m, cell->m_center.y + 0.5f * dy * m, 0.f);
            cell->m_chip->Explode("linear_explosion", "chip_frag04", point, true);
        }
        // Read again after Explode, which may have taken the chip off. A chip that only lost its
        // block, one on a locked cell or one ahead of the front keeps the line open for another
        // pass.
        if (cell->m_chip != nullptr)
            clear = false;
        if (cell == end)
            break;
    }
}

void cLinearExplosionEffect::Update(float dt)
{
    // The base update and the chip explosions can end in this effect being deleted, so its members
    // are touched again only after the guard is checked.
    cLifeGuard life(this);
    cGameEffect::Update(dt);
    if (!life)
        return;
    const float t = GetFrameTime();
    m_elapsed += t;
    bool allClear = true;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        m_lines[i].Update(m_elapsed);
        if (!life)
            return;
        allClear = allClear && m_lines[i].clear;
    }
    // Taken once, so that the delay is not reset on later frames.
    if (allClear && !m_finished) {
        m_finished = true;
        m_endDelay = kEndDelay;
    }
    if (m_finished) {
        m_endDelay -= t;
        if (!IsPlayingMotion(this, cBonus::kEffect))
            DoStop();
    }
}

// With frames of 0.2 seconds the delay goes 0.3, 0.1, -0.1, starting in the frame that found the
// lines clear, so the field is released on the third.
bool cLinearExplosionEffect::IsGameFieldUpdateBlocked() { return !(m_finished && m_endDelay < 0.f); }
