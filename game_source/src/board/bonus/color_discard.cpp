/*
 * Sends a light core from chip to chip of one colour, drawing a beam along each hop and exploding
 * the chip at its end. Load does the planning: it picks and orders the targets, takes beams and
 * explosions from the pools and gives each line its show and hide times. Update then advances one
 * clock that the lines compare with those times, while ShowNextLine moves the core along the same
 * schedule. The effect stops after the last line has been hidden and its own explosion motion is
 * over. Load must come before DoStart.
 */
#include "color_discard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "board.h"
#include "bonus_support.h"
#include "chip.h"
#include "chip_desc.h"
#include "game_field.h"
#include "game_scene.h"
#include "graphics_material.h"
#include "layer_height.h"
#include "mask.h"
#include "model_controller.h"
#include "object_render.h"
#include "phys_engine2d.h"
#include "scene_resource.h"
#include "texture_resource.h"
#include "time_memory.h"
#include "xml_parameters.h"

const char cColorDiscardBonus::sm_typeKey[] = "color_discard_bonus";

namespace {

const char kScene[] = "color_discard_effect";
const char kLightCore[] = "color_discard_effect/lightcore";
const char kExplosion[] = "color_discard_effect/discard_explode_parent";
const char kExplosionMotion[] = "discard_explosion";
const char kMask[] = "dynamite_exp_1";

// The first material of an object's model when it has exactly three
// texture stages, else null.
GraphicsMaterial* BeamMaterial(cGameObject* object)
{
    cObjectRender* render = object->GetRender();
    cModelControllerBase* model = render != nullptr ? render->model() : nullptr;
    if (model == nullptr || model->materials().empty())
        return nullptr;
    GraphicsMaterial* material = model->materials().front().material();
    return material != nullptr && material->m_stages.size() == 3 ? material : nullptr;
}

// Walks the object first and then its children, to any depth. Parts whose material does not have
// three stages are passed over, but their children are still searched.
template <class F>
void ForEachBeamMaterial(cGameObject* object, const F& visit)
{
    if (object == nullptr)
        return;
    if (GraphicsMaterial* material = BeamMaterial(object))
        visit(*object, *material);
    for (std::size_t i = 0; i < object->children().size(); ++i)
        ForEachBeamMaterial(object->children()[i], visit);
}

float Parameter(const char* key) { return Singletone<XmlParameters>::instance()->GetFloat(key); }

// The unit direction (left as it is when too short to turn into one).
cVector3d Unit(const cVector3d& v)
{
    const float length = v.Length();
    return length > 0.00001f ? v * (1.f / length) : v;
}

// Used for the starting cell and for each target struck at level 4. If the mask is not in the
// data, nothing happens.
void ApplyLevel4Mask(cGameField* field, sCell* cell)
{
    if (field == nullptr || cell == nullptr)
        return;
    if (const cMask* mask = Singletone<cXmlDataManager<cMask>>::instance()->Find(kMask)) {
        sColorDiscardMaskFunctor blast{field, cell};
        mask->ApplyMask(blast);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Materials

void SetMaskOffset(cGameObject* object, int stage, float v)
{
    ForEachBeamMaterial(object, [stage, v](cGameObject&, GraphicsMaterial& material) {
        // The sampler list is checked on its own, since BeamMaterial vouches only for the number
        // of stages.
        if (stage < 0 || static_cast<std::size_t>(stage) >= material.m_samplers.size())
            return;
        cMatrix4x4& m = material.m_samplers[static_cast<std::size_t>(stage)].m_matrix;
        // Only these two elements change, so any scale or rotation in the sampler matrix is kept.
        m[13] = v;
        m[14] = 0.f;
    });
}

void ReplaceTexture(cGameObject* object, const res_ptr<cTextureResource>& texture)
{
    ForEachBeamMaterial(object, [&texture](cGameObject& o, GraphicsMaterial&) {
        // The swap goes through the model's material entry, not the GraphicsMaterial passed in,
        // because replace_texture belongs to the entry.
        o.GetRender()->model()->materials().front().replace_texture(0, texture);
    });
}

void sColorDiscardMaskFunctor::ApplyToCell(sCell* cell)
{
    // A mask can cover empty or locked cells, and those are skipped.
    if (cell != nullptr && cell->m_chip != nullptr && !cell->m_locked)
        cell->m_chip->Explode("match3", true);
}

// ---------------------------------------------------------------------------
// The bonus

void cColorDiscardBonus::Apply(sCell* cell)
{
    cBoard* board = GetBoard();
    if (board != nullptr && cell != nullptr) {
        // The effect is made anew for each use, unlike its beams and explosions, which are pooled.
        cColorDiscardEffect* effect = new cColorDiscardEffect(board);
        effect->Load(cChipType(m_chipColor, false), cell, m_level);
        effect->DoStart(board);
    }
    Remove();
}

// ---------------------------------------------------------------------------
// The beams

void cColorDiscardLine::SetColor(eChipColor colour)
{
    // A colour outside the red to steel range has no beam texture, so the beam keeps the one it
    // has.
    if (colour < CHIP_RED || colour > CHIP_STEEL)
        return;
    res_ptr<cTextureResource> texture("discard_" + Singletone<cChipDesc>::instance()->GetName(colour));
    if (!texture.empty())
        ReplaceTexture(this, texture);
}

void cColorDiscardLine::OnAdd()
{
    // A pooled beam comes back with the offsets of its last use, 0.66 on stage 1 once it has faded
    // out. These are the values sLine::Update gives at the very start of showing and of hiding.
    SetMaskOffset(this, 2, -0.5f);
    SetMaskOffset(this, 1, 0.f);
    cManagableGameEffect::OnAdd();
}

// Picks the nearest of the three nominal lengths and gives 1, 2 or 3 as used in the template
// names. The strict comparison keeps the earlier entry on a tie.
int cColorDiscardLineKey::TemplateDigit(float distance)
{
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(distance - cColorDiscardLineKey::kLengths[i]) < std::fabs(distance - cColorDiscardLineKey::kLengths[best]))
            best = i;
    return best + 1;
}

cColorDiscardLineKey::cColorDiscardLineKey(cBoard* board, float distance) : m_scene(kScene), m_board(board)
{
    if (!m_scene.empty())
        m_template =
            m_scene->get_by_name(std::string(kScene) + "/line" + std::to_string(TemplateDigit(distance)), nullptr);
}

cColorDiscardLine* cColorDiscardLineKey::Create() const
{
    cColorDiscardLine* line = new cColorDiscardLine(m_board);
    // Without a template the line is still made, with no beam object under it; Load allows for
    // that when it measures the width.
    if (m_template != nullptr) {
        line->m_beam = Singletone<cGameScene>::instance()->CreateObject(m_template, line);
        if (line->m_beam != nullptr)
            line->m_beam->geometry().SetLocalMatrix(cMatrix4x4::Identity);
    }
    return line;
}

// ---------------------------------------------------------------------------
// The effect

cColorDiscardEffect::cColorDiscardEffect(cBoard* board)
    : cGameEffect(board), m_endDelay(Parameter("color_discard/end_delay"))
{
}

cColorDiscardEffect::~cColorDiscardEffect() = default;

void cColorDiscardEffect::Load(const cChipType& type, sCell* cell, int level)
{
    m_level = level;
    m_cell = cell;
    cBoard* board = GetBoard();
    cGameField* field = gameField();
    // Leaving here means no lines are planned, and Update treats an empty list as already shown
    // and hidden.
    if (board == nullptr || field == nullptr || cell == nullptr)
        return;
    res_ptr<cSceneResource> scene(kScene);
    const cLayerHeight* layers = Singletone<cLayerHeight>::instance();

    // The light core, kept until the effect sends it away.
    if (cGameEffectAnimation* core = TakeAnimation(board, scene, kLightCore, cMatrix4x4(cell->m_center))) {
        core->m_stopWhenDone = false;
        core->Start(board, "core_appear");
        m_coreMover.m_target = core;
    }

    // The targets: chips of the colour (steel too from level 3), shuffled.
    std::vector<sCell*> candidates;
    for (sCell& c : field->GetCells()) {
        // The starting cell is left out because its chip is exploded separately below. Locked and
        // empty cells offer nothing to strike.
        if (&c == cell || c.m_chip == nullptr || c.m_locked)
            continue;
        const eChipColor colour = c.m_chip->GetColor();
        if (colour == type.m_color || (level >= 3 && colour == CHIP_STEEL))
            candidates.push_back(&c);
    }
    // A uniform permutation from the game's random numbers (seeded runs
    // repeat it).
    for (std::size_t i = candidates.size(); i > 1; --i)
        std::swap(candidates[i - 1], candidates[static_cast<std::size_t>(math_lib::rand()) % i]);
    const int m = static_cast<int>(candidates.size());
    // Level 1 takes two thirds of the candidates, rounded up: 4 give 10 / 3 = 3, and 1 gives 4 / 3
    // = 1. From level 2 all are taken.
    const int n = std::max(0, std::min(m, level >= 2 ? m : (2 * m + 2) / 3));

    // The explosion in the middle, and the chip still there.
    const auto place = [&](sCell* at) {
        return FlatAt(cVector3d(at->m_center.x, at->m_center.y, layers->m_colorDiscardBeam));
    };
    m_centreExplosion = TakeAnimation(board, scene, kExplosion, place(cell));
    if (m_centreExplosion != nullptr)
        m_centreExplosion->Start(this, kExplosionMotion);
    if (cell->m_chip != nullptr)
        cell->m_chip->Explode("color_discard", true);

    // The lines.
    const float show = Parameter("color_discard/show_time");
    const float hide = Parameter("color_discard/hide_time");
    // The lines form a chain: each starts at the cell where the one before it ended.
    sCell* from = cell;
    cVector3d direction;
    float showCursor = 0.f, hideCursor = 0.2f;
    for (int j = 0; j < n; ++j) {
        direction = Unit(direction);
        std::size_t chosen = 0;
        if (j > 0) {
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                const cVector3d towards = Unit(candidates[i]->m_center - from->m_center);
                // Refuses a hop that nearly doubles back. The dot product of unit vectors is the
                // cosine of the turn, so -0.7 allows turns up to about 134 degrees: straight back
                // gives -1 and is refused, sideways gives 0 and passes. If no candidate passes,
                // the first one is used.
                if (towards.Dot(direction) > -0.7f) {
                    chosen = i;
                    break;
                }
            }
        }
        sCell* target = candidates[chosen];
        // Removal by moving the last entry into the gap is cheap, and it keeps a cell from being
        // struck twice.
        candidates[chosen] = candidates.back();
        candidates.pop_back();
        direction = target->m_center - from->m_center;

        sLine line;
        line.effect = this;
        line.explosion = TakeAnimation(board, scene, kExplosion, place(target));
        const float distance = direction.Length();
        auto& pool = board->GetObjectsManager().GetKeyObjectManager<cKeyObjectManager<cColorDiscardLineKey>>();
        line.beam = pool.Create(cColorDiscardLineKey(board, distance));
        if (line.beam != nullptr) {
            // The beam is started now but stays hidden until ShowNextLine reaches its turn.
            line.beam->SetVisible(false);
            line.beam->SetColor(type.m_color);
            cMatrix4x4 matrix = cMatrix4x4::Identity;
            ComputeOrientationMatrix(from->m_center, target->m_center, matrix);
            const cGameObject* beam = line.beam->m_beam;
            const cBoundingBox& box = beam != nullptr ? beam->geometry().GetLocalBBox() : cBoundingBox();
            // Divides out the model's own width; a missing, empty or zero-width box counts as 1,
            // which avoids a division by zero.
            const float width = !box.IsEmpty() && box.max.x > box.min.x ? box.max.x - box.min.x : 1.f;
            matrix.SetRow(1, matrix.GetRow(1) * (1.f / width));
            matrix.SetRow(2, matrix.GetRow(2) * 0.01f);
            cVector3d translation = matrix.GetTranslation();
            // Only the depth is replaced, putting the beam on the glow layer while x and y stay as
            // computed.
            translation.z = layers->m_colorDiscardGlow;
            matrix.SetTranslation(translation);
            line.beam->geometry().SetLocalMatrix(matrix);
            line.beam->DoStart(board);
        }
        line.from = from;
        line.to = target;
        line.showStart = showCursor;
        line.showEnd = showCursor + show;
        line.hideStart = hideCursor;
        line.hideEnd = hideCursor + hide / 0.65f;
        m_lines.push_back(line);
        showCursor += show;
        hideCursor += hide;
        from = target;
    }
    m_nextLine = 0;

    if (level == 4)
        ApplyLevel4Mask(field, cell);
}

// Showing and hiding are separate ramps on the same clock and may overlap, so neither waits for
// the other.
void cColorDiscardEffect::sLine::Update(float clock)
{
    if (clock >= showStart) {
        const float span = showEnd - showStart;
        // With a zero show time there is no ramp: the value jumps from 0 to 2 once the clock
        // passes showEnd, which draws the beam in full.
        const float p = span > 0.f ? (clock - showStart) / span : (clock > showEnd ? 2.f : 0.f);
        // The offset runs from -0.5 to 0 as the beam grows; halfway, p = 0.5 gives -0.25.
        if (beam != nullptr)
            SetMaskOffset(beam, 2, p < 0.f ? -0.5f : p > 1.f ? 0.f : 0.5f * p - 0.5f);
        if (!struck && (span > 0.f ? p > 1.f : clock > showEnd)) {
            // Another blast may have emptied or locked the cell since Load, so the chip is checked
            // again. The explosion picture plays either way.
            if (to != nullptr && !to->m_locked && to->m_chip != nullptr) {
                to->m_chip->Explode("color_discard", true);
                if (effect->m_level == 4)
                    ApplyLevel4Mask(effect->gameField(), to);
            }
            if (explosion != nullptr)
                explosion->Start(effect, kExplosionMotion);
            // Keeps the strike to a single time, since the clock stays past showEnd in the frames
            // that follow.
            struck = true;
        }
    }
    if (clock >= hideStart && beam != nullptr) {
        const float span = hideEnd - hideStart;
        const float q = span > 0.f ? (clock - hideStart) / span : 1.f;
        // The fade runs from 0 to 0.66; halfway it stands at 0.33.
        SetMaskOffset(beam, 1, q < 0.f ? 0.f : q > 1.f ? 0.66f : 0.66f * q);
        if (q >= 1.f) {
            beam->DoStop();
            // The stopped beam must not be touched again through this line, and the null also ends
            // the work of both ramps on it.
            beam = nullptr;
        }
    }
}

void cColorDiscardEffect::Update(float dt)
{
    cLifeGuard life(this);
    cGameEffect::Update(dt);
    if (!life)
        return;
    const float t = GetFrameTime();
    m_clock += t;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        m_lines[i].Update(m_clock);
        // Exploding a chip can set off other game code, so the guard is asked after each line
        // before the list is used again.
        if (!life)
            return;
    }
    m_coreMover.Update(t);
    const bool linesLeft = m_nextLine < static_cast<int>(m_lines.size());
    const float lastShowEnd = m_lines.empty() ? 0.f : m_lines.back().showEnd;
    const float lastHideEnd = m_lines.empty() ? 0.f : m_lines.back().hideEnd;
    if (linesLeft) {
        // The next hop waits until the core has finished the current one.
        if (!m_coreMover.m_playing)
            ShowNextLine();
    } else if (m_clock >= lastShowEnd && !m_finished) {
        PlayMotion(m_coreMover.m_target, "core_disappear");
        m_finished = true;
    }
    // The end delay starts counting only after the last chip is due, and it holds the field, not
    // the effect itself.
    if (m_finished)
        m_endDelay -= t;
    if (m_finished && m_clock >= lastShowEnd && m_clock >= lastHideEnd) {
        // The effect's own explosion motion may outlast the lines, so stopping is tried again next
        // frame.
        if (IsPlayingMotion(this, kExplosionMotion))
            return;
        // The core was told not to stop by itself, so it has to be sent away here.
        if (m_coreMover.m_target != nullptr)
            m_coreMover.m_target->CallAction("stop");
        m_coreMover.m_target = nullptr;
        DoStop();
    }
}

void cColorDiscardEffect::ShowNextLine()
{
    sLine& line = m_lines[static_cast<std::size_t>(m_nextLine)];
    if (m_clock < line.showStart)
        return;
    m_coreMover.Clear();
    // The core's two keys use the beam's own show times, so both travel together. Setting the
    // clock as the time lets a late frame join partway: with a hop from 0 to 0.3 and the clock at
    // 0.06, a fifth of it is already gone.
    m_coreMover.m_keys.push_back(sSimpleAnimatorKey(line.showStart, cMatrix4x4(line.from->m_center)));
    m_coreMover.m_keys.push_back(sSimpleAnimatorKey(line.showEnd, cMatrix4x4(line.to->m_center)));
    m_coreMover.SetTime(m_clock);
    m_coreMover.m_playing = true;
    m_coreMover.Update(0.f);
    if (line.beam != nullptr) {
        line.beam->SetVisible(true);
        PlayMotion(line.beam, cBonus::kEffect);
    }
    // Cell centres are in pixels while the field's explosion takes metres.
    if (cGameField* field = gameField())
        field->AddExplosion(line.from->m_center * world_scale::g_PixelsToMeters, 2.f, 4.f);
    ++m_nextLine;
    PlayBonusSound("solidarityredir");
}

// The field is held until the last chip has been struck and the end delay has run below zero.
bool cColorDiscardEffect::IsGameFieldUpdateBlocked() { return !(m_finished && m_endDelay < 0.f); }
